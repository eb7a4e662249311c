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

std::filesystem::path SystemFolders::ProgramData() const {
    // Build tree: bin/ beside data/; install: data/ beside the program or share/korvan-k7/data.
    const auto exe = ExecutableFolder();
    for (const auto& candidate : {exe / "data", exe.parent_path() / "data",
                                  exe.parent_path() / "share" / "korvan-k7" / "data"}) {
        std::error_code ec;
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
    }
    return exe / "data";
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
