#pragma once
// CDeviceHook: the recorder's input while a recording or a key capture runs. Rather than hooking
// the whole desktop, the receiving window grabs keyboard and pointer through the renderer, so
// input reaches only this program (the lock keys stay with the system). Each key and button is
// sent synchronously to the window as the registered message of the hook mode, with the input
// message in the first parameter and the address of a hook record in the second.
#include <cstdint>

#include "skin/InputGrab.h"
#include "skin/MessageLoop.h"
#include "skin/UIDefs.h"

namespace korvan::panels {

using skin::LPARAM;
using skin::UINT;
using skin::WPARAM;

namespace hookmsg {
// Input messages carried in the first parameter.
inline constexpr UINT kKeyDown = 0x0100;
inline constexpr UINT kKeyUp = 0x0101;
inline constexpr UINT kSysKeyDown = 0x0104;
inline constexpr UINT kSysKeyUp = 0x0105;
inline constexpr UINT kLButtonDown = 0x0201;
inline constexpr UINT kLButtonUp = 0x0202;
inline constexpr UINT kRButtonDown = 0x0204;
inline constexpr UINT kRButtonUp = 0x0205;
inline constexpr UINT kMButtonDown = 0x0207;
inline constexpr UINT kMButtonUp = 0x0208;
inline constexpr UINT kXButtonDown = 0x020B;
inline constexpr UINT kXButtonUp = 0x020C;
// Extra button numbers in the high word of the mouse data.
inline constexpr std::uint32_t kXButtonBack = 1;
inline constexpr std::uint32_t kXButtonForward = 2;
}  // namespace hookmsg

// Hook modes.
inline constexpr int kHookSingleKey = 1;
inline constexpr int kHookHitKey = 2;
inline constexpr int kHookAppend = 4;
inline constexpr int kHookBefore = 8;
inline constexpr int kHookAfter = 16;
inline constexpr int kHookReplace = 32;

// What the second parameter points to; valid while the message is handled.
struct KeyHookRecord {
    std::uint32_t scanCode = 0;
    std::uint32_t flags = 0;  // bit 0: extended key
};
struct MouseHookRecord {
    skin::Point pt;
    std::uint32_t mouseData = 0;  // high word: extra button number
};
inline constexpr std::uint32_t kExtendedFlag = 0x1;

// The registered messages by name; 0 for a mode without one.
UINT KeyMessageOfMode(int mode);
UINT MouseMessageOfMode(int mode);
// The placement of a recording message, or -1 when it is none.
int PlacementOfMessage(UINT message, bool* mouse);

// The records back as raw input, for the receiving page.
skin::RawKey RawKeyOf(WPARAM inputMessage, const KeyHookRecord& record);
bool RawPointerOf(WPARAM inputMessage, const MouseHookRecord& record, skin::RawPointer& out);

class CDeviceHook final : private skin::IRawInputSink {
  public:
    explicit CDeviceHook(skin::IInputGrab& grab) : grab_(grab) {}
    ~CDeviceHook() override { Uninstall(); }
    CDeviceHook(const CDeviceHook&) = delete;
    CDeviceHook& operator=(const CDeviceHook&) = delete;

    // 1, or 0 when the grab was refused (nothing is delivered then).
    int Install(int mode, skin::IMessageTarget* window, bool keyboard, bool mouse);
    int Uninstall();
    bool Installed() const { return installed_; }
    int Mode() const { return mode_; }

  private:
    void OnRawKey(const skin::RawKey& key) override;
    void OnRawPointer(const skin::RawPointer& pointer) override;

    skin::IInputGrab& grab_;
    skin::IMessageTarget* window_ = nullptr;
    int mode_ = 0;
    bool mouse_ = false;
    bool installed_ = false;
};

}  // namespace korvan::panels
