#pragma once
// The key assignment panel's code tables: which 3-byte code each choice of a category stands
// for, and back. Every list of the panel is one of these tables; a row's place is the combo item
// (or "keyboard_key_" option) that shows it.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/ProfileRecords.h"

namespace korvan::panels::keycodes {

using storage::KeyAssignmentCode;

struct NamedCode {
    KeyAssignmentCode code;
    std::string_view textKey;
};

// Function categories: the user data of the "keyset_function_combo" items and the pages of
// "function_switch_tablayout".
enum Category : int {
    kRestoreDefault = 0,
    kMouseButton = 1,
    kSwing = 2,
    kWheel = 3,
    kDpi = 4,
    kRapidFire = 5,
    kKeyboardKey = 6,
    kMedia = 7,
    kSystem = 8,
    kMacro = 9,
    kGunKey = 10,
    kCombination = 11,
};

// Code types.
inline constexpr std::uint8_t kTypeNothing = 0x00;
inline constexpr std::uint8_t kTypeMouse = 0x10;
inline constexpr std::uint8_t kTypeSwing = 0x11;
inline constexpr std::uint8_t kTypeWheel = 0x12;
inline constexpr std::uint8_t kTypeDpi = 0x13;
inline constexpr std::uint8_t kTypeFire = 0x14;
inline constexpr std::uint8_t kTypeDpiShift = 0x16;
inline constexpr std::uint8_t kTypeKey = 0x20;
inline constexpr std::uint8_t kTypeShortcut = 0x22;
inline constexpr std::uint8_t kTypeShowWindow = 0x23;
inline constexpr std::uint8_t kTypeMedia = 0x30;
inline constexpr std::uint8_t kTypeSystem = 0x40;
inline constexpr std::uint8_t kTypeMacro = 0x70;
inline constexpr std::uint8_t kTypeMacroRepeat = 0x71;
inline constexpr std::uint8_t kTypeGunKey = 0x72;
inline constexpr std::uint8_t kTypeSpecial = 0xA0;
inline constexpr std::uint8_t kTypeComboGroup = 0xB0;
inline constexpr std::uint8_t kTypeMacroKey = 0xD0;

inline constexpr int kVirtualKeyCount = 126;
inline constexpr int kRepeatRunMode = 4;  // run-mode item that repeats a set number of times

std::span<const NamedCode> MouseButtons();
std::span<const NamedCode> DpiFunctions();
std::span<const NamedCode> MediaFunctions();
std::span<const NamedCode> SystemFunctions();
std::span<const NamedCode> Combinations();
// Row n belongs to the option "keyboard_key_" n.
std::span<const KeyAssignmentCode> VirtualKeyboard();

// The first row whose value1 and value2 equal the code's (the type is the table's own).
std::optional<int> RowOf(std::span<const NamedCode> table, KeyAssignmentCode code);
std::optional<int> VirtualKeyOf(KeyAssignmentCode code);

// Wheel and horizontal wheel: direction 0 up / left, 1 down / right.
struct WheelSetting {
    int direction = 0;
    int count = 0;
    int delay = 0;
    int speed = 0;
    bool operator==(const WheelSetting&) const = default;
};
KeyAssignmentCode EncodeSwing(const WheelSetting& s);
KeyAssignmentCode EncodeWheel(const WheelSetting& s);
WheelSetting DecodeSwing(KeyAssignmentCode code);
WheelSetting DecodeWheel(KeyAssignmentCode code);

// What a code's display name needs from outside: the device's key name table, the macro
// library's names, and the language.
struct NameSources {
    std::span<const NamedCode> keyNames;
    std::span<const std::string> macroNames;
    std::function<std::string(std::string_view)> translate;
};

// The name shown for a code on the device picture (empty: the code has no name). `fnLayer`
// picks the wording of an empty key.
std::string DisplayName(KeyAssignmentCode code, bool fnLayer, const NameSources& sources);

}  // namespace korvan::panels::keycodes
