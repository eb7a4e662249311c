#include "devices/mouse/SystemSettings.h"

#include <array>
#include <string_view>

#include "platform/Process.h"

namespace korvan::devices::mouse {
namespace {

struct Known {
    std::string_view program;
    std::string_view keyboardArg;
    std::string_view mouseArg;
};

// In order of preference; the first one installed is used.
constexpr std::array<Known, 4> kPrograms{{
    {"gnome-control-center", "keyboard", "mouse"},
    {"systemsettings", "kcm_keyboard", "kcm_mouse"},
    {"systemsettings5", "kcm_keyboard", "kcm_mouse"},
    {"cinnamon-settings", "keyboard", "mouse"},
}};

// Xfce has one program per page.
constexpr std::array<std::string_view, 2> kXfce{"xfce4-keyboard-settings", "xfce4-mouse-settings"};

}  // namespace

DesktopSettings::DesktopSettings(Finder find, Starter start)
    : find_(find ? std::move(find) : Finder(&platform::FindProgramOnPath)),
      start_(start ? std::move(start) : Starter([](const auto& program, const auto& args) {
          return platform::StartDetachedProgram(program, args);
      })) {}

std::optional<SettingsCommand> DesktopSettings::CommandFor(SystemPage page) const {
    const bool mouse = page == SystemPage::Mouse;
    for (const Known& k : kPrograms)
        if (auto program = find_(std::string(k.program)))
            return SettingsCommand{*program, {std::string(mouse ? k.mouseArg : k.keyboardArg)}};
    if (auto program = find_(std::string(kXfce[mouse ? 1 : 0])))
        return SettingsCommand{*program, {}};
    return std::nullopt;
}

bool DesktopSettings::Open(SystemPage page) {
    const std::optional<SettingsCommand> command = CommandFor(page);
    return command && start_(command->program, command->args);
}

}  // namespace korvan::devices::mouse
