#include "app/ControlRegistration.h"

#include "app/DeviceOption.h"
#include "app/DevicePower.h"
#include "devices/DeviceKeyButton.h"
#include "devices/LightPicture.h"
#include "panels/MacroControl.h"

namespace korvan::app {

int RegisterCustomControls(skin::CControlFactory& factory) {
    // Layouts name these classes by their element names; the device pages come from the
    // device registry through the main window, not from here.
    factory.Register<CDeviceOptionUI>(std::string(CDeviceOptionUI::kClassName));
    factory.Register<CMpDevicePowerUI>(std::string(CMpDevicePowerUI::kClassName));
    factory.Register<devices::CDeviceKeyButtonUI>(
        std::string(devices::CDeviceKeyButtonUI::kClassName));
    factory.Register<devices::CLightPictureUI>(std::string(devices::CLightPictureUI::kClassName));
    factory.Register<panels::CMacroControlUI>(std::string(panels::CMacroControlUI::kClassName));
    return 5;
}

}  // namespace korvan::app
