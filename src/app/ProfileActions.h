#pragma once
// ProfileActions: the main window's handlers of the profile panel — new, copy, delete, rename,
// reset, import and export with their confirmations and dialogs — and the profile switch that
// writes the chosen profile to the device. While the device is written the panel shows its busy
// state; the writes run on the next turn of the message loop so that state is on screen first.
#include <filesystem>
#include <functional>
#include <string_view>

#include "app/WindowPlacement.h"
#include "panels/UserPrompts.h"
#include "platform/FileDialog.h"

namespace korvan::devices {
class CTarnisUSBDevice;
}
namespace korvan::panels {
class CDeviceProfileUI;
}

namespace korvan::app {

struct ProfileActionsContext {
    panels::IUserPrompts* prompts = nullptr;
    // Null: import and export are not offered.
    platform::IFileDialog* dialogs = nullptr;
    std::function<ScreenSize()> screen;
    // The palette's user copy, deleted by a profile reset.
    std::filesystem::path paletteFile;
};

// A file dialog's title from the language file.
std::string DialogTitle(std::string_view key);

class ProfileActions {
  public:
    static constexpr std::string_view kFilter = "Profile Files(*.json)";

    explicit ProfileActions(ProfileActionsContext context) : context_(std::move(context)) {}

    // A click on one of the panel's buttons on the page of `device`.
    void OnClick(devices::CTarnisUSBDevice& device, std::string_view control);
    // Timer 1055: the device takes the profile chosen in the combo.
    void SwitchProfile(devices::CTarnisUSBDevice& device);

  private:
    void Reset(devices::CTarnisUSBDevice& device, panels::CDeviceProfileUI& panel);
    void Import(const devices::CTarnisUSBDevice& device, panels::CDeviceProfileUI& panel);
    void Export(panels::CDeviceProfileUI& panel);
    void Rename(panels::CDeviceProfileUI& panel);
    void Delete(devices::CTarnisUSBDevice& device, panels::CDeviceProfileUI& panel);
    // Busy state on, then `write` on the next loop turn, then busy off.
    void WriteBusy(devices::CTarnisUSBDevice& device, panels::CDeviceProfileUI& panel,
                   std::function<void()> write);
    // Loads the selected profile into the device and writes all of it.
    void TakeProfile(devices::CTarnisUSBDevice& device);
    void WriteAfterReset(devices::CTarnisUSBDevice& device);
    // The macros the keys use, then the key maps; false when the macros did not fit.
    bool WriteMacrosAndKeys(devices::CTarnisUSBDevice& device);
    void WriteSettings(devices::CTarnisUSBDevice& device);

    ProfileActionsContext context_;
};

}  // namespace korvan::app
