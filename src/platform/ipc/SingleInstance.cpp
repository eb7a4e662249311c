#include "platform/ipc/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/DebugLog.h"
#include "platform/UniqueFd.h"
#include "platform/ipc/PrivateFolder.h"

namespace korvan::platform {
namespace {

// Opens a lock file without waiting and without following a link, and keeps it only when it is
// a regular file of this user: a FIFO in its place would hang the open, and another user's
// file could be held to fake a running instance.
UniqueFd OpenLockFile(const std::filesystem::path& path, int flags) {
    UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd) return fd;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        DebugOutput("lock file is not a regular file of this user: " + path.string());
        return UniqueFd();
    }
    return fd;
}

}  // namespace

SingleInstanceLock::Attempt SingleInstanceLock::Acquire(const std::filesystem::path& folder,
                                                        const std::string& name) {
    if (const FolderCheck check = PreparePrivateFolder(folder); !check) {
        DebugOutput(check.problem);
        return {};
    }
    UniqueFd fd = OpenLockFile(folder / (name + ".lock"), O_RDWR | O_CREAT);
    if (!fd) return {};
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return {nullptr, errno == EWOULDBLOCK};
    return {std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd.Release())), false};
}

bool SingleInstanceLock::IsHeld(const std::filesystem::path& folder, const std::string& name) {
    // Never created, or not a lock file of ours: nobody of ours holds it.
    const UniqueFd fd = OpenLockFile(folder / (name + ".lock"), O_RDONLY);
    // Closing also drops the shared lock when it was taken.
    return fd && ::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

SingleInstanceLock::~SingleInstanceLock() {
    ::close(fd_);
}

}  // namespace korvan::platform
