#include "app/control/CommandRegistry.h"

namespace korvan::app::control {

void AddLightCommands(CommandRegistry& /*registry*/) {}

}  // namespace korvan::app::control
