// Fault injection for crash tests: a process told so by its environment kills itself at a named step.
#pragma once

namespace KillPoint {

// With TOVAREL_KILL_AT="step:n" in the environment, the n-th call (from 1) naming step raises SIGKILL on
// the calling process. Without it, nothing happens.
void Reached(const char* step);

} // namespace KillPoint
