#pragma once
// The keyboard's key tables: the standard key table (key index 0-169 -> the identity code the
// keyboard reports for that key), the key name table (code -> language text key of the key's
// name) and the keys whose Fn layer is fixed by the firmware. The page's picture, the key maps
// and the light code all number keys by the standard key table.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "panels/KeyCodes.h"
#include "storage/ProfileRecords.h"

namespace korvan::devices::keyboard {

using storage::KeyAssignmentCode;

inline constexpr int kKeyIndexCount = 170;
inline constexpr int kNamedKeyCount = 126;  // rows 126-169 match no real key
inline constexpr int kFnKeyIndex = 110;

using KeyName = panels::keycodes::NamedCode;

inline constexpr int kKeyNameCount = 142;

const std::array<KeyAssignmentCode, kKeyIndexCount>& StandardKeyTable();
const std::array<KeyName, kKeyNameCount>& KeyNameTable();
// The language text key of a code's name, when the key name table has the code.
std::optional<std::string_view> KeyTextOf(KeyAssignmentCode code);
// The language text key of a key index's own key.
std::optional<std::string_view> KeyTextOfIndex(int keyIndex);

// Key capture: rows 0-112 of the key name table carry the PC/AT set-1 scan code of their key
// and whether it comes with the extended (E0) prefix.
struct ScanCode {
    std::uint8_t code = 0;
    bool extended = false;
};
inline constexpr int kScanCodeRows = 113;
const std::array<ScanCode, kScanCodeRows>& KeyScanCodes();
// The key name table row of a captured key, when one of rows 0-112 has it.
std::optional<int> KeyNameRowOfScan(std::uint8_t scanCode, bool extended);

// Keys whose Fn layer the keyboard fixes: not choosable while the Fn layer is edited.
inline constexpr std::array<std::uint8_t, 35> kFixedFnKeys = {
    0,  22,  23,  24,  25, 26,  27, 28, 29, 30, 31, 32, 33, 58,  85,  86, 87, 56,
    96, 113, 114, 115, 42, 106, 64, 43, 44, 45, 46, 69, 37, 108, 109, 53, 54};
bool HasFixedFnFunction(int keyIndex);

}  // namespace korvan::devices::keyboard
