#include "devsim/Firmware.h"

#include <gtest/gtest.h>

#include <set>

#include "BridgeClient.h"

namespace korvan::devsim {
namespace {

using testing::Bytes;
using testing::MakeFrame;

FrameBytes Answer(Firmware& firmware, const testing::Frame& frame) {
    return firmware.Execute(RequestFrame(frame));
}

Bytes Data(const FrameBytes& reply, std::size_t length) {
    return Bytes(reply.begin() + 8, reply.begin() + 8 + static_cast<std::ptrdiff_t>(length));
}

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(Firmware, ReplyEchoesTheRequestAndCarriesAValidChecksum) {
    Firmware keyboard(DeviceKind::Keyboard);
    const auto reply = Answer(keyboard, MakeFrame(0x05, 40, 39));
    EXPECT_EQ(reply[0], 0x04);
    EXPECT_EQ(reply[3], 0x05);
    EXPECT_EQ(reply[4], 39);
    EXPECT_EQ(reply[5], 40);
    EXPECT_EQ(reply[7], 0x00);
    unsigned sum = 0;
    for (std::size_t i = 3; i < 64; ++i) sum += reply[i];
    EXPECT_EQ(reply[1] | reply[2] << 8, static_cast<int>(sum & 0xFFFF));
}

TEST(Firmware, DeviceInformationCarriesWhatTheHostReads) {
    const Firmware keyboard(DeviceKind::Keyboard), mouse(DeviceKind::Mouse);
    const auto& kb = *keyboard.Area(MemoryArea::DeviceInfo);
    ASSERT_EQ(kb.size(), 34u);
    EXPECT_EQ(kb[5], 104);
    EXPECT_EQ(keyboard.Area(MemoryArea::Macro)->size(), kb[6] * 128u);

    const auto& ms = *mouse.Area(MemoryArea::DeviceInfo);
    EXPECT_EQ(ms[5], 11);
    EXPECT_EQ(U16(ms, 9), 0x3325);
    EXPECT_GT(ms[11], 0);
    EXPECT_GT(U16(ms, 12), 48);
    EXPECT_GT(U16(ms, 14), 0);
    EXPECT_EQ(mouse.Area(MemoryArea::Macro)->size(), ms[6] * 128u);
}

TEST(Firmware, KeyboardKeysAreDistinctStandardCodesWithPrintScreenAndScrollLockAt13And14) {
    const Firmware keyboard(DeviceKind::Keyboard);
    std::set<std::array<std::uint8_t, 3>> seen;
    for (int p = 0; p < keyboard.KeyCount(); ++p) {
        const auto code = keyboard.KeyAt(p);
        ASSERT_TRUE(code);
        EXPECT_TRUE(seen.insert(*code).second) << "duplicate at position " << p;
    }
    EXPECT_EQ(seen.size(), 104u);
    EXPECT_EQ(*keyboard.KeyAt(13), (std::array<std::uint8_t, 3>{0x20, 0x00, 0x46}));
    EXPECT_EQ(*keyboard.KeyAt(14), (std::array<std::uint8_t, 3>{0x20, 0x00, 0x47}));
    EXPECT_TRUE(seen.count({0xA0, 0x01, 0x00})) << "Fn key";
    EXPECT_FALSE(keyboard.KeyAt(104));
    // One LED per key, all inside the 348-byte stream frame.
    const auto& leds = *keyboard.Area(MemoryArea::LedMap);
    for (int p = 0; p < 104; ++p) EXPECT_LT(leds[static_cast<std::size_t>(p)], 116);
}

TEST(Firmware, MouseButtonsCarryTheirIdentityCodes) {
    const Firmware mouse(DeviceKind::Mouse);
    ASSERT_EQ(mouse.KeyCount(), 11);
    EXPECT_EQ(*mouse.KeyAt(0), (std::array<std::uint8_t, 3>{0x10, 0x01, 0x00}));
    EXPECT_EQ(*mouse.KeyAt(9), (std::array<std::uint8_t, 3>{0x16, 0x90, 0x01}));
    EXPECT_EQ(*mouse.KeyAt(10), (std::array<std::uint8_t, 3>{0x14, 0x78, 0x02}));
}

struct CommandCase {
    DeviceKind device;
    std::uint8_t command;
    std::uint16_t offset;
    std::uint8_t length;
    std::uint8_t status;
};

class FirmwareCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(FirmwareCommands, AnswerWithTheExpectedStatus) {
    const auto c = GetParam();
    Firmware firmware(c.device);
    EXPECT_EQ(Answer(firmware, MakeFrame(c.command, c.offset, c.length))[7], c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirmwareCommands,
    ::testing::Values(
        CommandCase{DeviceKind::Keyboard, 0x01, 0, 0, 0x00},
        CommandCase{DeviceKind::Keyboard, 0x03, 24, 10, 0x00},
        CommandCase{DeviceKind::Keyboard, 0x03, 24, 11, 0xFE},  // past the 34-byte record
        CommandCase{DeviceKind::Keyboard, 0x05, 0, 57, 0xFE},   // more than one frame holds
        CommandCase{DeviceKind::Keyboard, 0x07, 504, 8, 0x00},  // key table is 512 bytes
        CommandCase{DeviceKind::Keyboard, 0x09, 512, 1, 0xFE},  // page 1 does not exist
        CommandCase{DeviceKind::Keyboard, 0x0A, 7 * 512, 24, 0x00},
        CommandCase{DeviceKind::Keyboard, 0x0A, 8 * 512, 24, 0xFE},
        CommandCase{DeviceKind::Keyboard, 0x17, 0, 4, 0xFF},  // no recoil data
        CommandCase{DeviceKind::Keyboard, 0x1A, 0, 6, 0x00},
        CommandCase{DeviceKind::Keyboard, 0x1B, 0, 34, 0x00},
        CommandCase{DeviceKind::Keyboard, 0x1C, 0, 0, 0x00},
        CommandCase{DeviceKind::Keyboard, 0x42, 0, 0, 0xFF},  // unknown command
        CommandCase{DeviceKind::Mouse, 0x05, 3 * 128, 56, 0x00},
        CommandCase{DeviceKind::Mouse, 0x17, 0, 56, 0x00},
        CommandCase{DeviceKind::Mouse, 0x1B, 0, 11, 0xFF},  // no LED map
        CommandCase{DeviceKind::Mouse, 0x12, 0, 24, 0xFF},  // no light stream
        CommandCase{DeviceKind::MousePad, 0x06, 3 * 64, 21, 0x00},
        CommandCase{DeviceKind::MousePad, 0x07, 0, 3, 0xFF},  // no key map
        CommandCase{DeviceKind::Headset, 0x06, 0, 21, 0x00},
        CommandCase{DeviceKind::Headset, 0x1A, 0, 6, 0x00},
        CommandCase{DeviceKind::Headset, 0x1A, 2, 6, 0xFE}));

TEST(Firmware, BadChecksumIsRefusedAndChangesNothing) {
    Firmware keyboard(DeviceKind::Keyboard);
    const Bytes payload{9, 9, 9};
    auto frame = MakeFrame(0x06, 100, 3, payload);
    frame[1] ^= 0x01;
    const auto before = *keyboard.Area(MemoryArea::Config);
    EXPECT_EQ(Answer(keyboard, frame)[7], 0xFF);
    EXPECT_EQ(*keyboard.Area(MemoryArea::Config), before);
}

TEST(Firmware, ConfigWritesLandAtTheProfileStrideAndByteZeroIsTheActiveProfile) {
    Firmware mouse(DeviceKind::Mouse);
    const Bytes block(56, 0x5A);
    ASSERT_EQ(Answer(mouse, MakeFrame(0x06, 2 * 128 + 1, 56, block))[7], 0);
    EXPECT_EQ(Data(Answer(mouse, MakeFrame(0x05, 2 * 128 + 1, 56)), 56), block);

    const Bytes profile{2};
    Answer(mouse, MakeFrame(0x06, 0, 1, profile));
    EXPECT_EQ(mouse.ActiveProfile(), 2);
    EXPECT_EQ(Data(Answer(mouse, MakeFrame(0x05, 0, 1)), 1), profile);
}

TEST(Firmware, KeyMapReadReportsIdentityCodesWhateverTheBaseLayerHolds) {
    Firmware keyboard(DeviceKind::Keyboard);
    const Bytes remap{0x20, 0x00, 0x05};  // key at position 0 becomes B
    ASSERT_EQ(Answer(keyboard, MakeFrame(0x09, 0, 3, remap))[7], 0);
    EXPECT_EQ(Bytes(keyboard.Area(MemoryArea::KeyMap)->begin(),
                    keyboard.Area(MemoryArea::KeyMap)->begin() + 3),
              remap);
    EXPECT_EQ(Data(Answer(keyboard, MakeFrame(0x07, 0, 3)), 3), (Bytes{0x20, 0x00, 0x29}));
}

TEST(Firmware, LightStreamKeepsTheLastCompleteFrame) {
    Firmware keyboard(DeviceKind::Keyboard);
    Bytes frame(348);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i);
    // Every chunk but the last: no frame yet.
    for (std::size_t at = 0; at + 24 < frame.size(); at += 24)
        Answer(keyboard, MakeFrame(0x12, static_cast<std::uint16_t>(at), 24,
                                   std::span(frame).subspan(at, 24)));
    EXPECT_EQ(keyboard.Counters().lightFrames, 0);
    Answer(keyboard, MakeFrame(0x12, 336, 12, std::span(frame).subspan(336)));
    EXPECT_EQ(keyboard.Counters().lightFrames, 1);
    EXPECT_EQ(*keyboard.Area(MemoryArea::LightFrame), frame);
}

TEST(Firmware, SessionsAndLightControlAreCounted) {
    Firmware keyboard(DeviceKind::Keyboard);
    Answer(keyboard, MakeFrame(0x01));
    EXPECT_TRUE(keyboard.Counters().inSession);
    Answer(keyboard, MakeFrame(0x02));
    Answer(keyboard, MakeFrame(0x1C));
    EXPECT_FALSE(keyboard.Counters().inSession);
    EXPECT_EQ(keyboard.Counters().sessionsBegun, 1);
    EXPECT_EQ(keyboard.Counters().sessionsEnded, 1);
    EXPECT_TRUE(keyboard.Counters().lightControlTaken);
}

TEST(Firmware, HeadsetLedReportsFillTheDriverRegisters) {
    Firmware headset(DeviceKind::Headset);
    Bytes report(17, 0);
    report[0] = 0xFF;
    report[1] = 0x44;
    report[2] = 0xAB;  // green of LEDs 0-6
    for (std::size_t i = 0; i < 7; ++i) report[4 + i] = static_cast<std::uint8_t>(10 + i);
    ASSERT_TRUE(headset.AcceptLedReport(report));
    const auto& registers = *headset.Area(MemoryArea::HeadsetLeds);
    const std::size_t at = (1 * 6 + 1) * 7;
    EXPECT_EQ(Bytes(registers.begin() + at, registers.begin() + at + 7),
              (Bytes{10, 11, 12, 13, 14, 15, 16}));

    report[1] = 0x33;
    EXPECT_FALSE(headset.AcceptLedReport(report));
    report[1] = 0x22;
    report[2] = 0xB0;
    EXPECT_FALSE(headset.AcceptLedReport(report));
    EXPECT_FALSE(headset.AcceptLedReport(std::span(report).first(16)));
    EXPECT_EQ(headset.Counters().ledReports, 1);
}

TEST(Receiver, AnswersForTheDeviceWhileLinkedAndWithTheUnreachableCodeOtherwise) {
    Firmware keyboard(DeviceKind::Keyboard);
    EXPECT_EQ(RelayThroughReceiver(keyboard, true, RequestFrame(MakeFrame(0xAA)))[8], 0xFF);
    EXPECT_EQ(RelayThroughReceiver(keyboard, true, RequestFrame(MakeFrame(0x05, 0, 1)))[3], 0x05);

    const auto query = RelayThroughReceiver(keyboard, false, RequestFrame(MakeFrame(0xAA)));
    EXPECT_EQ(query[3], 0xAA);
    EXPECT_EQ(query[8], 0x00);
    const Bytes payload{7};
    const auto write =
        RelayThroughReceiver(keyboard, false, RequestFrame(MakeFrame(0x06, 5, 1, payload)));
    EXPECT_EQ(write[3], 0xAA);
    EXPECT_NE(keyboard.Area(MemoryArea::Config)->at(5), 7) << "nothing reaches the device";
}

}  // namespace
}  // namespace korvan::devsim
