#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>

#include "TestSources.h"
#include "devices/effects/FramePeriods.h"
#include "devices/effects/KeyboardEffectEngine.h"
#include "devices/effects/Tables.h"

namespace korvan::devices::effects {
namespace {

using testing::MakeLight;
using testing::ScriptedRandom;

// An engine whose keys sit at device positions equal to their key index.
class KeyboardEngine : public ::testing::Test {
  protected:
    KeyboardEngine() {
        std::array<std::uint8_t, kKeyIndexCount> positions{};
        for (int k = 0; k < kKeyIndexCount; ++k)
            positions[k] = static_cast<std::uint8_t>(k < kLitKeyCount ? k : 255);
        engine.SetKeyPositions(positions);
    }

    void Start(const LightRecord& light) {
        current = light;
        engine.ResetEffects();
        engine.PrepareEffect(light);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            ticks.Advance(50);
            engine.RunFrame(current, audio);
        }
    }
    LedColour Led(int key) const { return engine.LedColours()[static_cast<std::size_t>(key)]; }

    ManualTickSource ticks{1000};
    ScriptedRandom random{{5, 17, 101, 40}};
    KeyboardEffectEngine engine{ticks, random};
    LightRecord current{};
    AudioLightRecord audio{};
};

TEST_F(KeyboardEngine, ColumnWaveAtPhase191StartsTheWheelAgainInColumnZero) {
    Start(MakeLight(1, 4, 4, 1, 1));
    Frames(191);
    ASSERT_EQ(engine.Phase(), 191);
    for (const int key : {120, 121, 122, 123, 124})
        EXPECT_EQ(Led(key), WithAlpha(Wheel(0), 255)) << key;
    for (const int key : {21, 42, 63, 84, 105})
        EXPECT_EQ(Led(key), WithAlpha(Wheel(7), 255)) << key;
}

TEST_F(KeyboardEngine, ColumnWaveWithoutColourCyclingBreathesTheChosenColour) {
    Start(MakeLight(1, 2, 4, 0, 0, 10, 20, 30));
    Frames(1);  // phase 0 stepped down to 95
    ASSERT_EQ(engine.Phase(), 95);
    EXPECT_EQ(Led(120), (LedColour{10, 20, 30,
                                   static_cast<std::uint8_t>(135 * kShortBreathingCurve[0] >> 8)}));
    EXPECT_EQ(Led(0).alpha, 135 * kShortBreathingCurve[(95 + 1 + 14) % 96] >> 8);
}

TEST_F(KeyboardEngine, HeldKeyStaysLitAndFadesToDarkIn51FramesAfterRelease) {
    Start(MakeLight(7, 4, 4, 1, 0, 0, 255, 0));
    engine.OnKeyEvent(40, 1, current);
    Frames(3);
    EXPECT_EQ(Led(40), (LedColour{0, 255, 0, 254}));
    EXPECT_EQ(engine.KeyState(40), 1);
    engine.OnKeyEvent(40, 2, current);
    EXPECT_EQ(engine.Reactive(40), 255);
    Frames(50);
    EXPECT_EQ(engine.Reactive(40), 5);
    EXPECT_GT(Led(40).alpha, 0);
    Frames(1);
    EXPECT_EQ(engine.Reactive(40), 0);
    EXPECT_EQ(Led(40).alpha, 0);
}

TEST_F(KeyboardEngine, NeighbourhoodRisesAroundAPressAndSharedNeighboursKeepRising) {
    Start(MakeLight(25));
    engine.OnKeyEvent(51, 1, current);
    EXPECT_EQ(engine.Reactive(51), 255);
    EXPECT_EQ(engine.Reactive(30), 150);  // above
    EXPECT_EQ(engine.Reactive(72), 150);  // below
    EXPECT_EQ(engine.Reactive(29), 90);   // diagonal
    EXPECT_EQ(engine.Reactive(7), 90);    // two rows above
    EXPECT_EQ(engine.Reactive(49), 60);   // two columns left
    EXPECT_EQ(engine.Reactive(8), 0);     // outside the pattern
    EXPECT_EQ(engine.KeyState(29), 1);

    engine.OnKeyEvent(52, 1, current);
    engine.OnKeyEvent(51, 2, current);
    EXPECT_EQ(engine.KeyHeld(51), 0);
    for (const int shared : {30, 31, 50, 72, 73}) EXPECT_EQ(engine.KeyState(shared), 1) << shared;
    EXPECT_EQ(engine.KeyState(51), 1) << "still next to the held key 52";
    EXPECT_EQ(engine.KeyState(29), 2);
    EXPECT_EQ(engine.Reactive(29), 0);  // fell by 90
    EXPECT_EQ(engine.KeyState(49), 2);
    EXPECT_EQ(engine.Reactive(49), 0);
    EXPECT_EQ(engine.Reactive(52), 255) << "a held neighbour keeps its glow";
    EXPECT_EQ(engine.KeyState(52), 1);

    engine.OnKeyEvent(52, 2, current);
    EXPECT_EQ(engine.KeyState(52), 2);
    EXPECT_EQ(engine.KeyState(31), 2);
    EXPECT_EQ(engine.Reactive(31), 90 + 150 - 15);
}

TEST_F(KeyboardEngine, KeyEventsThatNameNoKeyOrNoActionChangeNothing) {
    Start(MakeLight(7));
    std::array<std::uint8_t, kKeyIndexCount> positions{};
    positions.fill(255);
    positions[10] = 3;
    positions[140] = 4;  // a key index without light or grid cell
    engine.SetKeyPositions(positions);
    engine.OnKeyEvent(5, 1, current);    // no key at this position
    engine.OnKeyEvent(255, 1, current);  // the "no key" marker itself
    engine.OnKeyEvent(3, 3, current);    // not a press or a release
    engine.OnKeyEvent(-1, 1, current);
    for (int k = 0; k < kKeyIndexCount; ++k) ASSERT_EQ(engine.Reactive(k), 0) << k;
    engine.OnKeyEvent(3, 1, current);
    EXPECT_EQ(engine.Reactive(10), 255);

    Start(MakeLight(25));
    engine.OnKeyEvent(4, 1, current);
    EXPECT_EQ(engine.KeyHeld(140), 0) << "only keys of the layout grid react";
}

TEST_F(KeyboardEngine, PressesSeedRipplesInTheRippleModesOnly) {
    Start(MakeLight(8));
    engine.OnKeyEvent(51, 2, current);
    EXPECT_EQ(engine.Fronts().ColumnBits(10), 0);
    engine.OnKeyEvent(51, 1, current);
    EXPECT_TRUE(engine.Fronts().IsSet(10, 2));
    Frames(1);
    EXPECT_EQ(engine.Reactive(51), 215);  // lit, then faded once
    Frames(1);
    for (const int ring1 : {30, 72, 50, 52}) EXPECT_EQ(engine.Reactive(ring1), 215) << ring1;

    Start(MakeLight(1));
    engine.OnKeyEvent(51, 1, current);
    EXPECT_EQ(engine.Fronts().ColumnBits(10), 0);
}

TEST(RippleFronts, GrowAsADiamondOrRunAlongTheRow) {
    RippleFronts fronts;
    fronts.Seed(10, 2);
    fronts.Advance();
    fronts.Advance();
    for (int c = 0; c < RippleFronts::kColumns; ++c) {
        for (int r = 0; r < 8; ++r) {
            const int distance = std::abs(c - 10) + std::abs(r - 2);
            EXPECT_EQ(fronts.IsSet(c, r), distance == 2) << c << "," << r;
        }
    }
    RippleFronts row;
    row.SeedKey(51);
    for (int i = 0; i < 3; ++i) row.ShiftAlongRow();
    EXPECT_EQ(row.ColumnBits(13), 0x04);
    EXPECT_EQ(row.ColumnBits(7), 0x04);
    EXPECT_EQ(row.ColumnBits(10), 0);
    row.SeedKey(160);  // not in the grid
    row.Seed(23, 0);
    row.Seed(0, 8);
    EXPECT_EQ(row.ColumnBits(0), 0);
}

TEST_F(KeyboardEngine, PreparationsSetPhasesAndHues) {
    Start(MakeLight(15, 4, 4, 1, 1));
    EXPECT_EQ(engine.Reactive(120), 52);  // column 0, row 1
    EXPECT_EQ(engine.KeyHue(51), 60);     // 6 x column 10
    Start(MakeLight(33));
    EXPECT_EQ(engine.KeyPhase(0), 106);  // column 2, row 1: 176 - 35 - 35
    EXPECT_EQ(engine.KeyHue(0), 14);
    EXPECT_EQ(engine.KeyPhase(105), 192 - 7 * 35 + 192);
    Start(MakeLight(11));
    EXPECT_EQ(engine.KeyHue(0), 33);
    EXPECT_EQ(engine.KeyHue(169), 33 * 170 % 192);
    Start(MakeLight(13));
    EXPECT_TRUE(engine.Fronts().IsSet(9, 6));
}

TEST_F(KeyboardEngine, ShowRunsThroughItsStagesAndStartsAgain) {
    Start(MakeLight(14));
    Frames(20);
    EXPECT_EQ(engine.Stage(), 1);
    std::array<bool, 5> seen{};
    int restarts = 0;
    for (int i = 0; i < 400 && restarts == 0; ++i) {
        Frames(1);
        seen[static_cast<std::size_t>(engine.Stage())] = true;
        if (engine.Stage() == 0) ++restarts;
    }
    EXPECT_TRUE(seen[2] || seen[3]);
    EXPECT_TRUE(seen[4]);
    EXPECT_EQ(restarts, 1);
}

TEST_F(KeyboardEngine, SweepHuesStopAtTheEndOfTheWheelTable) {
    Start(MakeLight(24, 4, 4, 1, 1));
    Frames(200);
    for (int k = 0; k < kKeyIndexCount; ++k) EXPECT_LE(engine.KeyHue(k), 255);
    EXPECT_EQ(engine.KeyHue(150), 255);
    EXPECT_EQ(Led(150), WithAlpha(Wheel(255), 255));
}

TEST_F(KeyboardEngine, TrailHeadRunsAlongThePathInEitherDirection) {
    Start(MakeLight(32, 4, 4, 1));
    Frames(2);
    EXPECT_EQ(engine.Reactive(kTrailPath[2]), 214);  // 254 faded once
    EXPECT_EQ(engine.Reactive(kTrailPath[1]), 174);
    Start(MakeLight(32, 4, 4, 0));
    Frames(60);  // 169 down to 110: positions 126-169 name key 0, 110-125 no key
    EXPECT_EQ(engine.Phase(), 110);
    EXPECT_EQ(engine.Reactive(kTrailPath[109]), 0);
    Frames(1);
    EXPECT_EQ(engine.Reactive(kTrailPath[109]), 214);
}

TEST_F(KeyboardEngine, SteadyModesShowTheirColours) {
    LightRecord area = MakeLight(17, 3);
    area.zzccLedMode = 1;
    Start(area);
    Frames(1);
    EXPECT_EQ(Led(169), WithAlpha(Wheel(25), 195));
    area.zzccLedMode = 9;
    Start(area);
    Frames(1);
    EXPECT_EQ(Led(0), WithAlpha(Wheel(174), 195));

    Start(MakeLight(30, 1));
    const std::array<std::int32_t, 6> external = {12, 34, 56, 0, 0, 0};
    engine.SetExternalColour(external);
    Frames(1);
    EXPECT_EQ(Led(169), (LedColour{12, 34, 56, 80}));

    Start(MakeLight(19, 2));
    engine.SetLedColour(5, {1, 2, 3, 255});
    engine.SetLedColour(130, {4, 5, 6, 7});
    Frames(1);
    EXPECT_EQ(Led(5), (LedColour{1, 2, 3, 135}));
    EXPECT_EQ(Led(130), (LedColour{4, 5, 6, 7})) << "keys past 125 carry no light";

    Start(MakeLight(6, 4, 4, 1, 1));
    Frames(1);
    EXPECT_EQ(Led(51), WithAlpha(Wheel(138), 255));
    EXPECT_EQ(Led(41), WithAlpha(Wheel(138 - 12 * 11), 255));
}

TEST_F(KeyboardEngine, TwinkleLightsPathKeysAndSkipsPositionsBeyondThePath) {
    // Draws alternate between a twinkle entry and a hue: entry 85 names position 109 (beyond
    // the path), entry 0 names position 88 -> key 51.
    ScriptedRandom script({85, 3, 0, 77});
    KeyboardEffectEngine twinkle(ticks, script);
    twinkle.ResetEffects();
    const LightRecord light = MakeLight(10, 4, 4, 1, 1);
    twinkle.PrepareEffect(light);
    twinkle.RunFrame(light, audio);
    EXPECT_EQ(script.Draws(), 12);
    EXPECT_EQ(twinkle.Reactive(kKeyOrderPath[88]), 215);
    EXPECT_EQ(twinkle.KeyHue(kKeyOrderPath[88]), 77);
    int lit = 0;
    for (int k = 0; k < kKeyIndexCount; ++k) lit += twinkle.Reactive(k) != 0;
    EXPECT_EQ(lit, 1);
}

TEST_F(KeyboardEngine, ModesWithoutAFrameFunctionLeaveTheFrame) {
    for (const int mode : {0, 21, 22, 23, 28, 31, 35, 200, 255}) {
        Start(MakeLight(mode));
        engine.SetLedColour(3, {9, 9, 9, 9});
        EXPECT_FALSE(engine.RunFrame(current, audio)) << mode;
        EXPECT_FALSE(KeyboardEffectEngine::HasFrameFunction(mode));
        EXPECT_FALSE(KeyboardFramePeriod(mode, 2).has_value()) << mode;
        EXPECT_EQ(Led(3), (LedColour{9, 9, 9, 9}));
    }
    for (int mode = 1; mode <= 34; ++mode) {
        EXPECT_EQ(KeyboardEffectEngine::HasFrameFunction(mode),
                  KeyboardFramePeriod(mode, 0).has_value())
            << mode;
    }
}

TEST(FramePeriods, FollowTheRowsOfEachMode) {
    struct Case {
        int mode;
        std::array<int, 5> periods;
    };
    const Case cases[] = {
        {1, {8, 5, 3, 1, 0}},  {2, {12, 8, 5, 0, 0}}, {17, {3, 3, 3, 3, 0}}, {19, {3, 3, 3, 3, 0}},
        {26, {8, 5, 3, 1, 0}}, {27, {0, 0, 0, 0, 0}}, {29, {2, 2, 2, 2, 2}}, {34, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int speed = 0; speed < 5; ++speed) {
            EXPECT_EQ(KeyboardFramePeriod(c.mode, speed), c.periods[speed])
                << c.mode << " " << speed;
        }
    }
    EXPECT_EQ(KeyboardFramePeriod(1, 9), 0) << "a speed beyond the table runs fastest";
    EXPECT_EQ(MouseFramePeriod(5, 0), 16);
    EXPECT_EQ(MouseFramePeriod(0, 0), 8);
    EXPECT_EQ(MouseFramePeriod(6, 4), 1);
    EXPECT_FALSE(MouseFramePeriod(9, 0).has_value());
    EXPECT_FALSE(MouseFramePeriod(11, 0).has_value());
    EXPECT_EQ(PadFramePeriod(7, 1), 6);
    EXPECT_FALSE(PadFramePeriod(5, 0).has_value());
    EXPECT_FALSE(PadFramePeriod(9, 0).has_value());
}

}  // namespace
}  // namespace korvan::devices::effects
