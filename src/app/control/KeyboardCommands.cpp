#include "app/control/CommandRegistry.h"

namespace korvan::app::control {

void AddKeyboardCommands(CommandRegistry& /*registry*/) {}

}  // namespace korvan::app::control
