#pragma once
// The program's side of korvanctl's commands: a handler per command name. Each group of
// commands registers its handlers from its own file.
#include <map>
#include <string>
#include <string_view>

#include "app/control/CommandCall.h"

namespace korvan::app::control {

class CommandRegistry {
  public:
    // The handler of `command` for the devices in `devices` (ctl::DeviceKinds bits; all by
    // default). A command that serves several kinds may have a handler per kind.
    void Add(std::string_view command, CommandHandler handler, unsigned devices = ctl::kAnyDevice);
    // The handler for a device of kind bit `device` (0: a command of no device).
    const CommandHandler* Find(std::string_view command, unsigned device = 0) const;

  private:
    struct Entry {
        unsigned devices;
        CommandHandler handler;
    };
    std::multimap<std::string, Entry, std::less<>> handlers_;
};

// The groups, each in its file of this folder.
void AddDeviceCommands(CommandRegistry& registry);    // list
void AddProfileCommands(CommandRegistry& registry);   // profile ...
void AddLightCommands(CommandRegistry& registry);     // light ...
void AddKeyboardCommands(CommandRegistry& registry);  // key, fn-layer, polling-rate, win-lock,
                                                      // settings
void AddMacroCommands(CommandRegistry& registry);     // macro ...
void AddMouseCommands(CommandRegistry& registry);     // dpi, button, the mouse's polling-rate
void AddHeadsetCommands(CommandRegistry& registry);   // eq, mic, monitor

// Every group above.
CommandRegistry AllCommands();

}  // namespace korvan::app::control
