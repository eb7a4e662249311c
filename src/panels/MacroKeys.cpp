#include "panels/MacroKeys.h"

#include <algorithm>
#include <array>

namespace korvan::panels {
namespace {

constexpr MacroKey Mod(std::uint8_t bit, std::string_view text, std::uint16_t scan, bool ext) {
    return {bit, 0, text, {scan, ext}};
}
constexpr MacroKey Key(std::uint8_t usage, std::string_view text, std::uint16_t scan,
                       bool ext = false) {
    return {0, usage, text, {scan, ext}};
}

// In the order of the key name table's keyboard rows.
constexpr std::array<MacroKey, kMacroKeyCount> kKeys{{
    Mod(0x01, "keyboard_key_LCtrl", 0x1D, false),
    Mod(0x02, "keyboard_key_LShift", 0x2A, false),
    Mod(0x04, "keyboard_key_LAlt", 0x38, false),
    Mod(0x08, "keyboard_key_LWin", 0x5B, true),
    Mod(0x10, "keyboard_key_RCtrl", 0x1D, true),
    Mod(0x20, "keyboard_key_RShift", 0x36, false),
    Mod(0x40, "keyboard_key_RAlt", 0x38, true),
    Mod(0x80, "keyboard_key_RWin", 0x5C, true),
    Key(0x04, "keyboard_key_A", 0x1E),
    Key(0x05, "keyboard_key_B", 0x30),
    Key(0x06, "keyboard_key_C", 0x2E),
    Key(0x07, "keyboard_key_D", 0x20),
    Key(0x08, "keyboard_key_E", 0x12),
    Key(0x09, "keyboard_key_F", 0x21),
    Key(0x0A, "keyboard_key_G", 0x22),
    Key(0x0B, "keyboard_key_H", 0x23),
    Key(0x0C, "keyboard_key_I", 0x17),
    Key(0x0D, "keyboard_key_J", 0x24),
    Key(0x0E, "keyboard_key_K", 0x25),
    Key(0x0F, "keyboard_key_L", 0x26),
    Key(0x10, "keyboard_key_M", 0x32),
    Key(0x11, "keyboard_key_N", 0x31),
    Key(0x12, "keyboard_key_O", 0x18),
    Key(0x13, "keyboard_key_P", 0x19),
    Key(0x14, "keyboard_key_Q", 0x10),
    Key(0x15, "keyboard_key_R", 0x13),
    Key(0x16, "keyboard_key_S", 0x1F),
    Key(0x17, "keyboard_key_T", 0x14),
    Key(0x18, "keyboard_key_U", 0x16),
    Key(0x19, "keyboard_key_V", 0x2F),
    Key(0x1A, "keyboard_key_W", 0x11),
    Key(0x1B, "keyboard_key_X", 0x2D),
    Key(0x1C, "keyboard_key_Y", 0x15),
    Key(0x1D, "keyboard_key_Z", 0x2C),
    Key(0x1E, "keyboard_key_1", 0x02),
    Key(0x1F, "keyboard_key_2", 0x03),
    Key(0x20, "keyboard_key_3", 0x04),
    Key(0x21, "keyboard_key_4", 0x05),
    Key(0x22, "keyboard_key_5", 0x06),
    Key(0x23, "keyboard_key_6", 0x07),
    Key(0x24, "keyboard_key_7", 0x08),
    Key(0x25, "keyboard_key_8", 0x09),
    Key(0x26, "keyboard_key_9", 0x0A),
    Key(0x27, "keyboard_key_0", 0x0B),
    Key(0x28, "keyboard_key_Enter", 0x1C),
    Key(0x29, "keyboard_key_Esc", 0x01),
    Key(0x2A, "keyboard_key_BackSpace", 0x0E),
    Key(0x2B, "keyboard_key_Tab", 0x0F),
    Key(0x2C, "keyboard_key_Space", 0x39),
    Key(0x2D, "keyboard_key_-", 0x0C),
    Key(0x2E, "keyboard_key_=", 0x0D),
    Key(0x2F, "keyboard_key_[", 0x1A),
    Key(0x30, "keyboard_key_]", 0x1B),
    Key(0x31, "keyboard_key_xiegang", 0x2B),
    Key(0x33, "keyboard_key_;", 0x27),
    Key(0x34, "keyboard_key_'", 0x28),
    Key(0x35, "keyboard_key_`", 0x29),
    Key(0x36, "keyboard_key_<", 0x33),
    Key(0x37, "keyboard_key_.", 0x34),
    Key(0x38, "keyboard_key_/", 0x35),
    Key(0x39, "keyboard_key_Caplk", 0x3A),
    Key(0x3A, "keyboard_key_F1", 0x3B),
    Key(0x3B, "keyboard_key_F2", 0x3C),
    Key(0x3C, "keyboard_key_F3", 0x3D),
    Key(0x3D, "keyboard_key_F4", 0x3E),
    Key(0x3E, "keyboard_key_F5", 0x3F),
    Key(0x3F, "keyboard_key_F6", 0x40),
    Key(0x40, "keyboard_key_F7", 0x41),
    Key(0x41, "keyboard_key_F8", 0x42),
    Key(0x42, "keyboard_key_F9", 0x43),
    Key(0x43, "keyboard_key_F10", 0x44),
    Key(0x44, "keyboard_key_F11", 0x57),
    Key(0x45, "keyboard_key_F12", 0x58),
    Key(0x46, "keyboard_key_Print Scr", 0x37, true),
    Key(0x47, "keyboard_key_Scroll Lock", 0x46),
    Key(0x48, "keyboard_key_Pause", 0x45),
    Key(0x49, "keyboard_key_Insert", 0x52, true),
    Key(0x4A, "keyboard_key_Home", 0x47, true),
    Key(0x4B, "keyboard_key_Page Up", 0x49, true),
    Key(0x4C, "keyboard_key_Delete", 0x53, true),
    Key(0x4D, "keyboard_key_End", 0x4F, true),
    Key(0x4E, "keyboard_key_Page Down", 0x51, true),
    Key(0x4F, "keyboard_key_Right", 0x4D, true),
    Key(0x50, "keyboard_key_Left", 0x4B, true),
    Key(0x51, "keyboard_key_Down", 0x50, true),
    Key(0x52, "keyboard_key_Up", 0x48, true),
    Key(0x53, "keyboard_key_Num Lock", 0x45, true),
    Key(0x54, "keyboard_key_Num /", 0x35, true),
    Key(0x55, "keyboard_key_Num *", 0x37),
    Key(0x56, "keyboard_key_Num -", 0x4A),
    Key(0x57, "keyboard_key_Num +", 0x4E),
    Key(0x58, "keyboard_key_Num Enter", 0x1C, true),
    Key(0x59, "keyboard_key_Num 1", 0x4F),
    Key(0x5A, "keyboard_key_Num 2", 0x50),
    Key(0x5B, "keyboard_key_Num 3", 0x51),
    Key(0x5C, "keyboard_key_Num 4", 0x4B),
    Key(0x5D, "keyboard_key_Num 5", 0x4C),
    Key(0x5E, "keyboard_key_Num 6", 0x4D),
    Key(0x5F, "keyboard_key_Num 7", 0x47),
    Key(0x60, "keyboard_key_Num 8", 0x48),
    Key(0x61, "keyboard_key_Num 9", 0x49),
    Key(0x62, "keyboard_key_Num 0", 0x52),
    Key(0x63, "keyboard_key_Decimal", 0x53),
    Key(0x65, "keyboard_key_App", 0x5D, true),
    Key(0x64, "keyboard_key_K45", 0x56),
    Key(0x87, "keyboard_key_K56", 0x73),
    Key(0x89, "keyboard_key_K14", 0x7D),
    Key(0x85, "keyboard_key_K107", 0x7E),
    Key(0x8B, "keyboard_key_K131", 0x7B),
    Key(0x8A, "keyboard_key_K132", 0x79),
    Key(0x88, "keyboard_key_K133", 0x70),
    Key(0x91, "keyboard_key_K150", 0x72),
    Key(0x90, "keyboard_key_K151", 0x71),
    // The ISO key beside Enter sends the backslash key's scan code.
    Key(0x32, "keyboard_key_K42", 0x00),
}};

constexpr std::array<MouseEventRow, kMouseRowCount> kMouse{{
    {1, 0x81, "mouse_key_left"},
    {1, 0x01, "mouse_key_left"},
    {2, 0x81, "mouse_key_right"},
    {2, 0x01, "mouse_key_right"},
    {4, 0x81, "mouse_key_middle"},
    {4, 0x01, "mouse_key_middle"},
    {16, 0x81, "mouse_key_forward"},
    {16, 0x01, "mouse_key_forward"},
    {8, 0x81, "mouse_key_back"},
    {8, 0x01, "mouse_key_back"},
    {0, 0x84, "mouse_move_to_left_text"},
    {0, 0x04, "mouse_move_to_right_text"},
    {0, 0x85, "mouse_move_to_up_text"},
    {0, 0x05, "mouse_move_to_down_text"},
    {0, 0x00, "mouse_cursor_text"},
}};

}  // namespace

std::span<const MacroKey> MacroKeyTable() {
    return kKeys;
}

const MacroKey* MacroKeyOfScan(skin::ScanCode scan) {
    const auto end = kKeys.begin() + kRecordableKeyCount;
    const auto row =
        std::find_if(kKeys.begin(), end, [&](const MacroKey& k) { return k.scan == scan; });
    return row == end ? nullptr : &*row;
}

std::span<const MouseEventRow> MouseEventTable() {
    return kMouse;
}

int MouseRowOf(skin::RawButton button, bool down) {
    const int up = down ? 0 : 1;
    switch (button) {
        case skin::RawButton::Left:
            return 0 + up;
        case skin::RawButton::Right:
            return 2 + up;
        case skin::RawButton::Middle:
            return 4 + up;
        case skin::RawButton::Forward:
            return 6 + up;
        case skin::RawButton::Back:
            return 8 + up;
    }
    return -1;
}

std::string_view EventNameText(int type, int button, bool down) {
    if (type == kKeyType || type == kModifierType) {
        for (const MacroKey& k : kKeys)
            if ((type == kKeyType && k.modifier == 0 && k.usage == button) ||
                (type == kModifierType && k.usage == 0 && k.modifier == button))
                return k.text;
        return {};
    }
    if (type == kMouseButtonType) {
        for (int i = 0; i < 10; ++i)
            if (kMouse[static_cast<std::size_t>(i)].button == button)
                return kMouse[static_cast<std::size_t>(i)].text;
        return {};
    }
    if (type == kMoveXType || type == kMoveYType) {
        const auto typeByte = static_cast<std::uint8_t>(type | (down ? kDownFlag : 0));
        for (int i = 10; i < 14; ++i)
            if (kMouse[static_cast<std::size_t>(i)].typeByte == typeByte)
                return kMouse[static_cast<std::size_t>(i)].text;
    }
    return {};
}

}  // namespace korvan::panels
