#include "app/control/CommandRegistry.h"

namespace korvan::app::control {

void AddHeadsetCommands(CommandRegistry& /*registry*/) {}

}  // namespace korvan::app::control
