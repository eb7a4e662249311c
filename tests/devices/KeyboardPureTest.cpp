// The keyboard's pure pieces: key tables, key positions, the settings block, the key maps, the
// macro image and the per-LED tables, byte for byte.
#include <gtest/gtest.h>

#include <numeric>

#include "devices/keyboard/KeyMapBuilder.h"
#include "devices/keyboard/KeyPositions.h"
#include "devices/keyboard/KeyTables.h"
#include "devices/keyboard/KeyboardConfigBlock.h"
#include "devices/keyboard/KeyboardLightTables.h"
#include "devices/keyboard/MacroImage.h"

namespace korvan::devices::keyboard {
namespace {

using Bytes = std::vector<std::uint8_t>;
using storage::KeyAssignmentCode;
using storage::KeyRecord;

// An identity map holding the standard table's keys 0..count-1 in order, LED = position.
struct Board {
    Bytes identity;
    Bytes leds;
    int count;
    explicit Board(int keys)
        : identity(static_cast<std::size_t>(keys) * 3), leds(keys), count(keys) {
        for (int p = 0; p < keys; ++p) {
            const KeyAssignmentCode c = StandardKeyTable()[static_cast<std::size_t>(p)];
            identity[static_cast<std::size_t>(p) * 3] = c.type;
            identity[static_cast<std::size_t>(p) * 3 + 1] = c.value1;
            identity[static_cast<std::size_t>(p) * 3 + 2] = c.value2;
            leds[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p);
        }
    }
    KeyPositions Positions() const { return BuildKeyPositions(identity, leds, count); }
};

KeyRecord Record(int key, KeyAssignmentCode base, KeyAssignmentCode fn = {}) {
    const KeyAssignmentCode def = StandardKeyTable()[static_cast<std::size_t>(key)];
    const auto index = static_cast<std::uint16_t>(key);
    return {{index, fn}, {index, base}, {index, def}};
}

std::vector<KeyRecord> DefaultKeys() {
    std::vector<KeyRecord> keys;
    for (int k = 0; k < kKeyIndexCount; ++k)
        keys.push_back(Record(k, StandardKeyTable()[static_cast<std::size_t>(k)],
                              StandardKeyTable()[static_cast<std::size_t>(k)]));
    return keys;
}

Bytes At(const Bytes& map, int position) {
    return {map.begin() + position * 3, map.begin() + position * 3 + 3};
}

TEST(KeyTablesTest, RowsNameTheKeysTheKeyboardReports) {
    const auto& table = StandardKeyTable();
    struct Row {
        int key;
        KeyAssignmentCode code;
        std::string_view text;
    };
    for (const Row& row :
         {Row{0, {0x20, 0, 0x29}, "keyboard_key_Esc"}, Row{16, {0xA0, 0x1B, 0}, "keyboard_key_GM"},
          Row{17, {0x30, 0x92, 0x01}, "keyboard_key_Launch App2"},
          Row{55, {0x20, 0, 0x31}, "keyboard_key_xiegang"},
          Row{62, {0x20, 0, 0x32}, "keyboard_key_K42"},
          Row{84, {0x20, 0x02, 0}, "keyboard_key_LShift"},
          Row{110, {0xA0, 0x01, 0}, "keyboard_key_FN"},
          Row{124, {0xD0, 0xA2, 0x05}, "keyboard_key_M5"},
          Row{125, {0x20, 0x80, 0}, "keyboard_key_RWin"}}) {
        EXPECT_EQ(table[static_cast<std::size_t>(row.key)], row.code) << row.key;
        EXPECT_EQ(KeyTextOfIndex(row.key), row.text) << row.key;
    }
    for (int k = 126; k < kKeyIndexCount; ++k)
        EXPECT_EQ(table[static_cast<std::size_t>(k)], (KeyAssignmentCode{0x20, 0, 0}));
    // Every row of the name table is filled, each code once.
    for (std::size_t i = 0; i < KeyNameTable().size(); ++i) {
        EXPECT_FALSE(KeyNameTable()[i].textKey.empty()) << i;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(KeyNameTable()[i].code, KeyNameTable()[j].code) << i << " " << j;
    }
    EXPECT_EQ(KeyNameTable()[113].textKey, "keyboard_key_K42");
    EXPECT_EQ(KeyNameTable()[141].textKey, "keyboard_key_GM");
}

TEST(KeyPositionsTest, KeysThirteenAndFourteenStayAtTheirPositions) {
    Board board(104);
    // The keyboard reports Print Screen and Scroll Lock swapped: the rule keeps 13 and 14.
    std::swap_ranges(board.identity.begin() + 39, board.identity.begin() + 42,
                     board.identity.begin() + 42);
    board.leds[13] = 50;
    const KeyPositions p = board.Positions();
    EXPECT_EQ(p.PositionOf(13), 13);
    EXPECT_EQ(p.PositionOf(14), 14);
    EXPECT_EQ(p.LedOf(13), 50);
    EXPECT_EQ(p.PositionOf(0), 0);
    EXPECT_EQ(p.PositionOf(103), 103);
    EXPECT_EQ(p.PositionOf(110), kNoPosition);  // no Fn among the first 104 rows
    EXPECT_EQ(p.LedOf(110), kNoPosition);
    EXPECT_TRUE(LedCarriesKey(13, 13));
    EXPECT_FALSE(LedCarriesKey(14, 13));
    EXPECT_FALSE(LedCarriesKey(60, 13));
}

TEST(KeyboardConfigBlockTest, BuildsTheBlockFromProfileAndLastRead) {
    ConfigBlock last{};
    std::iota(last.begin(), last.end(), std::uint8_t{100});
    storage::LightRecord light;
    light.selectItem = 3;
    light.light = 4;
    light.speed = 4;
    light.fx = 1;
    light.multiColor = 1;
    light.red = 10;
    light.green = 20;
    light.blue = 30;
    light.zzccLedMode = 2;
    light.customGroup = 3;
    light.voiceLedModeSwitch = 1;
    light.voiceLedMode = 2;
    light.voiceSensitivity = 20;
    const SystemStages system{7, 2, 1, 3, 1, 1};
    const ConfigBlock b = BuildConfigBlock(last, 0, light, 0x05, system);
    const ConfigBlock expected = {0,   0x05, 4,   0,   1,   1,   10,  20,  30,  109, 110, 111, 112,
                                  113, 114,  115, 0,   117, 2,   1,   1,   1,   3,   123, 124, 3,
                                  126, 127,  128, 129, 130, 131, 132, 133, 134, 135, 1,   2,   20};
    EXPECT_EQ(b, expected);
    // Never read: every byte not filled is zero.
    const ConfigBlock fresh = BuildConfigBlock({}, 0, {}, 0, {});
    ConfigBlock zeros{};
    zeros[3] = 4;  // speed level 0 goes out inverted
    EXPECT_EQ(fresh, zeros);
}

TEST(KeyboardConfigBlockTest, ModeBytesBothWays) {
    std::vector<storage::LightMode> modes;
    for (int i = 0; i < 35; ++i) modes.push_back({"m", true, i == 2 ? 40 : i});
    EXPECT_EQ(ModeByteOf(modes, 2), 40);
    EXPECT_EQ(ModeByteOf(modes, 29), kStreamedModeByte);
    EXPECT_EQ(ModeByteOf(modes, 30), kStreamedModeByte);
    EXPECT_EQ(ModeByteOf({}, 7), 7);  // no list: the number itself
    ConfigBlock b{};
    b[1] = 40;
    EXPECT_EQ(ModeOfBlock(modes, b, 9), 2);
    b[1] = kStreamedModeByte;
    EXPECT_EQ(ModeOfBlock(modes, b, 29), 29);  // streamed: the current mode stays
    b[1] = 5;
    b[36] = 1;
    b[37] = 1;
    EXPECT_EQ(ModeOfBlock(modes, b, 0), 22);  // audio switch wins over the mode byte
    b[36] = 0;
    b[3] = 0;
    const ParsedBlock parsed = ParseConfigBlock(b, modes, {}, {});
    EXPECT_EQ(parsed.light.selectItem, 5);
    EXPECT_EQ(parsed.light.speed, 4);  // speed 4 goes out as 0 and comes back as 4
    storage::LightRecord audio;
    audio.selectItem = 23;
    ApplyAudioSwitch(audio);
    EXPECT_EQ(audio.voiceLedModeSwitch, 1);
    EXPECT_EQ(audio.voiceLedMode, 2);
    audio.selectItem = 4;
    ApplyAudioSwitch(audio);
    EXPECT_EQ(audio.voiceLedModeSwitch, 0);
}

// A keyboard reporting bytes outside a field's range (an erased block reads 255 everywhere) must
// not have them shown, stored in the profile or written back with the next block.
TEST(KeyboardConfigBlockTest, ReadFieldsOutsideTheirRangeAreHeldToIt) {
    std::vector<storage::LightMode> modes;
    for (int i = 0; i < 35; ++i) modes.push_back({"m", true, i});
    storage::LightRecord before;
    before.selectItem = 3;
    before.fx = 1;
    before.zzccLedMode = 2;
    before.customGroup = 1;
    before.voiceLedMode = 1;
    using L = storage::LightRecord;
    using S = SystemStages;
    struct Case {
        const char* field;
        std::size_t at;
        std::uint8_t raw;
        int parsed;
        std::uint8_t L::*light = nullptr;
        std::uint16_t S::*system = nullptr;
    } cases[] = {
        {"mode", 1, 200, 3, &L::selectItem},
        {"mode 34", 1, 34, 34, &L::selectItem},
        {"brightness", 2, 255, 4, &L::light},
        {"brightness 3", 2, 3, 3, &L::light},
        {"speed byte", 3, 255, 0, &L::speed},
        {"direction", 4, 255, 1, &L::fx},
        {"direction 0", 4, 0, 0, &L::fx},
        {"multicolour", 5, 255, 1, &L::multiColor},
        {"red", 6, 255, 255, &L::red},
        {"area mode", 18, 255, 2, &L::zzccLedMode},
        {"area mode 3", 18, 3, 3, &L::zzccLedMode},
        {"custom group", 25, 255, 1, &L::customGroup},
        {"custom group 2", 25, 2, 2, &L::customGroup},
        {"audio switch", 36, 255, 1, &L::voiceLedModeSwitch},
        {"audio style", 37, 255, 1, &L::voiceLedMode},
        {"audio style 2", 37, 2, 2, &L::voiceLedMode},
        {"sensitivity", 38, 255, 100, &L::voiceSensitivity},
        {"sensitivity 35", 38, 35, 35, &L::voiceSensitivity},
        {"W flag", 19, 255, 1, nullptr, &S::wFlag},
        {"6-key flag", 20, 255, 1, nullptr, &S::key6Flag},
        {"Win lock", 21, 7, 1, nullptr, &S::winFlag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ConfigBlock b{};
        b[c.at] = c.raw;
        const ParsedBlock parsed = ParseConfigBlock(b, modes, before, {});
        EXPECT_EQ(c.light ? parsed.light.*c.light : parsed.system.*c.system, c.parsed);
    }
    // What the object held out of range itself gives way to 0.
    storage::LightRecord broken = before;
    broken.customGroup = 200;
    ConfigBlock b{};
    b[25] = 255;
    EXPECT_EQ(ParseConfigBlock(b, modes, broken, {}).light.customGroup, 0);
}

TEST(KeyMapBuilderTest, HundredAndFourKeysGiveMapsOfTheirIdentityCodes) {
    const Board board(104);
    const KeyMaps maps = BuildKeyMaps(board.identity, 104, board.Positions(), DefaultKeys(), 0);
    ASSERT_EQ(maps.base.size(), 312u);
    ASSERT_EQ(maps.fn.size(), 312u);
    EXPECT_EQ(maps.base, board.identity);  // base codes equal to the default go as themselves
    EXPECT_EQ(At(maps.fn, 0), (Bytes{0, 0, 0}));  // Fn equal to the default goes as nothing
    EXPECT_EQ(At(maps.fn, 103), (Bytes{0, 0, 0}));
    // A position no key record reaches keeps its own code in both maps.
    const KeyMaps few =
        BuildKeyMaps(board.identity, 104, board.Positions(), std::vector<KeyRecord>{}, 0);
    EXPECT_EQ(few.base, board.identity);
    EXPECT_EQ(few.fn, board.identity);
}

TEST(KeyMapBuilderTest, MacrosAreRenumberedAndStaleOnesRepaired) {
    const Board board(104);
    std::vector<KeyRecord> keys = DefaultKeys();
    keys[1] = Record(1, {0x70, 7, 2});
    keys[2] = Record(2, {0x71, 3, 5});
    keys[3] = Record(3, {0x70, 7, 0});
    keys[4] = Record(4, {0x70, 9, 0}, {0x70, 9, 1});  // the library holds 9 macros: 0-8
    keys[5] = Record(5, {0x20, 0, 0x04}, {0x71, 3, 2});
    const KeyMaps maps = BuildKeyMaps(board.identity, 104, board.Positions(), keys, 9);
    EXPECT_EQ(maps.macros, (std::vector<int>{7, 3}));
    EXPECT_EQ(At(maps.base, 1), (Bytes{0x70, 0, 2}));
    EXPECT_EQ(At(maps.base, 2), (Bytes{0x71, 1, 5}));
    EXPECT_EQ(At(maps.base, 3), (Bytes{0x70, 0, 0}));
    EXPECT_EQ(At(maps.base, 4), At(board.identity, 4));  // back to its default
    EXPECT_EQ(At(maps.fn, 4), (Bytes{0, 0, 0}));
    EXPECT_EQ(At(maps.fn, 5), (Bytes{0x71, 1, 2}));
    EXPECT_EQ(UsedMacros(keys, board.Positions(), 9), maps.macros);
    // The key list itself is not touched.
    EXPECT_EQ(keys[4].baseEntry.code, (KeyAssignmentCode{0x70, 9, 0}));
}

TEST(MacroImageTest, HeaderOffsetsAndOverflow) {
    const MacroEvents three = {{10, 0, 0x84, 4}, {20, 0, 0x04, 4}, {5, 1, 0x81, 1}};
    const Bytes image = BuildMacroImage({three});
    ASSERT_EQ(image.size(), 34u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 6), (Bytes{0xAA, 0x55, 0x22, 0x00, 0x01, 0x00}));
    EXPECT_EQ(image[16], 18);
    EXPECT_EQ(image[18], 3);
    EXPECT_EQ(Bytes(image.begin() + 22, image.begin() + 26), (Bytes{10, 0, 0x84, 4}));
    EXPECT_EQ(Bytes(image.end() - 4, image.end()), (Bytes{5, 1, 0x81, 1}));
    const Bytes two = BuildMacroImage({three, {}});
    EXPECT_EQ(two[16] | two[17] << 8, 20);
    EXPECT_EQ(two[18] | two[19] << 8, 20 + 16);
    EXPECT_EQ(MacroOverflow(600, 512), 23);
    EXPECT_EQ(MacroOverflow(512, 512), 0);
}

TEST(KeyboardLightTablesTest, FramesAndGroupsLeaveLedThirteenToKeyThirteen) {
    Board board(104);
    board.leds[60] = 13;  // a second key on LED 13
    const KeyPositions p = board.Positions();
    std::vector<effects::LedColour> colours(170, {200, 100, 50, 128});
    colours[60] = {255, 255, 255, 255};
    const LedTable frame = BuildStreamFrame(colours, p);
    EXPECT_EQ(frame[0], 100);  // 200 x 128 >> 8
    EXPECT_EQ(frame[1], 50);
    EXPECT_EQ(frame[13 * 3], 100);  // key 13's colour, not key 60's
    EXPECT_EQ(frame[60 * 3], 0);    // key 60 has no LED of its own here
    std::vector<storage::KeyColor> group(170, {10, 20, 30, 128});
    const LedTable plain = BuildGroupTable(group, p, false);
    EXPECT_EQ(plain[5 * 3 + 2], 30);
    const LedTable scaled = BuildGroupTable(group, p, true);
    EXPECT_EQ(scaled[5 * 3 + 2], 15);
    const auto back = ParseGroupTable(plain, p, {});
    EXPECT_EQ(back[5], (storage::KeyColor{10, 20, 30, 255}));
    EXPECT_EQ(back[150], storage::KeyColor{});  // no LED: unchanged
}

}  // namespace
}  // namespace korvan::devices::keyboard
