#include "devices/DeviceKeyButton.h"

namespace korvan::devices {

void CDeviceKeyButtonUI::SetLed(effects::LedColour led) {
    if (painted_ && led == led_) return;
    led_ = led;
    painted_ = true;
    // Intensity becomes the colour's alpha over the picture behind the button.
    SetBkColor(static_cast<skin::Color>(led.alpha) << 24 | static_cast<skin::Color>(led.red) << 16 |
               static_cast<skin::Color>(led.green) << 8 | led.blue);
}

}  // namespace korvan::devices
