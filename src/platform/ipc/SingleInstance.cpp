#include "platform/ipc/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvan::platform {

SingleInstanceLock::Attempt SingleInstanceLock::Acquire(const std::filesystem::path& folder,
                                                        const std::string& name) {
    ::mkdir(folder.c_str(), 0700);
    const auto path = folder / (name + ".lock");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool contended = errno == EWOULDBLOCK;
        ::close(fd);
        return {nullptr, contended};
    }
    return {std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd)), false};
}

bool SingleInstanceLock::IsHeld(const std::filesystem::path& folder, const std::string& name) {
    const auto path = folder / (name + ".lock");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // never created: nobody holds it
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also drops the shared lock when it was taken
    return held;
}

SingleInstanceLock::~SingleInstanceLock() {
    ::close(fd_);
}

}  // namespace korvan::platform
