#pragma once
// The custom controls of the device pages: the key and light buttons, the LED pictures and the
// panels. The program and the tests register them the same way, so a page builds alike in both.
#include "skin/ControlFactory.h"

namespace korvan::devices {

// Returns how many classes were registered.
int RegisterPageControls(skin::CControlFactory& factory);

}  // namespace korvan::devices
