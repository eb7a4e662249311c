// The mouse's records byte for byte: the DPI scale both ways, the settings block built and read
// back, the button map and the key map with its macros renumbered.
#include <gtest/gtest.h>

#include "devices/mouse/MouseBlocks.h"
#include "devices/mouse/SystemSettings.h"

namespace korvan::devices::mouse {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Code = storage::KeyAssignmentCode;

MouseInfo CoarseSensor() {
    return {11, 1024, kCoarseSensor, 100, 153, 100};
}

TEST(MouseDpi, PositionsAndValuesAcrossTheSensorsRange) {
    struct Case {
        MouseInfo info;
        int position;
        int dpi;
    };
    const MouseInfo fine{11, 1024, 0x3389, 50, 200, 50};
    const Case cases[] = {
        {CoarseSensor(), 0, 100},
        {CoarseSensor(), 1, 200},
        {CoarseSensor(), 47, 4800},
        {CoarseSensor(), 48, 4900},
        {CoarseSensor(), 49, 5100},
        {CoarseSensor(), 50, 5300},
        {CoarseSensor(), 153, 25900},
        {fine, 0, 50},
        {fine, 49, 2500},
        {fine, 200, 10050},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DpiOfPosition(c.info, c.position), c.dpi) << c.position;
        EXPECT_EQ(PositionOfDpi(c.info, c.dpi), c.position) << c.dpi;
    }
}

TEST(MouseDpi, EveryPositionComesBackFromTheDpiItShows) {
    for (const MouseInfo info : {CoarseSensor(), MouseInfo{11, 0, 0x3389, 50, 200, 50},
                                 MouseInfo{11, 0, kCoarseSensor, 50, 120, 200}})
        for (int p = 0; p <= info.highestPosition; ++p)
            ASSERT_EQ(PositionOfDpi(info, DpiOfPosition(info, p)), p) << info.dpiStep << " " << p;
}

TEST(MouseDpi, TypedValuesBetweenPositionsAndBelowTheMinimum) {
    EXPECT_EQ(PositionOfDpi(CoarseSensor(), 0), 0);
    EXPECT_EQ(PositionOfDpi(CoarseSensor(), 99), 0);
    EXPECT_EQ(PositionOfDpi(CoarseSensor(), 450), 3);
    EXPECT_EQ(PositionOfDpi(CoarseSensor(), 5000), 48);  // between 4900 and 5100
    EXPECT_EQ(PositionOfDpi(MouseInfo{}, 800), 0);       // a mouse never read
}

TEST(MouseInfoRecord, FieldsOfTheDeviceInformation) {
    DeviceInfo raw{};
    raw[5] = 11;
    raw[6] = 8;
    raw[9] = 0x25;
    raw[10] = 0x33;
    raw[11] = 100;
    raw[12] = 153;
    raw[14] = 100;
    const MouseInfo info = MouseInfo::From(raw);
    EXPECT_EQ(info.buttonCount, 11);
    EXPECT_EQ(info.macroCapacity, 1024);
    EXPECT_EQ(info.sensor, kCoarseSensor);
    EXPECT_EQ(info.highestPosition, 153);
    EXPECT_EQ(info.minDpi, 100);
}

std::vector<storage::LightMode> Modes() {
    std::vector<storage::LightMode> modes;
    for (int i = 0; i < 12; ++i) modes.push_back({"m", true, 0x20 + i});
    return modes;
}

BlockInputs Inputs() {
    BlockInputs in;
    in.screenWidth = 2560;
    in.screenHeight = 1440;
    in.light.selectItem = 2;
    in.light.light = 3;
    in.light.speed = 1;
    in.light.fx = 1;
    in.light.multiColor = 1;
    in.light.red = 0x11;
    in.light.green = 0x22;
    in.light.blue = 0x33;
    in.modeValue = ModeValueOf(Modes(), in.light.selectItem);
    in.pollingRate = 4;
    in.activeStage = 2;
    in.stages = {{1, 0, 3, 3, 255, 0, 0}, {0, 1, 0x0102, 7, 1, 2, 3}};
    in.corrections = {{3, 2, 0, "Light"}, {6, 4, 1, "Strong"}, {9, 9, 1, "Later"}};
    return in;
}

TEST(MouseConfigBlock, EveryByteFromTheProfile) {
    const ConfigBlock block = BuildConfigBlock(Inputs());
    Bytes expected(kConfigBlockSize, 0);
    const Bytes head{0, 0x22, 3, 3, 1, 1, 0x11, 0x22, 0x33, 0, 0, 4, 2, 0};
    std::copy(head.begin(), head.end(), expected.begin());
    const Bytes stages{1, 0, 3, 0, 3, 0, 255, 0, 0, 0, 1, 0x02, 0x01, 7, 0, 1, 2, 3};
    std::copy(stages.begin(), stages.end(), expected.begin() + 14);  // stages 2-4 stay zero
    expected[59] = 1;
    expected[60] = 0x00;
    expected[61] = 0x0A;
    expected[62] = 0xA0;
    expected[63] = 0x05;
    expected[64] = 4;  // the first selected correction
    expected[65] = 6;
    EXPECT_EQ(Bytes(block.begin(), block.end()), expected);
}

TEST(MouseConfigBlock, ModesBeyondTheMousesOwnAndNoCorrectionSelected) {
    EXPECT_EQ(ModeValueOf(Modes(), 11), 0x2B);
    EXPECT_EQ(ModeValueOf(Modes(), 12), 0x20);
    EXPECT_EQ(ModeValueOf(Modes(), 40), 0x20);
    EXPECT_EQ(ModeValueOf({{"m", true, 5}}, 3), 5);  // beyond a short list
    BlockInputs in = Inputs();
    in.corrections[1].select = 0;
    in.corrections[2].select = 0;
    const ConfigBlock block = BuildConfigBlock(in);
    EXPECT_EQ(block[64], 0);
    EXPECT_EQ(block[65], 0);
}

TEST(MouseConfigBlock, ReadBackDecodesTheLightAndKeepsTheDirection) {
    ConfigBlock raw = BuildConfigBlock(Inputs());
    raw[9] = 0x77;
    storage::LightRecord base;
    base.fx = 0;
    base.voiceSensitivity = 20;
    const ReadBlock read = ParseConfigBlock(raw, 3, Modes(), base);
    EXPECT_EQ(read.bytes[0], 3);
    EXPECT_EQ(read.bytes[1], 2);  // the list position of 0x22
    EXPECT_EQ(read.bytes[9], 0);
    EXPECT_EQ(read.activeStage, 2);
    EXPECT_EQ(read.light.selectItem, 2);
    EXPECT_EQ(read.light.light, 3);
    EXPECT_EQ(read.light.speed, 1);
    EXPECT_EQ(read.light.fx, 0);  // the profile's
    EXPECT_EQ(read.light.voiceSensitivity, 20);
    EXPECT_EQ(read.light.multiColor, 1);
    EXPECT_EQ(read.light.blue, 0x33);
    raw[1] = 0x99;  // no such mode: the copy keeps the code, the light its mode
    EXPECT_EQ(ParseConfigBlock(raw, 0, Modes(), base).bytes[1], 0x99);
    EXPECT_EQ(ParseConfigBlock(raw, 0, Modes(), base).light.selectItem, base.selectItem);
}

// A field the mouse reports outside its range is never shown, kept in the profile or written
// back as a number it is not (the speed used to wrap: 4 - 255 is speed 5).
TEST(MouseConfigBlock, ReadFieldsOutsideTheirRangeAreHeldToIt) {
    storage::LightRecord base;
    base.selectItem = 7;
    struct Case {
        const char* field;
        std::size_t at;
        std::uint8_t raw;
        int parsed;
        int ReadBlock::*number = nullptr;
        std::uint8_t storage::LightRecord::*light = nullptr;
    } cases[] = {
        {"mode code of mode 11", 1, 0x2B, 11, nullptr, &storage::LightRecord::selectItem},
        {"mode code the list lacks", 1, 0xFF, 7, nullptr, &storage::LightRecord::selectItem},
        {"brightness", 2, 255, 4, nullptr, &storage::LightRecord::light},
        {"brightness 2", 2, 2, 2, nullptr, &storage::LightRecord::light},
        {"speed byte", 3, 255, 0, nullptr, &storage::LightRecord::speed},
        {"speed byte 5", 3, 5, 0, nullptr, &storage::LightRecord::speed},
        {"speed byte 1", 3, 1, 3, nullptr, &storage::LightRecord::speed},
        {"colour cycling", 5, 255, 1, nullptr, &storage::LightRecord::multiColor},
        {"active stage", 12, 255, -1, &ReadBlock::activeStage},
        {"active stage 4", 12, 4, 4, &ReadBlock::activeStage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ConfigBlock raw{};
        raw[c.at] = c.raw;
        const ReadBlock read = ParseConfigBlock(raw, 0, Modes(), base);
        EXPECT_EQ(c.number ? read.*c.number : read.light.*c.light, c.parsed);
    }
}

// Physical order as a mouse may have it: back and forward swapped, one unknown button.
Bytes PhysicalMap() {
    Bytes map(kKeyMapSize, 0);
    const Code order[] = {{0x10, 1, 0},    {0x10, 2, 0},    {0x10, 4, 0},   {0x10, 8, 0},
                          {0x10, 0x10, 0}, {0x13, 1, 0},    {0x13, 2, 0},   {0x13, 3, 0},
                          {0xA0, 0x1B, 0}, {0x14, 0x78, 2}, {0x10, 0x10, 0}};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        map[i * 3] = order[i].type;
        map[i * 3 + 1] = order[i].value1;
        map[i * 3 + 2] = order[i].value2;
    }
    return map;
}

std::vector<storage::KeyRecord> DefaultKeys() {
    std::vector<storage::KeyRecord> keys;
    for (const Button& b : Buttons()) {
        storage::KeyRecord r;
        r.baseEntry.code = b.identity;
        r.defaultEntry.code = b.identity;
        keys.push_back(r);
    }
    return keys;
}

TEST(MouseButtonMap, FirstMatchingPositionOrNone) {
    const ButtonMap map = BuildButtonMap(PhysicalMap(), 11);
    const ButtonMap expected{0, 1, 2, 4, 3, 5, 6, 7, 8, kNoPosition, 9};
    EXPECT_EQ(map, expected);
    // Positions beyond the button count are not searched.
    EXPECT_EQ(BuildButtonMap(PhysicalMap(), 4)[3], kNoPosition);
}

TEST(MouseKeyMap, MacrosRenumberedInFirstUseAndDeletedOnesSentAsDefault) {
    std::vector<storage::KeyRecord> keys = DefaultKeys();
    keys[1].baseEntry.code = {0x70, 5, 1};  // library macro 5
    keys[2].baseEntry.code = {0x71, 2, 3};  // library macro 2
    keys[4].baseEntry.code = {0x70, 5, 0};  // 5 again
    keys[5].baseEntry.code = {0x70, 9, 1};  // deleted from the library
    keys[9].baseEntry.code = {0x70, 3, 1};  // no physical position: not sent, not counted
    keys[0].baseEntry.code = {0x20, 0, 4};  // a keyboard key
    const ButtonMap map = BuildButtonMap(PhysicalMap(), 11);
    const KeyMapImage image = BuildKeyMap(PhysicalMap(), 11, map, keys, 6);
    EXPECT_EQ(image.macros, (std::vector<int>{5, 2}));
    EXPECT_EQ(UsedMacros(map, keys, 6), image.macros);
    Bytes expected = PhysicalMap();
    expected.resize(33);
    const auto put = [&](int position, Bytes code) {
        std::copy(code.begin(), code.end(), expected.begin() + position * 3);
    };
    put(0, {0x20, 0, 4});
    put(1, {0x70, 0, 1});
    put(2, {0x71, 1, 3});
    put(3, {0x70, 0, 0});  // back sits at position 3
    put(5, {0x13, 1, 0});  // the default of the deleted macro's button
    EXPECT_EQ(image.bytes, expected);
}

TEST(MouseKeyMap, PruningGivesDeletedMacrosTheirDefaults) {
    std::vector<storage::KeyRecord> keys = DefaultKeys();
    keys[3].baseEntry.code = {0x70, 1, 0};
    EXPECT_FALSE(PruneMacros(keys, 2));
    EXPECT_TRUE(PruneMacros(keys, 1));
    EXPECT_EQ(keys[3].baseEntry.code, keys[3].defaultEntry.code);
}

TEST(MouseButtonList, AssignmentNames) {
    const std::vector<std::string> macros{"Reload", "Burst"};
    struct Case {
        Code code;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {{0, 0, 0}, "com_key_nothing"},
        {{0x10, 2, 0}, "mouse_key_right"},
        {{0x16, 0x20, 0x03}, "mouse_key_DPI_shift"},
        {{0x14, 0x78, 2}, "mouse_key_fire_key"},
        {{0x70, 1, 0}, "Burst"},
        {{0x70, 7, 0}, std::nullopt},
        {{0x21, 1, 1}, std::nullopt},
        {{0xB0, 1, 1}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AssignmentName(c.code, macros), c.name) << c.code.type;
}

TEST(SystemSettingsLinks, TheFirstInstalledDesktopProgramOpensThePage) {
    std::vector<std::string> started;
    const auto only = [](std::string present) {
        return [present](const std::string& name) -> std::optional<std::filesystem::path> {
            if (name == present) return "/usr/bin/" + name;
            return std::nullopt;
        };
    };
    const auto start = [&](const std::filesystem::path& program,
                           const std::vector<std::string>& args) {
        started.push_back(program.string() + (args.empty() ? "" : " " + args[0]));
        return true;
    };
    DesktopSettings kde(only("systemsettings"), start);
    EXPECT_TRUE(kde.Open(SystemPage::Mouse));
    EXPECT_TRUE(kde.Open(SystemPage::Keyboard));
    DesktopSettings xfce(only("xfce4-mouse-settings"), start);
    EXPECT_TRUE(xfce.Open(SystemPage::Mouse));
    EXPECT_FALSE(xfce.Available(SystemPage::Keyboard));
    EXPECT_FALSE(xfce.Open(SystemPage::Keyboard));
    EXPECT_EQ(started, (std::vector<std::string>{"/usr/bin/systemsettings kcm_mouse",
                                                 "/usr/bin/systemsettings kcm_keyboard",
                                                 "/usr/bin/xfce4-mouse-settings"}));
}

}  // namespace
}  // namespace korvan::devices::mouse
