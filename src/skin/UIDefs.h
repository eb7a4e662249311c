#pragma once
// Basic value types of the skin layer: message parameters, geometry, colours, window message ids
// and the process-wide table of registered window message names.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvan::skin {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
// A window's identity in the message loop; 0 is no window. Handles are never reused, so a stale
// handle held by a worker thread reaches nothing instead of another window.
using WindowHandle = std::uint64_t;
// ARGB, 0xAARRGGBB.
using Color = std::uint32_t;

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Window message numbers the program relies on. The values follow the classic desktop numbering
// so that numbers named in the product's documents (1025, 1145, 3090 ...) keep their meaning.
namespace msg {
inline constexpr UINT kCreate = 0x0001;
inline constexpr UINT kDestroy = 0x0002;
inline constexpr UINT kMove = 0x0003;
inline constexpr UINT kSize = 0x0005;
inline constexpr UINT kActivate = 0x0006;
inline constexpr UINT kClose = 0x0010;
inline constexpr UINT kShowWindow = 0x0018;
inline constexpr UINT kCopyData = 0x004A;
inline constexpr UINT kDisplayChange = 0x007E;
inline constexpr UINT kKeyDown = 0x0100;
inline constexpr UINT kSysKeyDown = 0x0104;
inline constexpr UINT kSysCommand = 0x0112;
inline constexpr UINT kTimer = 0x0113;
inline constexpr UINT kLButtonUp = 0x0202;
inline constexpr UINT kRButtonUp = 0x0205;
inline constexpr UINT kPowerBroadcast = 0x0218;
inline constexpr UINT kDpiChanged = 0x02E0;
inline constexpr UINT kUser = 0x0400;
// A modal window over this one starts (first parameter 1) or ends (0): disabled meanwhile.
inline constexpr UINT kModalState = kUser + 100;
// The tray icon's callback message (first parameter: icon id, second: mouse message).
inline constexpr UINT kTrayIcon = kUser + 1;
// A menu item was chosen: first parameter points to a MenuCmd valid during the call.
inline constexpr UINT kMenuClick = kUser + 121;
// System command values carried by kSysCommand.
inline constexpr WPARAM kScMinimize = 0xF020;
inline constexpr WPARAM kScMaximize = 0xF030;
inline constexpr WPARAM kScRestore = 0xF120;
inline constexpr WPARAM kScClose = 0xF060;
// Registered messages are numbered from here upward.
inline constexpr UINT kFirstRegistered = 0xC000;
}  // namespace msg

// Key codes carried by key events (the classic virtual-key numbering).
namespace vk {
inline constexpr UINT kBack = 0x08;
inline constexpr UINT kTab = 0x09;
inline constexpr UINT kReturn = 0x0D;
inline constexpr UINT kEscape = 0x1B;
inline constexpr UINT kSpace = 0x20;
inline constexpr UINT kPrior = 0x21;
inline constexpr UINT kNext = 0x22;
inline constexpr UINT kEnd = 0x23;
inline constexpr UINT kHome = 0x24;
inline constexpr UINT kLeft = 0x25;
inline constexpr UINT kUp = 0x26;
inline constexpr UINT kRight = 0x27;
inline constexpr UINT kDown = 0x28;
inline constexpr UINT kDelete = 0x2E;
}  // namespace vk

// Modifier keys held during an input event.
namespace keystate {
inline constexpr unsigned kShift = 0x1;
inline constexpr unsigned kControl = 0x2;
inline constexpr unsigned kAlt = 0x4;
}  // namespace keystate

// Gives the process-wide number of a named message; the same name always gives the same number.
// Thread-safe.
UINT RegisterWindowMessage(std::string_view name);
// The name a registered number was given for, or empty.
std::string RegisteredMessageName(UINT message);

// Packs and unpacks 16-bit halves as window messages carry them.
inline constexpr int LoWord(std::uintptr_t v) {
    return static_cast<int>(v & 0xFFFF);
}
inline constexpr int HiWord(std::uintptr_t v) {
    return static_cast<int>((v >> 16) & 0xFFFF);
}

}  // namespace korvan::skin
