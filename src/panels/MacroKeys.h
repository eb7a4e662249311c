#pragma once
// The name tables of the macro editor: the keys a recording can hold (the key name table's
// keyboard rows, each with the set-1 scan code by which a grabbed key is recognised) and the
// mouse event table.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "skin/InputGrab.h"

namespace korvan::panels {

struct MacroKey {
    std::uint8_t modifier;  // bit in the modifier byte; 0 for other keys
    std::uint8_t usage;     // HID keyboard usage; 0 for modifiers
    std::string_view text;
    skin::ScanCode scan;
};

inline constexpr int kMacroKeyCount = 114;
// Rows a grabbed key is recognised by; the last row has no scan code of its own.
inline constexpr int kRecordableKeyCount = 113;
std::span<const MacroKey> MacroKeyTable();
const MacroKey* MacroKeyOfScan(skin::ScanCode scan);

// Event types of a macro file.
inline constexpr int kMouseButtonType = 1;
inline constexpr int kMoveXType = 4;
inline constexpr int kMoveYType = 5;
inline constexpr int kModifierType = 9;
inline constexpr int kKeyType = 10;
inline constexpr std::uint8_t kDownFlag = 0x80;

struct MouseEventRow {
    std::uint8_t button;
    std::uint8_t typeByte;  // event type, bit 7 set for "down"
    std::string_view text;
};

// Rows 0-9 buttons (left, right, middle, forward, back; down then up), 10-13 moves (left, right,
// up, down), 14 the wheel.
inline constexpr int kMouseRowCount = 15;
std::span<const MouseEventRow> MouseEventTable();
// The row of a button press or release.
int MouseRowOf(skin::RawButton button, bool down);

// The language text of an event's name, empty when no table row names it.
std::string_view EventNameText(int type, int button, bool down);

}  // namespace korvan::panels
