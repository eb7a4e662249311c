#pragma once
// What the pad and headset objects need of the page's lighting panel.
#include "devices/PageLightPanel.h"

namespace korvan::devices::pad {

using IPadLightPanel = ILightPanel;

}  // namespace korvan::devices::pad
