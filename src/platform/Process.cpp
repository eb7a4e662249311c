#include "platform/Process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace korvan::platform {

ProcessId CurrentProcessId() {
    return ::getpid();
}

bool ProcessAlive(ProcessId pid) {
    if (pid <= 0 || static_cast<pid_t>(pid) != pid) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace korvan::platform
