#pragma once
// The main window's handlers of the key assignment panel: a changed choice is encoded into the
// chosen key's record and stored by the device; "apply to device" downloads the macros the keys
// use and writes the key maps, behind the panel's busy state; key capture turns a captured key
// into the panel's keyboard key.
#include <cstdint>
#include <functional>

#include "app/MainRoutes.h"
#include "app/MsgWnd.h"

namespace korvan::devices {
class CTarnisUSBDevice;
class CTarnisKeyboardDevice;
}  // namespace korvan::devices
namespace korvan::panels {
class CKeySetControlUI;
}

namespace korvan::app {

// Where the handlers tell the user what happened.
class IUserNotices {
  public:
    virtual ~IUserNotices() = default;
    virtual void Notice(MsgText text) = 0;
};

// The message box over a window.
class MessageBoxNotices final : public IUserNotices {
  public:
    explicit MessageBoxNotices(const skin::CPaintManagerUI& owner) : owner_(owner) {}
    void Notice(MsgText text) override { ShowMessageBox(owner_, MsgText(), std::move(text)); }

  private:
    const skin::CPaintManagerUI& owner_;
};

class KeyAssignmentHandlers {
  public:
    // Key capture on (true) or off: the main window's message 0x41E.
    using CaptureSwitch = std::function<void(bool)>;
    static constexpr unsigned kMsgKeyCapture = 0x41E;

    explicit KeyAssignmentHandlers(IUserNotices& notices, CaptureSwitch capture = {});

    // True when the notification was the panel's (or the key picture's) and has been handled.
    bool Handle(MainRoute route, devices::CTarnisUSBDevice* device, skin::TNotifyUI& msg,
                int index);
    // A key event of hook mode 1: its window message (only presses count), scan code and
    // extended flag.
    void OnHookKey(devices::CTarnisUSBDevice* device, unsigned keyMessage, std::uint8_t scanCode,
                   bool extended);

  private:
    struct Target {
        devices::CTarnisUSBDevice* device = nullptr;
        devices::CTarnisKeyboardDevice* keyboard = nullptr;
        panels::CKeySetControlUI* panel = nullptr;
    };
    static Target TargetOf(devices::CTarnisUSBDevice* device);
    void Apply(const Target& t);
    void OnDefault(const Target& t);
    void OnCancel(const Target& t);
    void ApplyToDevice(const Target& t, bool enableAfter);
    void WriteToDevice(const Target& t);
    void OnButton(const Target& t, std::string_view name);

    IUserNotices& notices_;
    CaptureSwitch capture_;
};

}  // namespace korvan::app
