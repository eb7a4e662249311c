/*
 * Tests the custom step player and the per-key effect list. EffectStepPlayer runs a list of timed
 * steps, moving on once a step's time has passed and repeating the list. KeyEffectList overlays
 * its present elements on an already rendered frame, one element per LED, each at its own speed.
 * KeyboardEffectEngine combines them in the order the tests call them: RunFrame for the built-in
 * mode, RunEffectSteps when RunFrame returns false, then RunKeyEffects on top.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "TestSources.h"
#include "devices/effects/CustomEffects.h"
#include "devices/effects/KeyboardEffectEngine.h"
#include "devices/effects/Tables.h"

namespace korvan::devices::effects {
namespace {

using testing::MakeLight;
using testing::ScriptedRandom;

// Every step uses brightness 4, and time is the step's length in milliseconds of the tick source.
EffectStep MakeStep(int mode, int speed, int time, int red = 255, int colourful = 0) {
    EffectStep step;
    step.light = MakeLight(mode, 4, speed, 0, colourful, red, 0, 0);
    step.time = time;
    return step;
}

// Each pass advances the clock by 1 ms, so a count of passes is also the elapsed milliseconds.
struct Player {
    void Passes(std::span<const EffectStep> steps, const LightRecord& light, int count) {
        for (int i = 0; i < count; ++i) {
            ticks.Advance(1);
            // The 126 limits painting to the first 126 LEDs; LED 126 and beyond stay dark.
            player.Run(steps, light, ticks, leds, 126);
        }
    }
    ManualTickSource ticks{0};
    EffectStepPlayer player;
    std::array<LedColour, 170> leds{};
};

TEST(EffectSteps, AnEmptyListDarkensEveryLed) {
    Player p;
    // Pre-filled with a non-zero colour so the test sees the empty list clear every LED rather
    // than skip them.
    p.leds.fill({9, 9, 9, 9});
    p.Passes({}, MakeLight(0), 1);
    for (const auto& led : p.leds) EXPECT_EQ(led, LedColour{});
}

TEST(EffectSteps, BlinkFollowsTheLightSpeedNotTheStepSpeed) {
    Player p;
    // The step asks for speed 0 but the light passed to Run has speed 4; 200 ms toggles show that
    // the light's speed wins.
    const std::vector<EffectStep> steps = {MakeStep(2, 0, 100000)};
    std::vector<std::uint32_t> toggles;
    bool lit = false;
    // 2000 passes are 2000 ms, about ten toggles at 200 ms, above the eight required.
    for (int i = 0; i < 2000; ++i) {
        p.Passes(steps, MakeLight(0, 4, 4), 1);
        if ((p.leds[7].alpha != 0) != lit) {
            lit = !lit;
            toggles.push_back(p.ticks.NowMs());
        }
    }
    ASSERT_GE(toggles.size(), 8U);
    for (std::size_t i = 1; i < toggles.size(); ++i) EXPECT_EQ(toggles[i] - toggles[i - 1], 200U);
    // LED 125 matches LED 7, so all 126 painted LEDs blink together.
    EXPECT_EQ(p.leds[125].alpha, p.leds[7].alpha);
    EXPECT_EQ(p.leds[126], LedColour{}) << "only keys take part";
}

TEST(EffectSteps, NextStepBeginsOnceItsTimeHasPassed) {
    Player p;
    // Red 10 and red 20 let LED 0 show which step is playing.
    const std::vector<EffectStep> steps = {MakeStep(1, 4, 100, 10), MakeStep(1, 4, 100, 20)};
    // The first pass runs at 1 ms, so after 100 passes only 99 ms have gone by and step 0 still
    // plays.
    p.Passes(steps, MakeLight(0), 100);
    EXPECT_EQ(p.player.CurrentStep(), 0U);
    EXPECT_EQ(p.leds[0].red, 10);
    p.Passes(steps, MakeLight(0), 2);  // more than 100 ms since the first pass
    EXPECT_EQ(p.player.CurrentStep(), 1U);
    EXPECT_EQ(p.leds[0].red, 20);
    // 101 more passes outlast step 1 and the list wraps to step 0.
    p.Passes(steps, MakeLight(0), 101);
    EXPECT_EQ(p.player.CurrentStep(), 0U) << "the list repeats";
    p.Passes(steps, MakeLight(0), 101);
    ASSERT_EQ(p.player.CurrentStep(), 1U);
    // Index 1 does not exist in a one-step list, so the player restarts at 0.
    p.Passes({steps.data(), 1}, MakeLight(0), 1);
    EXPECT_EQ(p.player.CurrentStep(), 0U) << "a shorter list starts over";
}

TEST(EffectSteps, SharedCounterStaysInsideEachCurve) {
    Player p;
    // A long wave drives the counter high; the breathing step that follows must stay in its curve.
    const std::vector<EffectStep> steps = {MakeStep(4, 4, 180), MakeStep(0, 4, 50),
                                           MakeStep(5, 4, 50)};
    // 181 passes take the wave past its 180 ms, and two more move to the breathing step.
    p.Passes(steps, MakeLight(0), 181);
    p.Passes(steps, MakeLight(0), 2);
    EXPECT_EQ(p.player.CurrentStep(), 1U);
    EXPECT_LE(p.leds[0].alpha, 255);
    // The remaining 200 passes run through breathing and the third step with no check; they only
    // have to complete.
    p.Passes(steps, MakeLight(0), 200);
}

TEST(EffectSteps, WaveSpreadsTheWheelAcrossTheKeys) {
    Player p;
    // Colourful is set and red is 0, so the wave draws wheel colours.
    const std::vector<EffectStep> steps = {MakeStep(4, 4, 1000, 0, 1)};
    p.Passes(steps, MakeLight(0), 1);
    // Direction 0: d = counter + 1 after the counter advanced once.
    EXPECT_EQ(p.leds[0], WithAlpha(Wheel(2), 255));
    // Each key further along adds 12 wheel places: key 3 sits 36 past key 0.
    EXPECT_EQ(p.leds[3], WithAlpha(Wheel(2 + 36), 255));
}

// MakeLight leaves present clear; the helper sets it on each element so all of them apply.
std::vector<LightRecord> List(std::initializer_list<LightRecord> elements) {
    std::vector<LightRecord> list(elements);
    for (auto& e : list) e.present = 1;
    return list;
}

TEST(KeyEffectList, DarkElementKeepsItsKeyDarkInEveryMode) {
    ManualTickSource ticks(0);
    ScriptedRandom random;
    KeyboardEffectEngine engine(ticks, random);
    // Element 0 carries colour (1, 1, 1); the device mode underneath runs through 0 to 35.
    auto list = List({MakeLight(1, 4, 0, 0, 0, 1, 1, 1), MakeLight(4, 4)});
    const std::vector<EffectStep> steps = {MakeStep(1, 4, 100)};
    for (int mode = 0; mode <= 35; ++mode) {
        const LightRecord light = MakeLight(mode, 4, 4, 1, 1);
        // Each mode starts from a reset engine so one mode's counters cannot affect the next.
        engine.ResetEffects();
        engine.PrepareEffect(light);
        engine.RestartKeyEffects(list);
        for (int pass = 0; pass < 20; ++pass) {
            ticks.Advance(1);
            // The step list runs only when RunFrame returns false; the key list is applied on top
            // either way.
            if (!engine.RunFrame(light, AudioLightRecord{})) engine.RunEffectSteps(steps, light);
            engine.RunKeyEffects(list);
            // Whatever the mode draws, element 1 leaves key 1 black and element 0 paints its
            // colour at full alpha, on every pass.
            ASSERT_EQ(engine.LedColours()[1], LedColour{}) << "mode " << mode;
            ASSERT_EQ(engine.LedColours()[0], (LedColour{1, 1, 1, 255})) << "mode " << mode;
        }
    }
}

TEST(KeyEffectList, AbsentElementsAndAnEmptyListLeaveTheFrame) {
    ManualTickSource ticks(0);
    KeyEffectList effects;
    std::array<LedColour, 4> leds{};
    leds.fill({5, 6, 7, 8});
    std::vector<LightRecord> list = {MakeLight(4), MakeLight(1)};  // present flags clear
    // Neither element has present set, so Restart and Apply leave the frame as it was; the empty
    // Apply that follows must do the same.
    effects.Restart(list);
    effects.Apply(list, ticks, leds);
    effects.Apply({}, ticks, leds);
    for (const auto& led : leds) EXPECT_EQ(led, (LedColour{5, 6, 7, 8}));

    // 400 present elements against 4 LEDs: Apply stops at the LED count, and element 3 turns its
    // LED black.
    std::vector<LightRecord> longList(400, MakeLight(4));
    for (auto& e : longList) e.present = 1;
    effects.Restart(longList);
    effects.Apply(longList, ticks, leds);  // only as many elements as LEDs
    EXPECT_EQ(leds[3], LedColour{});
}

TEST(KeyEffectList, ElementsAnimateAtTheirOwnSpeed) {
    ManualTickSource ticks(0);
    KeyEffectList effects;
    std::array<LedColour, 3> leds{};
    // Breathing at speed 4 (8 a pass), a colour cycle at speed 2 (every 4 passes), a blink at
    // speed 3.
    auto list =
        List({MakeLight(0, 4, 4, 0, 0, 255, 0, 0), MakeLight(3, 2, 2), MakeLight(2, 4, 3, 0, 1)});
    effects.Restart(list);
    for (int pass = 1; pass <= 8; ++pass) {
        ticks.Advance(1);
        effects.Apply(list, ticks, leds);
    }
    EXPECT_EQ(leds[0], (LedColour{255, 0, 0, 254}));  // phase 64, the top of the curve
    // Two colour-cycle moves in eight passes give Wheel(2), at the alpha of brightness 2.
    EXPECT_EQ(leds[1], WithAlpha(Wheel(2), 135));
    EXPECT_EQ(leds[2], LedColour{}) << "the first toggle comes after 400 ms";
    ticks.Set(400);
    effects.Apply(list, ticks, leds);
    // Once lit, the blink shows a wheel colour at full alpha.
    EXPECT_EQ(leds[2], WithAlpha(Wheel(14), 255));
}

}  // namespace
}  // namespace korvan::devices::effects
