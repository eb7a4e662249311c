#include "panels/KeyCodes.h"

#include <array>

namespace korvan::panels::keycodes {
namespace {

constexpr KeyAssignmentCode Key(std::uint8_t usage) {
    return {kTypeKey, 0x00, usage};
}
constexpr KeyAssignmentCode Mod(std::uint8_t mask) {
    return {kTypeKey, mask, 0x00};
}
constexpr KeyAssignmentCode Media(std::uint16_t usage) {
    return {kTypeMedia, static_cast<std::uint8_t>(usage & 0xFF),
            static_cast<std::uint8_t>(usage >> 8)};
}
constexpr KeyAssignmentCode kNone = Key(0x00);
constexpr std::uint8_t kRightCtrl = 0x10;

constexpr std::array<NamedCode, 5> kMouseButtons{{
    {{kTypeMouse, 0x01, 0}, "mouse_key_left"},
    {{kTypeMouse, 0x04, 0}, "mouse_key_middle"},
    {{kTypeMouse, 0x02, 0}, "mouse_key_right"},
    {{kTypeMouse, 0x10, 0}, "mouse_key_forward"},
    {{kTypeMouse, 0x08, 0}, "mouse_key_back"},
}};

constexpr std::array<NamedCode, 3> kDpiRows{{
    {{kTypeDpi, 0x01, 0}, "mouse_key_DPI_add"},
    {{kTypeDpi, 0x02, 0}, "mouse_key_DPI_sub"},
    {{kTypeDpi, 0x03, 0}, "mouse_key_DPI_loop"},
}};

constexpr std::array<NamedCode, 18> kMediaRows{{
    {Media(0x0183), "media_text"},
    {Media(0x00CD), "media_play"},
    {Media(0x00B7), "media_stop"},
    {Media(0x00B6), "media_prev"},
    {Media(0x00B5), "media_next"},
    {Media(0x00EA), "media_vol_sub"},
    {Media(0x00E9), "media_vol_add"},
    {Media(0x00E2), "media_mute"},
    {Media(0x0223), "web_text"},
    {Media(0x0227), "web_refresh"},
    {Media(0x0226), "wed_stop"},
    {Media(0x0224), "wed_back"},
    {Media(0x0225), "wed_forward"},
    {Media(0x022A), "wed_favorite"},
    {Media(0x0221), "web_search"},
    {Media(0x0194), "media_mypc"},
    {Media(0x0192), "media_calc"},
    {Media(0x018A), "media_mail"},
}};

constexpr std::array<NamedCode, 3> kSystemRows{{
    {{kTypeSystem, 0x01, 0}, "system_power"},
    {{kTypeSystem, 0x02, 0}, "system_sleep"},
    {{kTypeSystem, 0x04, 0}, "system_wake_up"},
}};

// Right Ctrl with a letter or sign.
constexpr std::array<NamedCode, 11> kCombinations{{
    {{kTypeKey, kRightCtrl, 0x12}, "custem_open"},
    {{kTypeKey, kRightCtrl, 0x11}, "custem_new"},
    {{kTypeKey, kRightCtrl, 0x1D}, "custem_undo"},
    {{kTypeKey, kRightCtrl, 0x16}, "custem_save"},
    {{kTypeKey, kRightCtrl, 0x06}, "custem_copy"},
    {{kTypeKey, kRightCtrl, 0x1B}, "custem_cut"},
    {{kTypeKey, kRightCtrl, 0x19}, "custem_paste"},
    {{kTypeKey, kRightCtrl, 0x09}, "custem_find"},
    {{kTypeKey, kRightCtrl, 0x04}, "custem_select_all"},
    {{kTypeKey, kRightCtrl, 0x2D}, "custem_narrow"},
    {{kTypeKey, kRightCtrl, 0x2E}, "custem_magnify"},
}};

// The numbered shortcuts of type 0x22, by value2.
constexpr std::array<std::string_view, 9> kShortcuts{
    "custem_open", "custem_new",   "custem_undo", "custem_save",      "custem_copy",
    "custem_cut",  "custem_paste", "custem_find", "custem_select_all"};

constexpr std::array<KeyAssignmentCode, kVirtualKeyCount> kVirtualKeys{{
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
    Key(0x48),  // 13-15
    Key(0x35),  // 16 `
    Key(0x1E),
    Key(0x1F),
    Key(0x20),
    Key(0x21),
    Key(0x22),  // 17-21 1-5
    Key(0x23),
    Key(0x24),
    Key(0x25),
    Key(0x26),
    Key(0x27),  // 22-26 6-0
    Key(0x2D),
    Key(0x2E),
    Key(0x2A),  // 27-29
    Key(0x49),
    Key(0x4A),
    Key(0x4B),  // 30-32
    Key(0x53),
    Key(0x54),
    Key(0x55),
    Key(0x56),  // 33-36
    Key(0x2B),  // 37 Tab
    Key(0x14),
    Key(0x1A),
    Key(0x08),
    Key(0x15),
    Key(0x17),  // 38-42 Q-T
    Key(0x1C),
    Key(0x18),
    Key(0x0C),
    Key(0x12),
    Key(0x13),  // 43-47 Y-P
    Key(0x2F),
    Key(0x30),
    Key(0x31),  // 48-50
    Key(0x4C),
    Key(0x4D),
    Key(0x4E),  // 51-53
    Key(0x5F),
    Key(0x60),
    Key(0x61),  // 54-56 keypad 7-9
    Key(0x39),  // 57 Caps
    Key(0x04),
    Key(0x16),
    Key(0x07),
    Key(0x09),
    Key(0x0A),  // 58-62 A-G
    Key(0x0B),
    Key(0x0D),
    Key(0x0E),
    Key(0x0F),  // 63-66 H-L
    Key(0x33),
    Key(0x34),
    Key(0x28),  // 67-69
    Key(0x5C),
    Key(0x5D),
    Key(0x5E),
    Key(0x57),  // 70-73 keypad 4-6 +
    Mod(0x02),  // 74 left Shift
    Key(0x1D),
    Key(0x1B),
    Key(0x06),
    Key(0x19),
    Key(0x05),  // 75-79 Z-B
    Key(0x11),
    Key(0x10),  // 80-81 N M
    Key(0x36),
    Key(0x37),
    Key(0x38),  // 82-84
    Mod(0x20),  // 85 right Shift
    Key(0x52),  // 86 Up
    Key(0x59),
    Key(0x5A),
    Key(0x5B),
    Key(0x58),  // 87-90 keypad 1-3 Enter
    Mod(0x01),
    Mod(0x08),
    Mod(0x04),                   // 91-93
    Key(0x2C),                   // 94 Space
    Mod(0x40),                   // 95 right Alt
    {kTypeSpecial, 0x01, 0x00},  // 96 Fn
    Key(0x65),                   // 97 Application
    Mod(0x10),                   // 98 right Ctrl
    Key(0x50),
    Key(0x51),
    Key(0x4F),  // 99-101
    Key(0x62),
    Key(0x63),  // 102-103
    kNone,      // 104
    Mod(0x80),  // 105 right Win
    {kTypeMacroKey, 0xA2, 1},
    {kTypeMacroKey, 0xA2, 2},
    {kTypeMacroKey, 0xA2, 3},
    {kTypeMacroKey, 0xA2, 4},
    {kTypeMacroKey, 0xA2, 5},  // 106-110 M1-M5
    Key(0x87),
    Key(0x89),
    Key(0x64),
    Key(0x85),  // 111-114
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,  // 115-120
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,  // 121-125
}};

bool SameValues(KeyAssignmentCode a, KeyAssignmentCode b) {
    return a.value1 == b.value1 && a.value2 == b.value2;
}

std::string NameOfRow(std::span<const NamedCode> table, KeyAssignmentCode code,
                      const NameSources& sources) {
    const std::optional<int> row = RowOf(table, code);
    return row ? sources.translate(table[static_cast<std::size_t>(*row)].textKey) : std::string();
}

// A key code that no row names: its modifiers, one per bit, then its key.
std::string JoinedKeyName(KeyAssignmentCode code, const NameSources& sources) {
    std::string name;
    auto append = [&](std::string_view key) {
        if (!name.empty()) name += "+";
        name += sources.translate(key);
    };
    for (const NamedCode& row : sources.keyNames)
        if (row.code.type == kTypeKey && row.code.value2 == 0 && row.code.value1 != 0 &&
            (row.code.value1 & (row.code.value1 - 1)) == 0 && (code.value1 & row.code.value1))
            append(row.textKey);
    if (code.value2 != 0)
        for (const NamedCode& row : sources.keyNames)
            if (row.code.type == kTypeKey && row.code.value1 == 0 &&
                row.code.value2 == code.value2) {
                append(row.textKey);
                break;
            }
    return name;
}

}  // namespace

std::span<const NamedCode> MouseButtons() {
    return kMouseButtons;
}
std::span<const NamedCode> DpiFunctions() {
    return kDpiRows;
}
std::span<const NamedCode> MediaFunctions() {
    return kMediaRows;
}
std::span<const NamedCode> SystemFunctions() {
    return kSystemRows;
}
std::span<const NamedCode> Combinations() {
    return kCombinations;
}
std::span<const KeyAssignmentCode> VirtualKeyboard() {
    return kVirtualKeys;
}

std::optional<int> RowOf(std::span<const NamedCode> table, KeyAssignmentCode code) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (SameValues(table[i].code, code)) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> VirtualKeyOf(KeyAssignmentCode code) {
    for (std::size_t i = 0; i < kVirtualKeys.size(); ++i)
        if (SameValues(kVirtualKeys[i], code)) return static_cast<int>(i);
    return std::nullopt;
}

KeyAssignmentCode EncodeSwing(const WheelSetting& s) {
    const auto value1 = static_cast<std::uint8_t>((s.delay & 0x0F) << 4 | (s.speed & 0x0F));
    auto value2 = static_cast<std::uint8_t>(s.count & 0x7F);
    if (s.direction == 1) value2 = static_cast<std::uint8_t>(value2 + 0x80);
    return {kTypeSwing, value1, value2};
}

KeyAssignmentCode EncodeWheel(const WheelSetting& s) {
    const auto value1 = static_cast<std::uint8_t>((s.delay & 0x0F) << 4 | (s.speed & 0x0F));
    const int count = s.count & 0x7F;
    const auto value2 =
        static_cast<std::uint8_t>(s.direction == 1 ? ((128 - count) | 0x80) & 0xFF : count);
    return {kTypeWheel, value1, value2};
}

WheelSetting DecodeSwing(KeyAssignmentCode code) {
    return {code.value2 >> 7, code.value2 & 0x7F, code.value1 >> 4, code.value1 & 0x0F};
}

WheelSetting DecodeWheel(KeyAssignmentCode code) {
    WheelSetting s{0, code.value2, code.value1 >> 4, code.value1 & 0x0F};
    if (code.value2 & 0x80) {
        s.direction = 1;
        s.count = 128 - (code.value2 & 0x7F);
    }
    return s;
}

std::string DisplayName(KeyAssignmentCode code, bool fnLayer, const NameSources& sources) {
    switch (code.type) {
        case kTypeNothing:
        case kTypeKey: {
            for (const NamedCode& row : sources.keyNames)
                if (SameValues(row.code, code)) return sources.translate(row.textKey);
            if (code.value1 == 0 && code.value2 == 0)
                return sources.translate(fnLayer ? "close_text" : "com_key_nothing");
            return JoinedKeyName(code, sources);
        }
        case kTypeMouse:
            return NameOfRow(kMouseButtons, code, sources);
        case kTypeSwing:
            return sources.translate(code.value2 & 0x80 ? "mouse_key_right_Swing"
                                                        : "mouse_key_left_Swing");
        case kTypeWheel:
            return sources.translate(code.value2 & 0x80 ? "mouse_key_down_Swing"
                                                        : "mouse_key_up_Swing");
        case kTypeDpi:
            return NameOfRow(kDpiRows, code, sources);
        case kTypeFire:
            return sources.translate("mouse_key_fire_key");
        case kTypeDpiShift:
            return sources.translate("mouse_key_DPI_shift");
        case kTypeShortcut:
            return code.value2 < kShortcuts.size() ? sources.translate(kShortcuts[code.value2])
                                                   : std::string();
        case kTypeShowWindow:
            return sources.translate("show_window");
        case kTypeMedia:
            return NameOfRow(kMediaRows, code, sources);
        case kTypeSystem:
            return NameOfRow(kSystemRows, code, sources);
        case kTypeMacro:
        case kTypeMacroRepeat:
            return code.value1 < sources.macroNames.size() ? sources.macroNames[code.value1]
                                                           : std::string();
        case kTypeSpecial:
        case kTypeMacroKey:
            if (code == KeyAssignmentCode{kTypeSpecial, 0x00, 0x00})
                return sources.translate("com_key_nothing");
            if (code == KeyAssignmentCode{kTypeSpecial, 0x01, 0x00})
                return sources.translate("keyboard_key_FN");
            if (code == KeyAssignmentCode{kTypeSpecial, 0x02, 0x00})
                return sources.translate("mouse_key_smart_key");
            for (const NamedCode& row : sources.keyNames)
                if (row.code == code) return sources.translate(row.textKey);
            return {};
        case 0x15:
        case 0x21:
        case 0x50:
        case 0x60:
        case kTypeComboGroup:
        case 0xC0:
            return {};
        default:
            return "关闭";
    }
}

}  // namespace korvan::panels::keycodes
