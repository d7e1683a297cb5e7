#!/usr/bin/env bash
# Configures and builds the plain program into build/ (the program lands in build/bin): the program, its
# stand-in libraries and programs, their data and the developer tools, without the tests and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/configure.sh build -DTOVAREL_TESTS=OFF -DTOVAREL_BENCH=OFF "$@"
cmake --build build --parallel "$(nproc)" --target quenrid215
