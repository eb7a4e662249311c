#include "app/control/CommandRegistry.h"

namespace korvan::app::control {

void CommandRegistry::Add(std::string_view command, CommandHandler handler) {
    handlers_[std::string(command)] = std::move(handler);
}

const CommandHandler* CommandRegistry::Find(std::string_view command) const {
    const auto it = handlers_.find(command);
    return it == handlers_.end() ? nullptr : &it->second;
}

CommandRegistry AllCommands() {
    CommandRegistry registry;
    AddDeviceCommands(registry);
    AddProfileCommands(registry);
    AddLightCommands(registry);
    AddKeyboardCommands(registry);
    AddMacroCommands(registry);
    AddMouseCommands(registry);
    AddHeadsetCommands(registry);
    return registry;
}

}  // namespace korvan::app::control
