/*
 * Checks the single-frame effect steps against expected values: the cyclic Step counter,
 * breathing, the two flash variants, spectrum, static and off fills, and ReactiveState's decay,
 * wave rotation and trigger methods. Each test builds its own EffectCounters or ReactiveState and
 * LED array, so no state carries from one test to the next. The flash tests drive time through a
 * ManualTickSource. The breathing and spectrum steps move their counters once per call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "TestSources.h"
#include "devices/effects/BaseSteps.h"
#include "devices/effects/Tables.h"

namespace korvan::devices::effects {
namespace {

using testing::MakeLight;

// Cases read direction, limit, value, delta, expected. An upward step that reaches the limit
// restarts at 0 instead of carrying the excess (180 + 20 against 192 gives 0, not 8). A downward
// step that passes below 0 lands on limit minus delta (1 − 3 against 96 gives 93, 10 − 20 against
// 192 gives 172). Direction 7 behaves like 1 (51 + 1 against 52 gives 0).
TEST(CyclicStep, WrapsBothWaysAndBringsStrayValuesBackIntoRange) {
    struct Case {
        int direction, limit, value, delta, expected;
    };
    // The last three rows start outside the range: 190 against 128 comes back as 127 going down or
    // 0 going up, and 500 against 192 with a zero delta comes back as 0.
    const Case cases[] = {
        {1, 128, 126, 1, 127}, {1, 128, 127, 1, 0},   {0, 128, 0, 1, 127}, {0, 96, 1, 3, 93},
        {1, 192, 180, 20, 0},  {0, 192, 10, 20, 172}, {7, 52, 51, 1, 0},   {0, 128, 190, 1, 127},
        {1, 128, 190, 1, 0},   {0, 192, 500, 0, 0},
    };
    for (const Case& c : cases) {
        // The streamed fields label a failing row, since the table itself carries no names.
        EXPECT_EQ(Step(c.direction, c.limit, c.value, c.delta), c.expected)
            << c.direction << " " << c.limit << " " << c.value << " " << c.delta;
    }
}

// Brightness 2 peaks at 134 and brightness 4 at 254. LED 0 feeds the running maximum while LED 2
// is checked at phases 63 and 64, so the peak holds across the array and spans both middle phases.
TEST(StepBreathing, PeaksAtTheBrightnessLevelAndTurnsTheHueAfterEachBreath) {
    for (const auto& [brightness, peak] : {std::pair{2, 134}, std::pair{4, 254}}) {
        EffectCounters counters;
        std::array<LedColour, 3> leds{};
        // At speed 4 the phase moves one place per call, which is why 127 calls from phase 0 end
        // at phase 127.
        const LightRecord light = MakeLight(2, brightness, 4, 1, 1);
        int highest = 0;
        for (int i = 0; i < 127; ++i) {
            StepBreathing(counters, light, leds);
            highest = std::max<int>(highest, leds[0].alpha);
            if (counters.phase == 63 || counters.phase == 64) {
                EXPECT_EQ(leds[2].alpha, peak);
            }
        }
        EXPECT_EQ(highest, peak);
        EXPECT_EQ(counters.phase, 127);
        // Phase 127 is the last point of the curve, where the level has fallen back to 0.
        EXPECT_EQ(leds[1].alpha, 0);
        StepBreathing(counters, light, leds);  // back to 0: the next colour
        // After the wrap the hue moves on by 16, and the new colour starts dark.
        EXPECT_EQ(counters.hue, 16);
        EXPECT_EQ(leds[0], WithAlpha(Wheel(16), 0));
    }
}

TEST(StepBreathing, HueRestartsAfterPassingOneTurn) {
    // Phase 127 makes the next call wrap and turn the hue; 192 plus the turn of 16 restarts at 0
    // instead of reaching 208.
    EffectCounters counters{.phase = 127, .hue = 192};
    std::array<LedColour, 1> leds{};
    StepBreathing(counters, MakeLight(2, 4, 4, 1, 1), leds);
    EXPECT_EQ(counters.hue, 0);
}

// Milliseconds between the flash toggles seen over a few seconds in 50 ms frames.
std::vector<std::uint32_t> ToggleGaps(int speed, bool fourColours) {
    // Every frame is 50 ms and every half period in the speed table is a multiple of 50, so
    // toggles land exactly on frame times and the gaps come out exact.
    ManualTickSource ticks(0);
    EffectCounters counters;
    std::array<LedColour, 2> leds{};
    const LightRecord light = MakeLight(34, 4, speed, 1, 1);
    std::vector<std::uint32_t> toggles;
    bool on = false;
    // 160 frames cover 8000 ms, which is five toggles even at the slowest 1600 ms half period and
    // so four gaps, above the three the caller requires.
    for (int frame = 0; frame < 160; ++frame) {
        ticks.Advance(50);
        if (fourColours) {
            StepFlashFourColours(counters, light, ticks, leds);
        } else {
            StepFlash(counters, light, ticks, leds);
        }
        // Only changes of blinkOn are recorded, so the first gap lies between two real toggles,
        // not between time 0 and the first toggle.
        if (counters.blinkOn != on) {
            on = counters.blinkOn;
            toggles.push_back(ticks.NowMs());
        }
    }
    std::vector<std::uint32_t> gaps;
    for (std::size_t i = 1; i < toggles.size(); ++i) gaps.push_back(toggles[i] - toggles[i - 1]);
    return gaps;
}

TEST(StepFlash, HalfPeriodFollowsTheSpeedTable) {
    // Indexed by speed, from slowest at 0 to fastest at 4; both flash variants must follow the
    // same table.
    const std::array<std::uint32_t, 5> halfPeriods = {1600, 1200, 800, 400, 200};
    for (int speed = 0; speed < 5; ++speed) {
        for (const bool four : {false, true}) {
            const auto gaps = ToggleGaps(speed, four);
            ASSERT_GE(gaps.size(), 3U) << speed;
            for (const auto gap : gaps) EXPECT_EQ(gap, halfPeriods[speed]) << "speed " << speed;
        }
    }
}

TEST(StepFlash, LitHalvesStepAlongTheWheelAndDarkHalvesAreBlack) {
    ManualTickSource ticks(0);
    EffectCounters counters;
    std::array<LedColour, 2> leds{};
    // Brightness 3 lights the LED at alpha 195, and speed 4 gives a 200 ms half period, so the
    // call at 200 ms is the first lit half.
    const LightRecord light = MakeLight(34, 3, 4, 1, 1);
    ticks.Set(200);
    StepFlash(counters, light, ticks, leds);
    // The first lit half already shows Wheel(16), so the phase moves 16 along the wheel for each
    // lit half.
    EXPECT_EQ(leds[1], WithAlpha(Wheel(16), 195));
    ticks.Set(400);
    StepFlash(counters, light, ticks, leds);
    EXPECT_EQ(leds[1], LedColour{});
    // 176 + 16 reaches 192, and the step wraps that to 0.
    counters.phase = 176;
    ticks.Set(600);
    StepFlash(counters, light, ticks, leds);
    EXPECT_EQ(counters.phase, 0);
}

TEST(StepFlashFourColours, EachFlashShowsTheNextOfTheFourColours) {
    ManualTickSource ticks(0);
    EffectCounters counters;
    std::array<LedColour, 1> leds{};
    // At speed 4 the flash toggles every 200 ms, so sixteen calls 200 ms apart give eight lit and
    // eight dark halves.
    const LightRecord light = MakeLight(27, 4, 4);
    std::vector<Rgb> lit;
    for (int i = 1; i <= 16; ++i) {
        ticks.Set(200U * static_cast<std::uint32_t>(i));
        StepFlashFourColours(counters, light, ticks, leds);
        if (counters.blinkOn) lit.push_back({leds[0].red, leds[0].green, leds[0].blue});
    }
    ASSERT_EQ(lit.size(), 8U);
    // The first lit flash shows colour 1, not 0, so the colour advances before it is shown; the
    // fifth flash is back at colour 1.
    for (std::size_t i = 0; i < lit.size(); ++i) EXPECT_EQ(lit[i], kFixedColours[(i + 1) % 4]) << i;
}

TEST(WholeDeviceSteps, StaticSpectrumAndOffFillEveryLed) {
    // Phase 191 is one below 192, so a single spectrum step wraps it to 0 and fills with Wheel(0).
    EffectCounters counters{.phase = 191};
    std::array<LedColour, 4> leds{};
    StepSpectrum(counters, MakeLight(4, 1, 4, 1), leds);
    EXPECT_EQ(counters.phase, 0);
    // Brightness 1 gives alpha 80; the fill reaches the last LED too.
    EXPECT_EQ(leds[3], WithAlpha(Wheel(0), 80));
    StepStatic(MakeLight(3, 9, 0, 0, 0, 1, 2, 3), leds);
    EXPECT_EQ(leds[0], (LedColour{1, 2, 3, 0})) << "a brightness beyond the table is dark";
    StepOff(leds);
    for (const auto& led : leds) EXPECT_EQ(led, LedColour{});
}

// Mode 0 takes 40 off values from 128 up, 30 from 64 to 127, 15 from 32 to 63, 8 from 17 to 31 and
// 1 below that, stopping at 0. Mode 29 has finer upper bands: 255 and 144 lose 45, 143 loses 40,
// 112 loses 35, 96 loses 30, 80 loses 25 and 64 loses 20. Mode 8 matches mode 0 except that 40
// loses only 10.
TEST(DecayReactive, StepDependsOnValueAndMode) {
    struct Case {
        int mode, value, expected;
    };
    const Case cases[] = {
        {0, 255, 215}, {0, 128, 88},   {0, 127, 97},  {0, 64, 34},   {0, 63, 48},  {0, 32, 17},
        {0, 31, 23},   {0, 17, 9},     {0, 16, 15},   {0, 1, 0},     {0, 0, 0},    {29, 255, 210},
        {29, 144, 99}, {29, 143, 103}, {29, 128, 88}, {29, 112, 77}, {29, 96, 66}, {29, 80, 55},
        {29, 64, 44},  {29, 63, 53},   {29, 32, 22},  {29, 31, 26},  {29, 17, 12}, {29, 16, 15},
        {8, 255, 215}, {8, 100, 70},   {8, 40, 30},   {8, 20, 12},   {8, 5, 4},    {6, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh state per case keeps one row's decay from leaking into the next.
        ReactiveState state;
        state.SetReactive(3, static_cast<std::uint8_t>(c.value));
        state.DecayReactive(3, c.mode);
        EXPECT_EQ(state.Reactive(3), c.expected) << "mode " << c.mode << " value " << c.value;
    }
    // These two calls have no assertion; out-of-range positions must only return without effect.
    ReactiveState state;
    state.DecayReactive(170, 0);  // outside the positions: ignored
    state.DecayReactive(-1, 0);
}

TEST(WavePattern, RotatesEitherWayAndTriggersTheFirstNine) {
    ReactiveState state;
    // The pattern has 23 places, so rotating up carries place 22 round to place 0.
    state.Pattern()[0] = 1;
    state.Pattern()[22] = 2;
    state.RotateWave(1);
    EXPECT_EQ(state.Pattern()[1], 1);
    EXPECT_EQ(state.Pattern()[0], 2);
    // Two downward rotations undo the upward one and go one further, leaving 1 at place 22 and 2
    // at place 21.
    state.RotateWave(0);
    state.RotateWave(0);
    EXPECT_EQ(state.Pattern()[22], 1);
    EXPECT_EQ(state.Pattern()[21], 2);
    state.RotateWave(1, 8);  // only the first eight places take part
    EXPECT_EQ(state.Pattern()[22], 1);

    ReactiveState trigger;
    trigger.Pattern()[8] = 1;
    trigger.Pattern()[9] = 1;
    // Only places 0 to 8 are copied into the reactive levels, so place 8 fires at 255 and place 9
    // stays 0.
    trigger.TriggerReactive();
    EXPECT_EQ(trigger.Reactive(8), 255);
    EXPECT_EQ(trigger.Reactive(9), 0);
    // Passing the full count of 23 reaches place 9 as well.
    trigger.TriggerReactiveAll(23);
    EXPECT_EQ(trigger.Reactive(9), 255);
    // Clearing resets both the reactive levels and the pattern.
    trigger.ClearReactive();
    EXPECT_EQ(trigger.Reactive(8), 0);
    EXPECT_EQ(trigger.Pattern()[9], 0);
}

}  // namespace
}  // namespace korvan::devices::effects
