#include "app/control/CommandRegistry.h"

namespace korvan::app::control {

void AddMouseCommands(CommandRegistry& /*registry*/) {}

}  // namespace korvan::app::control
