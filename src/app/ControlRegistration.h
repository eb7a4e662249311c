#pragma once
// Registration of the program's own control classes with the skin's control factory, so that
// layouts can name them. Each device, panel and window class adds itself here when it exists.
#include "skin/ControlFactory.h"

namespace korvan::app {

// Registers every custom control class; returns how many were registered.
int RegisterCustomControls(skin::CControlFactory& factory);

}  // namespace korvan::app
