// The one table from the platform's key codes to set-1 scan codes.
#include <gtest/gtest.h>

#include "skin/InputGrab.h"

namespace korvan::skin {
namespace {

TEST(ScanCodesTest, EvdevCodesBecomeSetOneCodes) {
    struct Case {
        unsigned evdev;
        std::optional<ScanCode> scan;
    } cases[] = {
        {1, ScanCode{0x01, false}},    // Esc
        {30, ScanCode{0x1E, false}},   // A
        {29, ScanCode{0x1D, false}},   // left Ctrl
        {97, ScanCode{0x1D, true}},    // right Ctrl
        {96, ScanCode{0x1C, true}},    // keypad Enter
        {69, ScanCode{0x45, true}},    // Num Lock
        {119, ScanCode{0x45, false}},  // Pause
        {125, ScanCode{0x5B, true}},   // left Meta
        {88, ScanCode{0x58, false}},   // F12
        {84, std::nullopt},           {0, std::nullopt}, {240, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ScanCodeOfEvdev(c.evdev), c.scan) << c.evdev;
}

TEST(ScanCodesTest, OnlyTheThreeLockKeysStayWithTheSystem) {
    EXPECT_TRUE(IsLockKey(*ScanCodeOfEvdev(58)));    // Caps Lock
    EXPECT_TRUE(IsLockKey(*ScanCodeOfEvdev(69)));    // Num Lock
    EXPECT_TRUE(IsLockKey(*ScanCodeOfEvdev(70)));    // Scroll Lock
    EXPECT_FALSE(IsLockKey(*ScanCodeOfEvdev(119)));  // Pause shares Num Lock's code
    EXPECT_FALSE(IsLockKey(*ScanCodeOfEvdev(30)));
}

}  // namespace
}  // namespace korvan::skin
