#pragma once
// The main window's side of the macro pages: the routed notifications of the macro controls, the
// recording messages of the device hook (to the page of the selected device), message 1054 that
// starts and ends single-key capture, the file dialogs and the confirmations.
#include <functional>
#include <memory>
#include <string_view>

#include "panels/DeviceHook.h"
#include "panels/MacroControl.h"
#include "platform/FileDialog.h"
#include "skin/Notify.h"

namespace korvan::devices {
class CTarnisUSBDevice;
}

namespace korvan::app {

// Confirmations and notices as the user sees them.
class IUserDialogs {
  public:
    virtual ~IUserDialogs() = default;
    virtual bool Confirm(std::string_view textKey) = 0;
    virtual void Notice(std::string_view textKey) = 0;
};

class MacroPageRoutes final : public panels::IMacroPageHost {
  public:
    static constexpr skin::UINT kMsgSingleKeyHook = 1054;

    struct Context {
        skin::IMessageTarget* window = nullptr;  // receives the hook's messages
        skin::IInputGrab* grab = nullptr;        // null: recording is refused with a message
        platform::IFileDialog* files = nullptr;
        IUserDialogs* dialogs = nullptr;
        std::function<std::uint64_t()> now;
        std::function<void(bool)> lockShell;
    };

    explicit MacroPageRoutes(Context context);
    ~MacroPageRoutes() override;

    // Route MacroEditor for the selected device.
    void Handle(devices::CTarnisUSBDevice* device, skin::TNotifyUI& msg);
    // The hook's recording messages and 1054; false when the message is none of them.
    bool HandleMessage(devices::CTarnisUSBDevice* device, skin::UINT msg, skin::WPARAM wParam,
                       skin::LPARAM lParam);
    // A command of the event list's menu.
    void OnMenuCommand(devices::CTarnisUSBDevice* device, std::string_view command);

    static panels::CMacroControlUI* PageOf(devices::CTarnisUSBDevice* device);

    // IMacroPageHost
    std::uint64_t Now() const override;
    bool InstallHook(int mode) override;
    void UninstallHook() override;
    void LockShell(bool locked) override;
    void ShowMessage(std::string_view textKey) override;

  private:
    void DeleteSelectedMacro(devices::CTarnisUSBDevice& device, panels::CMacroControlUI& page);

    Context context_;
    std::unique_ptr<panels::CDeviceHook> hook_;
};

}  // namespace korvan::app
