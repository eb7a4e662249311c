#include "app/control/CommandRegistry.h"

namespace korvan::app::control {

void AddMacroCommands(CommandRegistry& /*registry*/) {}

}  // namespace korvan::app::control
