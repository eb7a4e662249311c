#include "platform/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace korvan::platform {
namespace {

std::filesystem::path XdgBase(const char* variable, const char* fallbackBelowHome) {
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    return HomeFolder() / fallbackBelowHome;
}

}  // namespace

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    // su, sudo and services may start a program without HOME: the password database knows the
    // folder, and a folder in /tmp would be one any user could make first.
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
               ERANGE &&
           buffer.size() < (std::size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    if (error == 0 && found != nullptr && found->pw_dir != nullptr && *found->pw_dir == '/')
        return found->pw_dir;
    // A user the system does not know at all: the last resort.
    return "/tmp";
}

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path ProgramDataFor(const std::filesystem::path& programFolder) {
    const auto prefix = programFolder.parent_path();
    for (const auto& candidate :
         {programFolder / "data", prefix / "data", prefix / "share" / "korvan-k7"}) {
        std::error_code ec;
        if (std::filesystem::is_directory(candidate / "skin", ec)) return candidate;
    }
    return programFolder / "data";
}

std::filesystem::path SystemFolders::ProgramData() const {
    return ProgramDataFor(ExecutableFolder());
}

std::filesystem::path SystemFolders::UserData() const {
    return XdgBase("XDG_DATA_HOME", ".local/share") / kProductName;
}

std::filesystem::path SystemFolders::UserConfig() const {
    return XdgBase("XDG_CONFIG_HOME", ".config") / kProductName;
}

std::filesystem::path EnsureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

}  // namespace korvan::platform
