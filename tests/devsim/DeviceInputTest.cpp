/*
 * Drives simulated Firmware through key use, DPI stage switches, profile switches and settings
 * changes, and checks the reports that come out. Key state goes to the Keys collection, and 16-bit
 * event codes go to the Events collection. The tests also check that device state follows, such as
 * config byte 12 and the active profile. Calls the device does not support return an empty result.
 */
#include "devsim/DeviceInput.h"

#include <gtest/gtest.h>

namespace korvan::devsim {
namespace {

// The event code is read little-endian from bytes 1 and 2; bytes 0x4A and 0x05 give 0x054A.
std::uint16_t Code(const DeviceReport& report) {
    return static_cast<std::uint16_t>(report.bytes.at(1) | report.bytes.at(2) << 8);
}

// Walks backwards to find the last Events report, and returns 0 when there is none.
std::uint16_t LastEvent(const DeviceReports& reports) {
    for (auto it = reports.rbegin(); it != reports.rend(); ++it)
        if (it->role == CollectionRole::Events) return Code(*it);
    return 0;
}

TEST(DeviceInput, KeyboardKeySendsTheKeyReportAndPressAndReleaseCodes) {
    Firmware keyboard(DeviceKind::Keyboard);
    const auto reports = UseKey(keyboard, 74, KeyAction::PressAndRelease);  // left Shift
    ASSERT_TRUE(reports);
    // Press and release gives four reports in order: key report with modifier bit 0x02, press code
    // 0x05 plus position, cleared key report, then release code 0x06 plus position. Position 74 is
    // 0x4A.
    ASSERT_EQ(reports->size(), 4u);
    EXPECT_EQ((*reports)[0].role, CollectionRole::Keys);
    EXPECT_EQ((*reports)[0].bytes, (std::vector<std::uint8_t>{1, 0x02, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Code((*reports)[1]), 0x054A);
    EXPECT_EQ((*reports)[2].bytes, (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Code((*reports)[3]), 0x064A);
    // A keyboard key position of 104 is refused, and the mouse pad accepts no key at all.
    EXPECT_FALSE(UseKey(keyboard, 104, KeyAction::Press));
    Firmware pad(DeviceKind::MousePad);
    EXPECT_FALSE(UseKey(pad, 0, KeyAction::Press));
}

struct DpiCase {
    int position;  // 5 up, 6 down, 7 cycle
    int from;
    int to;
};

class MouseDpiButtons : public ::testing::TestWithParam<DpiCase> {};

TEST_P(MouseDpiButtons, StepTheActiveStageAndReportIt) {
    const auto c = GetParam();
    Firmware mouse(DeviceKind::Mouse);
    ASSERT_TRUE(SwitchDpiStage(mouse, c.from));
    const auto reports = UseKey(mouse, c.position, KeyAction::Press);
    ASSERT_TRUE(reports);
    // The stage is reported in bits 4–7 over 0x1100, so stage 2 gives 0x1120. The stage is also
    // stored in config byte 12.
    EXPECT_EQ(LastEvent(*reports), 0x1100 | c.to << 4);
    EXPECT_EQ(mouse.Area(MemoryArea::Config)->at(12), c.to);
}

// The edge cases: stepping up from stage 4 stays at 4, stepping down from 0 stays at 0, and
// cycling from 4 wraps to 0.
INSTANTIATE_TEST_SUITE_P(Table, MouseDpiButtons,
                         ::testing::Values(DpiCase{5, 1, 2}, DpiCase{5, 4, 4}, DpiCase{6, 1, 0},
                                           DpiCase{6, 0, 0}, DpiCase{7, 3, 4}, DpiCase{7, 4, 0}));

TEST(DeviceInput, MouseClickSendsItsButtonBitAndTheClickCode) {
    Firmware mouse(DeviceKind::Mouse);
    const auto reports = UseKey(mouse, 1, KeyAction::Press);  // right button
    ASSERT_TRUE(reports);
    // Byte 1 of the first report carries the button bits; the right button is 0x02.
    EXPECT_EQ((*reports)[0].bytes.at(1), 0x02);
    EXPECT_EQ(LastEvent(*reports), 0x0403);
}

TEST(DeviceInput, ProfileSwitchCodesDependOnTheDevice) {
    Firmware keyboard(DeviceKind::Keyboard), mouse(DeviceKind::Mouse), pad(DeviceKind::MousePad);
    // For the keyboard, the code is 0x1000 plus the profile number.
    EXPECT_EQ(LastEvent(*SwitchProfile(keyboard, 3)), 0x1003);
    EXPECT_EQ(keyboard.ActiveProfile(), 3);
    // The mouse reports the stage of the profile it switched to.
    EXPECT_EQ(LastEvent(*SwitchProfile(mouse, 2)), 0x1112);
    EXPECT_EQ(LastEvent(*SwitchProfile(pad, 1)), 0x0401);
    // Each device rejects input it does not support: profile 4 on the pad, DPI stages on the
    // keyboard, and a settings offset of 256 on the pad.
    EXPECT_FALSE(SwitchProfile(pad, 4));
    EXPECT_FALSE(SwitchDpiStage(keyboard, 1));
    EXPECT_FALSE(ChangeSettings(pad, 256, std::vector<std::uint8_t>{1}));
}

}  // namespace
}  // namespace korvan::devsim
