#include "app/control/CommandRegistry.h"

namespace korvan::app::control {

void AddProfileCommands(CommandRegistry& /*registry*/) {}

}  // namespace korvan::app::control
