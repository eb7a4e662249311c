#pragma once
// Process ids: files left by a writer name it, so a later writer can tell whether it is gone.
#include <cstdint>

namespace korvan::platform {

using ProcessId = std::int64_t;

ProcessId CurrentProcessId();
// Whether a process with this id runs, also one this process may not signal.
bool ProcessAlive(ProcessId pid);

}  // namespace korvan::platform
