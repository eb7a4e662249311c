// The mouse pad's lighting block both ways and the headset's LED driver reports, byte for byte.
#include <gtest/gtest.h>

#include "devices/headset/HeadsetLedReport.h"
#include "devices/pad/PadConfigBlock.h"

namespace korvan::devices {
namespace {

using pad::PadConfigBlock;

// Device codes unlike their indices, so that a missing translation shows.
std::vector<storage::LightMode> Modes() {
    std::vector<storage::LightMode> modes;
    for (int i = 0; i < 10; ++i) modes.push_back({"m" + std::to_string(i), true, 0x20 + i});
    return modes;
}

TEST(PadConfigBlockTest, ReadKeepsTwentyOneBytesWithIndexAndSpeedAndWriteSendsThemBack) {
    std::array<std::uint8_t, pad::kPadReadSize> read{};
    for (std::size_t i = 0; i < read.size(); ++i) read[i] = static_cast<std::uint8_t>(100 + i);
    read[0] = 9;  // the block's own first byte: replaced by the profile number
    read[1] = 0x23;
    read[2] = 3;
    read[3] = 1;
    read[5] = 1;
    const PadConfigBlock kept = pad::DecodeReadBlock(read, 2, Modes());
    PadConfigBlock expected{};
    std::copy_n(read.begin(), expected.size(), expected.begin());
    expected[0] = 2;
    expected[1] = 3;
    expected[3] = 3;
    EXPECT_EQ(kept, expected);

    // Unchanged, the write is the block as it was read (bytes 9-20 passed through).
    PadConfigBlock sent{};
    std::copy_n(read.begin(), sent.size(), sent.begin());
    sent[0] = 2;
    EXPECT_EQ(pad::EncodeWriteBlock(kept, Modes()), sent);
    // Two writes in a row send the same block.
    EXPECT_EQ(pad::EncodeWriteBlock(kept, Modes()), pad::EncodeWriteBlock(kept, Modes()));

    // A device code the list does not know stands for itself.
    read[1] = 0x05;
    EXPECT_EQ(pad::DecodeReadBlock(read, 0, Modes())[1], 0x05);
    EXPECT_EQ(pad::PadBlockOffset(0), 0);
    EXPECT_EQ(pad::PadBlockOffset(3), 3 * pad::kPadBlockStride);
}

// What the pad (and the headset) report outside a field's range is never kept: it would show on
// the page and go back with the next write.
TEST(PadConfigBlockTest, ReadFieldsOutsideTheirRangeAreHeldToIt) {
    struct Case {
        const char* field;
        std::size_t at;
        std::uint8_t raw, kept;
    } cases[] = {
        {"mode code the list lacks", 1, 0x7F, 0},
        {"mode code of a mode past 8", 1, 0x29, 0},
        {"mode code of mode 8", 1, 0x28, 8},
        {"brightness", 2, 255, 4},
        {"brightness 4", 2, 4, 4},
        {"speed byte", 3, 255, 0},  // held to 4, which is speed 0
        {"speed byte 0", 3, 0, 4},
        {"colour cycling", 5, 255, 1},
        {"colour cycling off", 5, 0, 0},
        {"direction, as read", 4, 255, 255},
        {"passed through", 12, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::array<std::uint8_t, pad::kPadReadSize> read{};
        read[c.at] = c.raw;
        EXPECT_EQ(pad::DecodeReadBlock(read, 0, Modes())[c.at], c.kept);
    }
}

TEST(PadConfigBlockTest, ProfileLightGoesIntoItsBytesAndHighModesGoOutAsTheFirst) {
    struct Case {
        std::uint8_t selectItem;
        std::uint8_t modeByte;
    };
    for (const Case c :
         {Case{0, 0x20}, Case{4, 0x24}, Case{8, 0x28}, Case{9, 0x20}, Case{200, 0x20}}) {
        PadConfigBlock kept{};
        kept[4] = 1;    // direction as read
        kept[12] = 77;  // passed through
        storage::LightRecord light{};
        light.selectItem = c.selectItem;
        light.light = 3;
        light.speed = 4;
        light.fx = 0;
        light.multiColor = 1;
        light.red = 10;
        light.green = 20;
        light.blue = 30;
        pad::ApplyLightToBlock(kept, light);
        EXPECT_EQ(kept[1], c.selectItem);  // the kept copy keeps the index
        const PadConfigBlock out = pad::EncodeWriteBlock(kept, Modes());
        const PadConfigBlock expected = {0, c.modeByte, 3, 0, 1, 1, 10, 20, 30, 0, 0,
                                         0, 77,         0, 0, 0, 0, 0,  0,  0,  0};
        EXPECT_EQ(out, expected) << int(c.selectItem);
    }
}

TEST(HeadsetLedReportTest, TwelveReportsInDriverAndRegisterOrder) {
    std::vector<effects::LedColour> leds;
    for (int i = 0; i < 13; ++i)
        leds.push_back({static_cast<std::uint8_t>(10 * i), static_cast<std::uint8_t>(10 * i + 1),
                        static_cast<std::uint8_t>(10 * i + 2), 128});
    leds[3] = {255, 255, 255, 255};  // limited to 247
    const auto reports = headset::BuildLedReports(leds);
    const auto value = [&](int led, int component) -> std::uint8_t {
        const auto& c = leds[static_cast<std::size_t>(led)];
        const int v = component == 0 ? c.red : component == 1 ? c.green : c.blue;
        return static_cast<std::uint8_t>(std::min(v * c.alpha >> 8, 247));
    };
    const std::array<std::uint8_t, 12> drivers = {0x22, 0x22, 0x44, 0x44, 0x22, 0x22,
                                                  0x44, 0x44, 0x22, 0x22, 0x44, 0x44};
    const std::array<std::uint8_t, 12> registers = {0xAA, 0xAD, 0xAA, 0xAD, 0xAB, 0xAE,
                                                    0xAB, 0xAE, 0xAC, 0xAF, 0xAC, 0xAF};
    for (std::size_t r = 0; r < reports.size(); ++r) {
        const int component = static_cast<int>(r / 4);
        const bool second = r % 2 == 1;
        headset::HeadsetLedReport expected{};
        expected[0] = 0xFF;
        expected[1] = drivers[r];
        expected[2] = registers[r];
        for (int i = 0; i < (second ? 6 : 7); ++i)
            expected[static_cast<std::size_t>(4 + i)] = value(second ? 7 + i : i, component);
        if (second) expected[10] = value(6, component);
        EXPECT_EQ(reports[r], expected) << r;
    }
    EXPECT_EQ(reports[0][7], 247);
    EXPECT_EQ(headset::ScaledLedValue(255, 255), 247);
    EXPECT_EQ(headset::ScaledLedValue(200, 128), 100);

    // LEDs the frame lacks go out dark; further LEDs are not sent.
    const auto few = headset::BuildLedReports(std::span(leds).first(2));
    EXPECT_EQ(few[1][4], 0);
    EXPECT_EQ(few[0][5], value(1, 0));
}

}  // namespace
}  // namespace korvan::devices
