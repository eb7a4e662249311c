/*
 * Checks the constant lookup tables that lighting effects read. It samples the colour wheel at
 * segment edges and checks that it repeats after 192 entries. It checks the breathing and pulse
 * curves at their ends and peaks, the clamping of brightness and speed levels, and that the
 * keyboard ring scripts stay on the key grid. Every check only reads constant tables, so no state
 * is shared between the tests.
 */
#include <gtest/gtest.h>

#include "devices/effects/KeyboardTables.h"
#include "devices/effects/Tables.h"

namespace korvan::devices::effects {
namespace {

TEST(ColourWheel, SegmentsRunThroughTheHuesAndRepeatPastOneTurn) {
    struct Entry {
        int index;
        Rgb colour;
    };
    const Entry entries[] = {
        {0, {255, 1, 0}},   {31, {255, 255, 0}},  {32, {248, 255, 0}},  {63, {0, 255, 0}},
        {64, {0, 255, 1}},  {95, {0, 255, 255}},  {96, {0, 248, 255}},  {127, {0, 0, 255}},
        {128, {1, 0, 255}}, {159, {255, 0, 255}}, {160, {255, 0, 248}}, {191, {255, 0, 0}},
        {192, {255, 1, 0}}, {255, {0, 255, 0}},   {35, {206, 255, 0}},  {155, {200, 0, 255}},
    };
    for (const Entry& e : entries)
        EXPECT_EQ(kColourWheel[e.index], e.colour) << "entry " << e.index;
    // One full turn of the wheel spans 192 entries, so every later index mirrors index minus 192.
    // For example, entry 255 equals entry 63, both pure green.
    for (int i = 192; i < 256; ++i) EXPECT_EQ(kColourWheel[i], kColourWheel[i - 192]);
}

TEST(Curves, BreathingPeaksInTheMiddleAndTheVariantsKeepTheirShape) {
    EXPECT_EQ(kBreathingCurve[0], 0);
    // The peak is held for two entries, 63 and 64, and the curve is symmetric about them: entries
    // 10 and 117 (127 minus 10) both read 10.
    EXPECT_EQ(kBreathingCurve[63], 255);
    EXPECT_EQ(kBreathingCurve[64], 255);
    EXPECT_EQ(kBreathingCurve[127], 0);
    EXPECT_EQ(kBreathingCurve[10], 10);
    EXPECT_EQ(kBreathingCurve[117], 10);

    // The short variant never goes dark; it rests at 22 at both ends and peaks at entries 47 and
    // 48.
    EXPECT_EQ(kShortBreathingCurve[0], 22);
    EXPECT_EQ(kShortBreathingCurve[47], 255);
    EXPECT_EQ(kShortBreathingCurve[48], 255);
    EXPECT_EQ(kShortBreathingCurve[95], 22);

    EXPECT_EQ(kPulseCurve[8], 77);
    EXPECT_EQ(kPulseCurve[24], 255);
    EXPECT_EQ(kPulseCurve[25], 248);
    EXPECT_EQ(kPulseCurve[85], 2);
    EXPECT_EQ(kPulseCurve[86], 2);
    EXPECT_EQ(kPulseCurve[87], 1);
    // After a sharp rise to 255 at entry 24, the pulse decays and then stays at zero from entry 88
    // through 191.
    for (int i = 88; i < 192; ++i) EXPECT_EQ(kPulseCurve[i], 0) << i;
}

TEST(Levels, OutOfRangeBrightnessIsDarkAndSpeedRunsFastest) {
    // Levels outside the table, whether too high or negative, give 0 rather than reading past it.
    // Speeds from 4 upward all clamp to a single tick.
    EXPECT_EQ(BrightnessLevel(2), 135);
    EXPECT_EQ(BrightnessLevel(5), 0);
    EXPECT_EQ(BrightnessLevel(-1), 0);
    EXPECT_EQ(SpeedTicks(0), 8);
    EXPECT_EQ(SpeedTicks(4), 1);
    EXPECT_EQ(SpeedTicks(200), 1);
}

TEST(KeyboardGeometry, EveryLitKeyHasOneGridCellAndTheScriptsStayOnTheGrid) {
    for (int key = 0; key < kLitKeyCount; ++key) EXPECT_TRUE(kKeyCells[key].Valid()) << key;
    EXPECT_EQ(kKeyCells[51].column, 10);
    EXPECT_EQ(kKeyCells[51].row, 2);
    EXPECT_FALSE(kKeyCells[150].Valid());
    // Every key named in a ring must also appear on the key order path. kNoKey entries only pad
    // the rings and are skipped.
    for (const auto& ring : kRings) {
        for (const auto key : ring) {
            if (key == kNoKey) continue;
            // The unary plus turns the byte-sized key into an int, so a failure prints a number
            // instead of a character.
            EXPECT_NE(std::find(kKeyOrderPath.begin(), kKeyOrderPath.end(), key),
                      kKeyOrderPath.end())
                << +key;
        }
    }
    EXPECT_EQ(kTrailPath[109], 105);
    // The trail path has a kNoKey gap right after key 105 at entry 109, and later entries resume
    // with real keys such as 0 at entry 169.
    EXPECT_EQ(kTrailPath[110], kNoKey);
    EXPECT_EQ(kTrailPath[169], 0);
}

}  // namespace
}  // namespace korvan::devices::effects
