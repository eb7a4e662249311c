#include "app/control/CommandRegistry.h"

namespace korvan::app::control {

void CommandRegistry::Add(std::string_view command, CommandHandler handler, unsigned devices) {
    handlers_.emplace(std::string(command), Entry{devices, std::move(handler)});
}

const CommandHandler* CommandRegistry::Find(std::string_view command, unsigned device) const {
    const auto [first, last] = handlers_.equal_range(command);
    for (auto it = first; it != last; ++it) {
        if (device == 0 || (it->second.devices & device)) return &it->second.handler;
    }
    return nullptr;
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
