#include "devices/keyboard/KeyTables.h"

#include <algorithm>

namespace korvan::devices::keyboard {
namespace {

constexpr KeyAssignmentCode Key(std::uint8_t usage) {
    return {0x20, 0x00, usage};
}
constexpr KeyAssignmentCode Mod(std::uint8_t mask) {
    return {0x20, mask, 0x00};
}
constexpr KeyAssignmentCode Consumer(std::uint16_t usage) {
    return {0x30, static_cast<std::uint8_t>(usage & 0xFF), static_cast<std::uint8_t>(usage >> 8)};
}
constexpr KeyAssignmentCode MacroKey(std::uint8_t n) {
    return {0xD0, 0xA2, n};
}
constexpr KeyAssignmentCode kNone{0x20, 0x00, 0x00};

constexpr std::array<KeyAssignmentCode, kNamedKeyCount> kNamedKeys{{
    Key(0x29),  // 0 Esc
    Key(0x3A),
    Key(0x3B),
    Key(0x3C),
    Key(0x3D),
    Key(0x3E),
    Key(0x3F),  // F1-F6
    Key(0x40),
    Key(0x41),
    Key(0x42),
    Key(0x43),
    Key(0x44),
    Key(0x45),  // F7-F12
    Key(0x46),
    Key(0x47),
    Key(0x48),           // 13-15
    {0xA0, 0x1B, 0x00},  // 16 game mode
    Consumer(0x0192),
    Consumer(0x00E2),
    Consumer(0x00EA),
    Consumer(0x00E9),  // 17-20
    Key(0x35),         // 21 `
    Key(0x1E),
    Key(0x1F),
    Key(0x20),
    Key(0x21),
    Key(0x22),
    Key(0x23),
    Key(0x24),
    Key(0x25),
    Key(0x26),
    Key(0x27),  // 22-31
    Key(0x2D),
    Key(0x2E),
    Key(0x2A),
    Key(0x49),
    Key(0x4A),
    Key(0x4B),  // 32-37
    Key(0x53),
    Key(0x54),
    Key(0x55),
    Key(0x56),  // 38-41
    Key(0x2B),  // 42 Tab
    Key(0x14),
    Key(0x1A),
    Key(0x08),
    Key(0x15),
    Key(0x17),
    Key(0x1C),
    Key(0x18),
    Key(0x0C),
    Key(0x12),
    Key(0x13),  // 43-52
    Key(0x2F),
    Key(0x30),
    Key(0x31),
    Key(0x4C),
    Key(0x4D),
    Key(0x4E),  // 53-58
    Key(0x5F),
    Key(0x60),
    Key(0x61),  // 59-61
    Key(0x32),
    Key(0x39),  // 62-63
    Key(0x04),
    Key(0x16),
    Key(0x07),
    Key(0x09),
    Key(0x0A),
    Key(0x0B),
    Key(0x0D),
    Key(0x0E),
    Key(0x0F),  // 64-72
    Key(0x33),
    Key(0x34),
    Key(0x28),  // 73-75
    Key(0x5C),
    Key(0x5D),
    Key(0x5E),  // 76-78
    Key(0x8A),
    Key(0x8B),
    Key(0x90),
    Key(0x91),
    Key(0x88),  // 79-83
    Mod(0x02),  // 84
    Key(0x1D),
    Key(0x1B),
    Key(0x06),
    Key(0x19),
    Key(0x05),
    Key(0x11),
    Key(0x10),  // 85-91
    Key(0x36),
    Key(0x37),
    Key(0x38),  // 92-94
    Mod(0x20),
    Key(0x52),  // 95-96
    Key(0x59),
    Key(0x5A),
    Key(0x5B),  // 97-99
    Key(0x87),
    Key(0x89),
    Key(0x64),
    Key(0x85),  // 100-103
    kNone,      // 104
    Mod(0x01),
    Mod(0x08),
    Mod(0x04),
    Key(0x2C),
    Mod(0x40),           // 105-109
    {0xA0, 0x01, 0x00},  // 110 Fn
    Key(0x65),
    Mod(0x10),  // 111-112
    Key(0x50),
    Key(0x51),
    Key(0x4F),  // 113-115
    Key(0x62),
    Key(0x63),
    Key(0x58),
    Key(0x57),  // 116-119
    MacroKey(1),
    MacroKey(2),
    MacroKey(3),
    MacroKey(4),
    MacroKey(5),  // 120-124
    Mod(0x80),    // 125
}};

constexpr std::array<KeyAssignmentCode, kKeyIndexCount> MakeStandardTable() {
    std::array<KeyAssignmentCode, kKeyIndexCount> table{};
    for (int i = 0; i < kKeyIndexCount; ++i)
        table[static_cast<std::size_t>(i)] =
            i < kNamedKeyCount ? kNamedKeys[static_cast<std::size_t>(i)] : kNone;
    return table;
}

constexpr std::array<KeyAssignmentCode, kKeyIndexCount> kStandardKeyTable = MakeStandardTable();

// Groups of consecutive usages share one row each.
constexpr std::array<KeyName, kKeyNameCount> kKeyNames{{
    {Mod(0x01), "keyboard_key_LCtrl"},
    {Mod(0x02), "keyboard_key_LShift"},
    {Mod(0x04), "keyboard_key_LAlt"},
    {Mod(0x08), "keyboard_key_LWin"},
    {Mod(0x10), "keyboard_key_RCtrl"},
    {Mod(0x20), "keyboard_key_RShift"},
    {Mod(0x40), "keyboard_key_RAlt"},
    {Mod(0x80), "keyboard_key_RWin"},
    {Key(0x04), "keyboard_key_A"},
    {Key(0x05), "keyboard_key_B"},
    {Key(0x06), "keyboard_key_C"},
    {Key(0x07), "keyboard_key_D"},
    {Key(0x08), "keyboard_key_E"},
    {Key(0x09), "keyboard_key_F"},
    {Key(0x0A), "keyboard_key_G"},
    {Key(0x0B), "keyboard_key_H"},
    {Key(0x0C), "keyboard_key_I"},
    {Key(0x0D), "keyboard_key_J"},
    {Key(0x0E), "keyboard_key_K"},
    {Key(0x0F), "keyboard_key_L"},
    {Key(0x10), "keyboard_key_M"},
    {Key(0x11), "keyboard_key_N"},
    {Key(0x12), "keyboard_key_O"},
    {Key(0x13), "keyboard_key_P"},
    {Key(0x14), "keyboard_key_Q"},
    {Key(0x15), "keyboard_key_R"},
    {Key(0x16), "keyboard_key_S"},
    {Key(0x17), "keyboard_key_T"},
    {Key(0x18), "keyboard_key_U"},
    {Key(0x19), "keyboard_key_V"},
    {Key(0x1A), "keyboard_key_W"},
    {Key(0x1B), "keyboard_key_X"},
    {Key(0x1C), "keyboard_key_Y"},
    {Key(0x1D), "keyboard_key_Z"},
    {Key(0x1E), "keyboard_key_1"},
    {Key(0x1F), "keyboard_key_2"},
    {Key(0x20), "keyboard_key_3"},
    {Key(0x21), "keyboard_key_4"},
    {Key(0x22), "keyboard_key_5"},
    {Key(0x23), "keyboard_key_6"},
    {Key(0x24), "keyboard_key_7"},
    {Key(0x25), "keyboard_key_8"},
    {Key(0x26), "keyboard_key_9"},
    {Key(0x27), "keyboard_key_0"},
    {Key(0x28), "keyboard_key_Enter"},
    {Key(0x29), "keyboard_key_Esc"},
    {Key(0x2A), "keyboard_key_BackSpace"},
    {Key(0x2B), "keyboard_key_Tab"},
    {Key(0x2C), "keyboard_key_Space"},
    {Key(0x2D), "keyboard_key_-"},
    {Key(0x2E), "keyboard_key_="},
    {Key(0x2F), "keyboard_key_["},
    {Key(0x30), "keyboard_key_]"},
    {Key(0x31), "keyboard_key_xiegang"},
    {Key(0x33), "keyboard_key_;"},
    {Key(0x34), "keyboard_key_'"},
    {Key(0x35), "keyboard_key_`"},
    {Key(0x36), "keyboard_key_<"},
    {Key(0x37), "keyboard_key_."},
    {Key(0x38), "keyboard_key_/"},
    {Key(0x39), "keyboard_key_Caplk"},
    {Key(0x3A), "keyboard_key_F1"},
    {Key(0x3B), "keyboard_key_F2"},
    {Key(0x3C), "keyboard_key_F3"},
    {Key(0x3D), "keyboard_key_F4"},
    {Key(0x3E), "keyboard_key_F5"},
    {Key(0x3F), "keyboard_key_F6"},
    {Key(0x40), "keyboard_key_F7"},
    {Key(0x41), "keyboard_key_F8"},
    {Key(0x42), "keyboard_key_F9"},
    {Key(0x43), "keyboard_key_F10"},
    {Key(0x44), "keyboard_key_F11"},
    {Key(0x45), "keyboard_key_F12"},
    {Key(0x46), "keyboard_key_Print Scr"},
    {Key(0x47), "keyboard_key_Scroll Lock"},
    {Key(0x48), "keyboard_key_Pause"},
    {Key(0x49), "keyboard_key_Insert"},
    {Key(0x4A), "keyboard_key_Home"},
    {Key(0x4B), "keyboard_key_Page Up"},
    {Key(0x4C), "keyboard_key_Delete"},
    {Key(0x4D), "keyboard_key_End"},
    {Key(0x4E), "keyboard_key_Page Down"},
    {Key(0x4F), "keyboard_key_Right"},
    {Key(0x50), "keyboard_key_Left"},
    {Key(0x51), "keyboard_key_Down"},
    {Key(0x52), "keyboard_key_Up"},
    {Key(0x53), "keyboard_key_Num Lock"},
    {Key(0x54), "keyboard_key_Num /"},
    {Key(0x55), "keyboard_key_Num *"},
    {Key(0x56), "keyboard_key_Num -"},
    {Key(0x57), "keyboard_key_Num +"},
    {Key(0x58), "keyboard_key_Num Enter"},
    {Key(0x59), "keyboard_key_Num 1"},
    {Key(0x5A), "keyboard_key_Num 2"},
    {Key(0x5B), "keyboard_key_Num 3"},
    {Key(0x5C), "keyboard_key_Num 4"},
    {Key(0x5D), "keyboard_key_Num 5"},
    {Key(0x5E), "keyboard_key_Num 6"},
    {Key(0x5F), "keyboard_key_Num 7"},
    {Key(0x60), "keyboard_key_Num 8"},
    {Key(0x61), "keyboard_key_Num 9"},
    {Key(0x62), "keyboard_key_Num 0"},
    {Key(0x63), "keyboard_key_Decimal"},
    {Key(0x65), "keyboard_key_App"},
    {Key(0x64), "keyboard_key_K45"},
    {Key(0x87), "keyboard_key_K56"},
    {Key(0x89), "keyboard_key_K14"},
    {Key(0x85), "keyboard_key_K107"},
    {Key(0x8B), "keyboard_key_K131"},
    {Key(0x8A), "keyboard_key_K132"},
    {Key(0x88), "keyboard_key_K133"},
    {Key(0x91), "keyboard_key_K150"},
    {Key(0x90), "keyboard_key_K151"},
    {Key(0x32), "keyboard_key_K42"},
    {Consumer(0x0192), "keyboard_key_Launch App2"},
    {Consumer(0x0223), "keyboard_key_Browaer Home"},
    {Consumer(0x00CD), "keyboard_key_Media Play Pause"},
    {Consumer(0x0221), "keyboard_key_Browser Search"},
    {Consumer(0x018A), "keyboard_key_Launch Mail"},
    {Consumer(0x00E9), "keyboard_key_Volume Up"},
    {Consumer(0x00E2), "keyboard_key_Volume Mute"},
    {Consumer(0x00B7), "keyboard_key_Media Stop"},
    {Consumer(0x00EA), "keyboard_key_Volume Down"},
    {Consumer(0x022A), "keyboard_key_Browser Favorites"},
    {Consumer(0x0225), "keyboard_key_Browser ForWard"},
    {Consumer(0x0224), "keyboard_key_Browser Back"},
    {Consumer(0x00B6), "keyboard_key_Media Prev Track"},
    {Consumer(0x00B5), "keyboard_key_Media Next Track"},
    {Consumer(0x0194), "keyboard_key_Computer"},
    {Consumer(0x0227), "keyboard_key_Browser Refresh"},
    {Consumer(0x0226), "wed_stop"},
    {Consumer(0x0183), "keyboard_key_Launch Media Select"},
    {{0x40, 0x01, 0x00}, "keyboard_key_Power"},
    {{0x40, 0x02, 0x00}, "keyboard_key_Sleep"},
    {{0x40, 0x04, 0x00}, "keyboard_key_Wakeup"},
    {MacroKey(1), "keyboard_key_M1"},
    {MacroKey(2), "keyboard_key_M2"},
    {MacroKey(3), "keyboard_key_M3"},
    {MacroKey(4), "keyboard_key_M4"},
    {MacroKey(5), "keyboard_key_M5"},
    {{0xA0, 0x01, 0x00}, "keyboard_key_FN"},
    {{0xA0, 0x1B, 0x00}, "keyboard_key_GM"},
}};

constexpr ScanCode E(std::uint8_t code) {
    return {code, true};
}
constexpr ScanCode S(std::uint8_t code) {
    return {code, false};
}

// In the order of the key name table's rows 0-112.
constexpr std::array<ScanCode, kScanCodeRows> kScanCodes{{
    S(0x1D), S(0x2A), S(0x38), E(0x5B), E(0x1D), E(0x36), E(0x38), E(0x5C),           // modifiers
    S(0x1E), S(0x30), S(0x2E), S(0x20), S(0x12), S(0x21), S(0x22), S(0x23), S(0x17),  // A-I
    S(0x24), S(0x25), S(0x26), S(0x32), S(0x31), S(0x18), S(0x19), S(0x10), S(0x13),  // J-R
    S(0x1F), S(0x14), S(0x16), S(0x2F), S(0x11), S(0x2D), S(0x15), S(0x2C),           // S-Z
    S(0x02), S(0x03), S(0x04), S(0x05), S(0x06), S(0x07), S(0x08), S(0x09), S(0x0A),  // 1-9
    S(0x0B),                                                                          // 0
    S(0x1C), S(0x01), S(0x0E), S(0x0F), S(0x39), S(0x0C), S(0x0D), S(0x1A), S(0x1B),
    S(0x2B), S(0x27), S(0x28), S(0x29), S(0x33), S(0x34), S(0x35), S(0x3A),  // Enter-Caps
    S(0x3B), S(0x3C), S(0x3D), S(0x3E), S(0x3F), S(0x40), S(0x41), S(0x42), S(0x43),
    S(0x44), S(0x57), S(0x58),  // F1-F12
    E(0x37), S(0x46), S(0x45), E(0x52), E(0x47), E(0x49), E(0x53), E(0x4F), E(0x51),
    E(0x4D), E(0x4B), E(0x50), E(0x48), E(0x45),  // Print-Num Lock
    E(0x35), S(0x37), S(0x4A), S(0x4E), E(0x1C),  // keypad signs
    S(0x4F), S(0x50), S(0x51), S(0x4B), S(0x4C), S(0x4D), S(0x47), S(0x48), S(0x49),
    S(0x52), S(0x53),  // keypad digits
    E(0x5D),           // App
    S(0x56), S(0x73), S(0x7D), S(0x7E), S(0x7B), S(0x79), S(0x70), S(0x71), S(0x72),
}};

}  // namespace

const std::array<ScanCode, kScanCodeRows>& KeyScanCodes() {
    return kScanCodes;
}

std::optional<int> KeyNameRowOfScan(std::uint8_t scanCode, bool extended) {
    for (std::size_t i = 0; i < kScanCodes.size(); ++i)
        if (kScanCodes[i].code == scanCode && kScanCodes[i].extended == extended)
            return static_cast<int>(i);
    return std::nullopt;
}

const std::array<KeyAssignmentCode, kKeyIndexCount>& StandardKeyTable() {
    return kStandardKeyTable;
}

const std::array<KeyName, kKeyNameCount>& KeyNameTable() {
    return kKeyNames;
}

std::optional<std::string_view> KeyTextOf(KeyAssignmentCode code) {
    for (const KeyName& row : kKeyNames)
        if (row.code == code) return row.textKey;
    return std::nullopt;
}

std::optional<std::string_view> KeyTextOfIndex(int keyIndex) {
    if (keyIndex < 0 || keyIndex >= kNamedKeyCount) return std::nullopt;
    return KeyTextOf(kStandardKeyTable[static_cast<std::size_t>(keyIndex)]);
}

bool HasFixedFnFunction(int keyIndex) {
    return std::find(kFixedFnKeys.begin(), kFixedFnKeys.end(), keyIndex) != kFixedFnKeys.end();
}

}  // namespace korvan::devices::keyboard
