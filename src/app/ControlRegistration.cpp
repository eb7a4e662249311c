#include "app/ControlRegistration.h"

namespace korvan::app {

int RegisterCustomControls(skin::CControlFactory& /*factory*/) {
    // No custom control class is written yet; the device and panel classes register here as
    // they arrive (factory.Register<CDeviceOptionUI>("CDeviceOptionUI") and so on).
    return 0;
}

}  // namespace korvan::app
