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
    void Add(std::string_view command, CommandHandler handler);
    const CommandHandler* Find(std::string_view command) const;

  private:
    std::map<std::string, CommandHandler, std::less<>> handlers_;
};

// The groups, each in its file of this folder.
void AddDeviceCommands(CommandRegistry& registry);    // list
void AddProfileCommands(CommandRegistry& registry);   // profile ...
void AddLightCommands(CommandRegistry& registry);     // light ...
void AddKeyboardCommands(CommandRegistry& registry);  // key, fn-layer, polling-rate, win-lock,
                                                      // settings
void AddMacroCommands(CommandRegistry& registry);     // macro ...
void AddMouseCommands(CommandRegistry& registry);     // dpi, button
void AddHeadsetCommands(CommandRegistry& registry);   // eq, mic, monitor

// Every group above.
CommandRegistry AllCommands();

}  // namespace korvan::app::control
