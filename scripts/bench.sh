#!/usr/bin/env bash
# Builds the benchmarks (plain build in build-bench/) and runs them (optionally only those whose name contains $1).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/configure.sh build-bench -DTOVAREL_TESTS=OFF -DTOVAREL_BENCH=ON
cmake --build build-bench --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
# Only the benchmark programs themselves: build-bench/bench also holds their *_autogen folders.
for b in build-bench/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    case "$(basename "$b")" in *"${1:-}"*) echo "== $b"; "$b" ;; esac
done
