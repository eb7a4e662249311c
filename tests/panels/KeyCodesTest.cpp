// The key assignment code tables: every row encodes to a code that decodes to the same row, the
// wheel fields survive the trip, and codes get the names the device picture shows.
#include <gtest/gtest.h>

#include <set>

#include "panels/KeyCodes.h"

namespace korvan::panels::keycodes {
namespace {

using Code = KeyAssignmentCode;

TEST(KeyCodesTest, EveryTableRowDecodesToItsOwnRow) {
    const struct {
        const char* name;
        std::span<const NamedCode> table;
        std::uint8_t type;
        std::size_t rows;
    } tables[] = {
        {"mouse", MouseButtons(), kTypeMouse, 5},
        {"dpi", DpiFunctions(), kTypeDpi, 3},
        {"media", MediaFunctions(), kTypeMedia, 18},
        {"system", SystemFunctions(), kTypeSystem, 3},
        {"combination", Combinations(), kTypeKey, 11},
    };
    for (const auto& t : tables) {
        ASSERT_EQ(t.table.size(), t.rows) << t.name;
        for (std::size_t i = 0; i < t.table.size(); ++i) {
            EXPECT_EQ(t.table[i].code.type, t.type) << t.name << " " << i;
            EXPECT_EQ(RowOf(t.table, t.table[i].code), static_cast<int>(i)) << t.name << " " << i;
        }
    }
    // Keys the virtual keyboard names once come back to their own option.
    const auto keys = VirtualKeyboard();
    ASSERT_EQ(keys.size(), 126u);
    for (int n = 0; n <= 114; ++n) {
        if (n == 104 || keys[static_cast<std::size_t>(n)].type != kTypeKey) continue;
        EXPECT_EQ(VirtualKeyOf(keys[static_cast<std::size_t>(n)]), n) << n;
    }
    for (int n = 115; n < 126; ++n)
        EXPECT_EQ(keys[static_cast<std::size_t>(n)], (Code{0x20, 0, 0}));
}

TEST(KeyCodesTest, TableCodesAsTheKeyboardKnowsThem) {
    const struct {
        Code got;
        Code want;
    } cases[] = {
        {MouseButtons()[1].code, {0x10, 0x04, 0}},
        {MouseButtons()[3].code, {0x10, 0x10, 0}},
        {DpiFunctions()[2].code, {0x13, 0x03, 0}},
        {MediaFunctions()[0].code, {0x30, 0x83, 0x01}},
        {MediaFunctions()[7].code, {0x30, 0xE2, 0}},
        {SystemFunctions()[2].code, {0x40, 0x04, 0}},
        {Combinations()[4].code, {0x20, 0x10, 0x06}},
        {Combinations()[10].code, {0x20, 0x10, 0x2E}},
        {VirtualKeyboard()[0], {0x20, 0, 0x29}},
        {VirtualKeyboard()[74], {0x20, 0x02, 0}},
        {VirtualKeyboard()[96], {0xA0, 0x01, 0}},
        {VirtualKeyboard()[110], {0xD0, 0xA2, 0x05}},
        {VirtualKeyboard()[58], {0x20, 0, 0x04}},
        {VirtualKeyboard()[113], {0x20, 0, 0x64}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(KeyCodesTest, WheelFieldsTravelThroughTheirBytes) {
    const struct {
        bool swing;
        WheelSetting in;
        Code code;
        WheelSetting back;
    } cases[] = {
        {false, {1, 3, 2, 5}, {0x12, 0x25, 0xFD}, {1, 3, 2, 5}},
        {false, {0, 3, 2, 5}, {0x12, 0x25, 0x03}, {0, 3, 2, 5}},
        {true, {1, 3, 2, 5}, {0x11, 0x25, 0x83}, {1, 3, 2, 5}},
        {true, {0, 127, 15, 15}, {0x11, 0xFF, 0x7F}, {0, 127, 15, 15}},
        // Only the low bits are kept.
        {false, {0, 130, 17, 18}, {0x12, 0x12, 0x02}, {0, 2, 1, 2}},
        {true, {1, 0, 0, 0}, {0x11, 0x00, 0x80}, {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Code code = c.swing ? EncodeSwing(c.in) : EncodeWheel(c.in);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(c.swing ? DecodeSwing(code) : DecodeWheel(code), c.back);
    }
}

TEST(KeyCodesTest, DisplayNamesOfEveryKindOfCode) {
    const NamedCode keys[] = {{{0x20, 0x01, 0}, "LCtrl"}, {{0x20, 0x02, 0}, "LShift"},
                              {{0x20, 0x10, 0}, "RCtrl"}, {{0x20, 0, 0x04}, "A"},
                              {{0x20, 0, 0x06}, "C"},     {{0xD0, 0xA2, 0x01}, "M1"}};
    const std::string macros[] = {"first", "second"};
    const NameSources sources{keys, macros,
                              [](std::string_view k) { return "[" + std::string(k) + "]"; }};
    const struct {
        Code code;
        bool fn;
        std::string name;
    } cases[] = {
        {{0x20, 0, 0x04}, false, "[A]"},
        {{0x20, 0x01, 0x06}, false, "[LCtrl]+[C]"},
        // Two modifiers read as both, not as every modifier.
        {{0x20, 0x03, 0x00}, false, "[LCtrl]+[LShift]"},
        {{0x20, 0, 0}, false, "[com_key_nothing]"},
        {{0x00, 0, 0}, true, "[close_text]"},
        {{0x10, 0x02, 0}, false, "[mouse_key_right]"},
        {{0x11, 0x25, 0x83}, false, "[mouse_key_right_Swing]"},
        {{0x12, 0x25, 0x03}, false, "[mouse_key_up_Swing]"},
        {{0x13, 0x01, 0}, false, "[mouse_key_DPI_add]"},
        {{0x14, 50, 2}, false, "[mouse_key_fire_key]"},
        {{0x16, 1, 0}, false, "[mouse_key_DPI_shift]"},
        {{0x22, 0, 4}, false, "[custem_copy]"},
        {{0x22, 0, 9}, false, ""},
        {{0x23, 0, 0}, false, "[show_window]"},
        {{0x30, 0xE9, 0}, false, "[media_vol_add]"},
        {{0x40, 0x02, 0}, false, "[system_sleep]"},
        {{0x70, 1, 0}, false, "second"},
        {{0x71, 2, 5}, false, ""},
        {{0xA0, 0x00, 0}, false, "[com_key_nothing]"},
        {{0xA0, 0x01, 0}, false, "[keyboard_key_FN]"},
        {{0xA0, 0x02, 0}, false, "[mouse_key_smart_key]"},
        {{0xD0, 0xA2, 0x01}, false, "[M1]"},
        {{0xB0, 1, 2}, false, ""},
        {{0x99, 0, 0}, false, "关闭"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayName(c.code, c.fn, sources), c.name)
            << std::hex << int(c.code.type) << " " << int(c.code.value1) << " "
            << int(c.code.value2);
}

}  // namespace
}  // namespace korvan::panels::keycodes
