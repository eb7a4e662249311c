#include "app/ControlRegistration.h"

#include "app/DeviceOption.h"
#include "app/DevicePower.h"
#include "devices/PageControls.h"

namespace korvan::app {

int RegisterCustomControls(skin::CControlFactory& factory) {
    // Layouts name these classes by their element names; the device pages come from the
    // device registry through the main window, not from here.
    factory.Register<CDeviceOptionUI>(std::string(CDeviceOptionUI::kClassName));
    factory.Register<CMpDevicePowerUI>(std::string(CMpDevicePowerUI::kClassName));
    return 2 + devices::RegisterPageControls(factory);
}

}  // namespace korvan::app
