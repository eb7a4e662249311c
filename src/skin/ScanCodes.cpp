#include <algorithm>
#include <array>

#include "skin/InputGrab.h"

namespace korvan::skin {
namespace {

struct EvdevRow {
    unsigned evdev;
    std::uint16_t scan;
    bool extended;
};

// Evdev codes 1-88 are the set-1 codes of the same number, except Num Lock, which the system's
// hooks report extended (Pause shares 0x45 without the flag).
constexpr std::array<EvdevRow, 36> kOthers{{
    {69, 0x45, true},    // Num Lock
    {86, 0x56, false},   // 102nd key
    {89, 0x73, false},   // Ro
    {92, 0x79, false},   // Henkan
    {93, 0x70, false},   // Katakana/Hiragana
    {94, 0x7B, false},   // Muhenkan
    {96, 0x1C, true},    // keypad Enter
    {97, 0x1D, true},    // right Ctrl
    {98, 0x35, true},    // keypad /
    {99, 0x37, true},    // Print Screen
    {100, 0x38, true},   // right Alt
    {102, 0x47, true},   // Home
    {103, 0x48, true},   // Up
    {104, 0x49, true},   // Page Up
    {105, 0x4B, true},   // Left
    {106, 0x4D, true},   // Right
    {107, 0x4F, true},   // End
    {108, 0x50, true},   // Down
    {109, 0x51, true},   // Page Down
    {110, 0x52, true},   // Insert
    {111, 0x53, true},   // Delete
    {113, 0x20, true},   // Mute
    {114, 0x2E, true},   // Volume Down
    {115, 0x30, true},   // Volume Up
    {119, 0x45, false},  // Pause
    {121, 0x7E, false},  // keypad comma
    {122, 0x72, false},  // Hangul
    {123, 0x71, false},  // Hanja
    {124, 0x7D, false},  // Yen
    {125, 0x5B, true},   // left Meta
    {126, 0x5C, true},   // right Meta
    {127, 0x5D, true},   // Menu
    {163, 0x19, true},   // next track
    {164, 0x22, true},   // play/pause
    {165, 0x10, true},   // previous track
    {166, 0x24, true},   // stop
}};

constexpr unsigned kLastPlainCode = 88;

}  // namespace

std::optional<ScanCode> ScanCodeOfEvdev(unsigned evdevCode) {
    const auto row = std::find_if(kOthers.begin(), kOthers.end(),
                                  [&](const EvdevRow& r) { return r.evdev == evdevCode; });
    if (row != kOthers.end()) return ScanCode{row->scan, row->extended};
    // 84 and 85 have no set-1 key of their own.
    if (evdevCode == 0 || evdevCode > kLastPlainCode || evdevCode == 84 || evdevCode == 85)
        return std::nullopt;
    return ScanCode{static_cast<std::uint16_t>(evdevCode), false};
}

bool IsLockKey(ScanCode scan) {
    // Caps Lock, Num Lock, Scroll Lock.
    return (scan.code == 0x3A && !scan.extended) || (scan.code == 0x45 && scan.extended) ||
           (scan.code == 0x46 && !scan.extended);
}

}  // namespace korvan::skin
