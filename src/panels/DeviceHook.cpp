#include "panels/DeviceHook.h"

#include <array>
#include <string_view>

namespace korvan::panels {
namespace {

struct ModeMessages {
    int mode;
    std::string_view key;
    std::string_view mouse;
    int placement;
};

constexpr std::array<ModeMessages, 6> kModes{{
    {kHookSingleKey, "WM_HOOK_KEY_SINGLEKEY_MSG", "", -1},
    {kHookHitKey, "WM_HOOK_KEY_HITKEY_MSG", "", -1},
    {kHookAppend, "WM_HOOK_KEY_KBMACRO_MSG", "WM_HOOK_KEY_MSMACRO_MSG", 0},
    {kHookBefore, "WM_HOOK_KEY_KBMACROPREVIOUS_MSG", "WM_HOOK_KEY_MSMACROPREVIOUS_MSG", 1},
    {kHookAfter, "WM_HOOK_KEY_KBMACROLATER_MSG", "WM_HOOK_KEY_MSMACROLATER_MSG", 2},
    {kHookReplace, "WM_HOOK_KEY_KBMACROSINGLE_MSG", "WM_HOOK_KEY_MSMACROSINGLE_MSG", 3},
}};

const ModeMessages* RowOf(int mode) {
    for (const ModeMessages& row : kModes)
        if (row.mode == mode) return &row;
    return nullptr;
}

}  // namespace

UINT KeyMessageOfMode(int mode) {
    const ModeMessages* row = RowOf(mode);
    return row ? skin::RegisterWindowMessage(row->key) : 0;
}

UINT MouseMessageOfMode(int mode) {
    const ModeMessages* row = RowOf(mode);
    return row && !row->mouse.empty() ? skin::RegisterWindowMessage(row->mouse) : 0;
}

int PlacementOfMessage(UINT message, bool* mouse) {
    for (const ModeMessages& row : kModes) {
        if (row.placement < 0) continue;
        if (message == skin::RegisterWindowMessage(row.key)) {
            if (mouse) *mouse = false;
            return row.placement;
        }
        if (message == skin::RegisterWindowMessage(row.mouse)) {
            if (mouse) *mouse = true;
            return row.placement;
        }
    }
    return -1;
}

skin::RawKey RawKeyOf(WPARAM inputMessage, const KeyHookRecord& record) {
    skin::RawKey key;
    key.down = inputMessage == hookmsg::kKeyDown || inputMessage == hookmsg::kSysKeyDown;
    key.scan = {static_cast<std::uint16_t>(record.scanCode), (record.flags & kExtendedFlag) != 0};
    return key;
}

bool RawPointerOf(WPARAM inputMessage, const MouseHookRecord& record, skin::RawPointer& out) {
    out.point = record.pt;
    using skin::RawButton;
    switch (inputMessage) {
        case hookmsg::kLButtonDown:
            out = {RawButton::Left, true, record.pt};
            return true;
        case hookmsg::kLButtonUp:
            out = {RawButton::Left, false, record.pt};
            return true;
        case hookmsg::kRButtonDown:
            out = {RawButton::Right, true, record.pt};
            return true;
        case hookmsg::kRButtonUp:
            out = {RawButton::Right, false, record.pt};
            return true;
        case hookmsg::kMButtonDown:
            out = {RawButton::Middle, true, record.pt};
            return true;
        case hookmsg::kMButtonUp:
            out = {RawButton::Middle, false, record.pt};
            return true;
        case hookmsg::kXButtonDown:
        case hookmsg::kXButtonUp: {
            const std::uint32_t extra = record.mouseData >> 16;
            if (extra != hookmsg::kXButtonBack && extra != hookmsg::kXButtonForward) return false;
            out = {extra == hookmsg::kXButtonForward ? RawButton::Forward : RawButton::Back,
                   inputMessage == hookmsg::kXButtonDown, record.pt};
            return true;
        }
        default:
            return false;
    }
}

int CDeviceHook::Install(int mode, skin::IMessageTarget* window, bool keyboard, bool mouse) {
    Uninstall();
    if (keyboard || mouse) {
        if (!grab_.Grab(*this, keyboard, mouse)) return 0;
        installed_ = true;
    }
    window_ = window;
    mode_ = mode;
    mouse_ = mouse;
    return 1;
}

int CDeviceHook::Uninstall() {
    if (!installed_) return 0;
    grab_.Release();
    installed_ = false;
    return 1;
}

void CDeviceHook::OnRawKey(const skin::RawKey& key) {
    // Lock keys are delivered too; the grab also passes them on to the system.
    if (!window_) return;
    const UINT message = KeyMessageOfMode(mode_);
    if (message == 0) return;
    KeyHookRecord record{key.scan.code, key.scan.extended ? kExtendedFlag : 0u};
    window_->HandleMessage(message, key.down ? hookmsg::kKeyDown : hookmsg::kKeyUp,
                           reinterpret_cast<LPARAM>(&record));
}

void CDeviceHook::OnRawPointer(const skin::RawPointer& pointer) {
    if (!window_ || !mouse_) return;
    const UINT message = MouseMessageOfMode(mode_);
    if (message == 0) return;
    using skin::RawButton;
    MouseHookRecord record{pointer.point, 0};
    UINT input = 0;
    switch (pointer.button) {
        case RawButton::Left:
            input = pointer.down ? hookmsg::kLButtonDown : hookmsg::kLButtonUp;
            break;
        case RawButton::Right:
            input = pointer.down ? hookmsg::kRButtonDown : hookmsg::kRButtonUp;
            break;
        case RawButton::Middle:
            input = pointer.down ? hookmsg::kMButtonDown : hookmsg::kMButtonUp;
            break;
        case RawButton::Back:
        case RawButton::Forward:
            input = pointer.down ? hookmsg::kXButtonDown : hookmsg::kXButtonUp;
            record.mouseData = (pointer.button == RawButton::Forward ? hookmsg::kXButtonForward
                                                                     : hookmsg::kXButtonBack)
                               << 16;
            break;
    }
    window_->HandleMessage(message, input, reinterpret_cast<LPARAM>(&record));
}

}  // namespace korvan::panels
