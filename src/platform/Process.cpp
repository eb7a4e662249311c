#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

extern char** environ;

namespace korvan::platform {

ProcessId CurrentProcessId() {
    return ::getpid();
}

bool ProcessAlive(ProcessId pid) {
    if (pid <= 0 || static_cast<pid_t>(pid) != pid) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool StartDetachedProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& args, DetachedStreams streams) {
    // Everything the children need is built before the fork: after it only async-signal-safe
    // calls are allowed.
    const std::string path = program.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int null = -1;
    if (streams == DetachedStreams::Null) {
        null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null < 0) return false;
    }
    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        if (null >= 0) ::close(null);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        if (null >= 0) ::close(null);
        return false;
    }
    if (child == 0) {
        // The middle process ends at once, so the program is adopted by init and never left
        // as a zombie of ours.
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] ssize_t written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        if (grandchild > 0) ::_exit(0);
        ::setsid();
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (null >= 0)
            for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);  // the copies keep no close-on-exec
        // Descriptors without close-on-exec (locks, sockets of libraries) stay ours.
        const int keep = report[1];
        for (int fd = 3; fd < keep; ++fd) ::close(fd);
        ::syscall(SYS_close_range, static_cast<unsigned>(keep) + 1, ~0U, 0U);
        ::execve(path.c_str(), argv.data(), environ);
        const int error = errno;
        [[maybe_unused]] ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    if (null >= 0) ::close(null);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return got == 0;
}

std::optional<std::filesystem::path> FindProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path || name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        // An empty or relative entry would run whatever lies in the current folder.
        if (folder.empty() || folder.front() != '/') continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

}  // namespace korvan::platform
