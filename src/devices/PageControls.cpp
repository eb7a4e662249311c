#include "devices/PageControls.h"

#include <string>

#include "devices/DeviceKeyButton.h"
#include "devices/LightPicture.h"
#include "panels/DeviceProfile.h"
#include "panels/KeySetControl.h"
#include "panels/LightControl.h"
#include "panels/MacroControl.h"
#include "panels/ShootControl.h"

namespace korvan::devices {
namespace {

template <typename T>
void Add(skin::CControlFactory& factory, int& count) {
    factory.Register<T>(std::string(T::kClassName));
    ++count;
}

}  // namespace

int RegisterPageControls(skin::CControlFactory& factory) {
    int count = 0;
    Add<CDeviceKeyButtonUI>(factory, count);
    Add<CLightPictureUI>(factory, count);
    Add<panels::CDeviceProfileUI>(factory, count);
    Add<panels::CShootControlUI>(factory, count);
    Add<panels::CKeySetControlUI>(factory, count);
    Add<panels::CLightControlUI>(factory, count);
    Add<panels::CMacroControlUI>(factory, count);
    return count;
}

}  // namespace korvan::devices
