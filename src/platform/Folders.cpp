#include "platform/Folders.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace korvan::platform {
namespace {

std::filesystem::path XdgBase(const char* variable, const char* fallbackBelowHome) {
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / fallbackBelowHome;
}

}  // namespace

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
