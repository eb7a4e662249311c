#pragma once
// The system's own keyboard and mouse settings pages. The program changes no system setting
// itself; it only opens the desktop's settings program where one is installed.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvan::devices::mouse {

enum class SystemPage { Keyboard = 0, Mouse = 1 };

class ISystemSettings {
  public:
    virtual ~ISystemSettings() = default;
    // Whether the page can be opened here; its link is hidden when not.
    virtual bool Available(SystemPage page) const = 0;
    virtual bool Open(SystemPage page) = 0;
};

// A settings program and the arguments that open one page.
struct SettingsCommand {
    std::filesystem::path program;
    std::vector<std::string> args;
};

// The desktops' settings programs, looked up on PATH: started directly, never through a shell.
class DesktopSettings final : public ISystemSettings {
  public:
    using Finder = std::function<std::optional<std::filesystem::path>(const std::string&)>;
    using Starter =
        std::function<bool(const std::filesystem::path&, const std::vector<std::string>&)>;
    // By default PATH is searched and the program started detached.
    DesktopSettings(Finder find = {}, Starter start = {});

    bool Available(SystemPage page) const override { return CommandFor(page).has_value(); }
    bool Open(SystemPage page) override;
    std::optional<SettingsCommand> CommandFor(SystemPage page) const;

  private:
    Finder find_;
    Starter start_;
};

}  // namespace korvan::devices::mouse
