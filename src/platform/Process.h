#pragma once
// Process ids: files left by a writer name it, so a later writer can tell whether it is gone.
// Starting another program of the product, detached as a shell's "open" would start it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvan::platform {

using ProcessId = std::int64_t;

ProcessId CurrentProcessId();
// Whether a process with this id runs, also one this process may not signal.
bool ProcessAlive(ProcessId pid);

// A program of that plain name in an absolute folder of PATH that the user may run; none for
// a name with a separator.
std::optional<std::filesystem::path> FindProgramOnPath(const std::string& name);

// What a detached program's standard input, output and error are: this process's, or /dev/null
// (a program that outlives a command in a pipeline must not hold the pipe open).
enum class DetachedStreams { Inherited, Null };

// Starts `program` with `args` in a session of its own, not a child of this process (nobody has
// to wait for it), with none of this process's descriptors but standard input, output and error.
// False when it could not be started (missing, not executable, no resources).
bool StartDetachedProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& args = {},
                          DetachedStreams streams = DetachedStreams::Inherited);

}  // namespace korvan::platform
