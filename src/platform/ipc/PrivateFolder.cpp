#include "platform/ipc/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvan::platform {
namespace {

FolderCheck Refuse(const std::filesystem::path& folder, const std::string& what) {
    return {false, "the folder " + folder.string() + " " + what +
                       "; it must be a private folder of this user (mode 0700). Remove it, or "
                       "set XDG_RUNTIME_DIR to the session's runtime folder"};
}

}  // namespace

FolderCheck PreparePrivateFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) {
        ::chmod(folder.c_str(), 0700);  // whatever the umask took away
    } else if (errno != EEXIST) {
        return Refuse(folder, std::string("cannot be made: ") + std::strerror(errno));
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return Refuse(folder, std::string("cannot be examined: ") + std::strerror(errno));
    if (S_ISLNK(info.st_mode)) return Refuse(folder, "is a link");
    if (!S_ISDIR(info.st_mode)) return Refuse(folder, "is not a folder");
    if (info.st_uid != ::getuid())
        return Refuse(folder, "belongs to another user (uid " + std::to_string(info.st_uid) + ")");
    if ((info.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return Refuse(folder, std::string("has mode ") + mode + ", not 0700");
    }
    return {true, {}};
}

}  // namespace korvan::platform
