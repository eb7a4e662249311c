#pragma once
// ShootActions: the main window's handlers of the mouse's recoil page. Edits go to the gun
// files at once; the save button sends all four tables to the mouse through the device's recoil
// write, with the page busy meanwhile.
#include <string_view>

#include "panels/UserPrompts.h"
#include "platform/FileDialog.h"
#include "skin/Notify.h"

namespace korvan::devices {
class CTarnisUSBDevice;
}

namespace korvan::app {

class ShootActions {
  public:
    static constexpr std::string_view kFilter = "Shoot Files(*.shoot)";

    ShootActions(panels::IUserPrompts* prompts, platform::IFileDialog* dialogs)
        : prompts_(prompts), dialogs_(dialogs) {}

    // A routed notification of the recoil page; `index` is the number after a prefix.
    void Handle(devices::CTarnisUSBDevice& device, skin::TNotifyUI& msg, int index);

  private:
    void Upload(devices::CTarnisUSBDevice& device, skin::CControlUI& button);

    panels::IUserPrompts* prompts_;
    platform::IFileDialog* dialogs_;
};

}  // namespace korvan::app
