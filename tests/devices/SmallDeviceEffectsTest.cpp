/*
 * Drives the mouse and the pad/headset light effects frame by frame and checks each frame's LED
 * colours exactly. Every test builds an engine with an LED count, a ManualTickSource and a
 * ScriptedRandom, then calls RunFrame with a MakeLight record. It compares LedColours against
 * Wheel and WithAlpha values, or against the intensities the Reactive table holds. Because the
 * random values are scripted, ripple colours are known in advance. Phase() and Reactive() expose
 * the state that decides when a wave's colour turns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestSources.h"
#include "devices/effects/SmallDeviceEffects.h"
#include "devices/effects/Tables.h"

namespace korvan::devices::effects {
namespace {

using testing::MakeLight;
using testing::ScriptedRandom;

TEST(MouseEffects, RippleFadesToDarkSeventeenFramesAfterAPress) {
    ManualTickSource ticks;
    // The scripted values 40 and 90 become the wheel positions of LEDs 0 and 1 once the ripple
    // starts.
    ScriptedRandom random({40, 90});
    MouseEffects mouse(15, ticks, random);
    const LightRecord ripple = MakeLight(6, 4, 4, 1, 1);
    mouse.OnPressNotification(MakeLight(5));  // another mode: no ripple
    EXPECT_EQ(mouse.Reactive().Reactive(0), 0);
    mouse.OnPressNotification(ripple);
    for (int frame = 1; frame <= 16; ++frame) {
        mouse.RunFrame(ripple);
        // Intensity falls by 15 each frame and is scaled by 255 and shifted right by 8. Frame 1
        // gives 240, which becomes alpha 239; frame 16 gives 15, which becomes alpha 14.
        EXPECT_EQ(mouse.LedColours()[0], WithAlpha(Wheel(40), (255 * (255 - 15 * frame)) >> 8))
            << frame;
    }
    EXPECT_EQ(mouse.LedColours()[1].red, Wheel(90).red);
    mouse.RunFrame(ripple);
    // At frame 17 the intensity reaches 0, so every LED is fully transparent.
    for (const auto& led : mouse.LedColours()) EXPECT_EQ(led.alpha, 0);
}

TEST(MouseEffects, FlowingWaveEntersAtColumnZeroAndMovesAcross) {
    ManualTickSource ticks;
    ScriptedRandom random;
    MouseEffects mouse(15, ticks, random);
    const LightRecord flow = MakeLight(5, 4, 4, 1, 0, 0, 0, 255);
    mouse.RunFrame(flow);
    EXPECT_EQ(mouse.LedColours()[0], (LedColour{0, 0, 255, 214}));   // 255 decayed by 40
    // LED 13 shares column 0 with LED 0, so both light together.
    EXPECT_EQ(mouse.LedColours()[13], (LedColour{0, 0, 255, 214}));  // same column
    EXPECT_EQ(mouse.LedColours()[1].alpha, 0);
    mouse.RunFrame(flow);
    // One frame later the wave is in the column of LEDs 1 and 12, while LED 0 keeps fading.
    EXPECT_EQ(mouse.LedColours()[1].alpha, 214);
    EXPECT_EQ(mouse.LedColours()[12].alpha, 214);
    EXPECT_LT(mouse.LedColours()[0].alpha, 214);
}

TEST(MouseEffects, WaveColoursTheSevenColumnsAndSkipsMissingLeds) {
    ManualTickSource ticks;
    ScriptedRandom random;
    MouseEffects mouse(8, ticks, random);  // LEDs 8 and up are not there
    mouse.RunFrame(MakeLight(0, 4, 4, 1, 1));
    ASSERT_EQ(mouse.LedColours().size(), 8U);
    EXPECT_EQ(mouse.LedColours()[6], WithAlpha(Wheel(1 + 1 + 42), 255));
    EXPECT_EQ(mouse.LedColours()[7], WithAlpha(Wheel(1 + 1 + 42), 255));
}

TEST(MouseEffects, CustomModeWithoutStepsIsDark) {
    ManualTickSource ticks;
    ScriptedRandom random;
    MouseEffects mouse(15, ticks, random);
    mouse.RunFrame(MakeLight(3));
    // Mode 9 is custom: RunFrame returns false and leaves the frame to RunEffectSteps.
    EXPECT_FALSE(mouse.RunFrame(MakeLight(9)));
    mouse.RunEffectSteps({}, MakeLight(9));
    // With no steps, every LED stays at the default LedColour, clearing what mode 3 showed.
    for (const auto& led : mouse.LedColours()) EXPECT_EQ(led, LedColour{});
}

TEST(PadEffects, ZonedWaveLightsBothLedsOfAZoneAndSkipsZonesBeyondTheLeds) {
    ManualTickSource ticks;
    ScriptedRandom random;
    PadEffects pad(PadKind::MousePad, 10, ticks, random);
    const LightRecord zoned = MakeLight(7, 4, 4, 1, 0, 255, 0, 0);
    for (int frame = 0; frame < 4; ++frame) pad.RunFrame(zoned);
    // The lit place has run against the direction from entry 0 to entry 7, then 6.
    ASSERT_EQ(pad.LedColours().size(), 10U);  // zone LEDs 10-14 are not there
    for (int k = 0; k < 7; ++k) {
        // Zone k lights LED k+1 with its Reactive intensity scaled by 255 and shifted right by 8;
        // for example, 255 becomes 254.
        const int alpha = (255 * pad.Reactive().Reactive(k)) >> 8;
        EXPECT_EQ(pad.LedColours()[static_cast<std::size_t>(k + 1)],
                  (LedColour{255, 0, 0, static_cast<std::uint8_t>(alpha)}))
            << k;
    }
    EXPECT_GT(pad.LedColours()[1].alpha, 0);
    EXPECT_EQ(pad.Reactive().Pattern()[6], 1);
}

// The flowing waves hold their colours while the LED where the wave enters glows, and turn in
// the very frame its intensity has decayed to 0.
struct FlowCase {
    const char* name;
    int mode;  // 5: the mouse's flowing wave, 6: the pad's and the headset's
    PadKind kind;
    std::size_t ledCount;
    // A direction of 1 is forward, with the entry at LED 0. A direction of 0 is backward, with the
    // entry at the last LED of the ramp.
    int direction;
    int entryLed;
    int entryColourStep;  // the entry's place in the colour ramp
};

template <typename Lights>
void CheckHoldEndsWithTheEntryGlow(Lights& lights, const FlowCase& c) {
    const LightRecord flow = MakeLight(c.mode, 4, 4, c.direction, 1);
    const auto entry = static_cast<std::size_t>(c.entryLed);
    int turns = 0;
    int holds = 0;
    for (int frame = 0; frame < 120; ++frame) {
        const LedColour before = lights.LedColours()[entry];
        lights.RunFrame(flow);
        const LedColour shown = lights.LedColours()[entry];
        if (lights.Reactive().Reactive(c.entryColourStep) == 0) {
            ++turns;
            const Rgb due = Wheel((lights.Phase() + 12 * c.entryColourStep) % kWheelTurn);
            EXPECT_EQ((Rgb{shown.red, shown.green, shown.blue}), due) << c.name << " " << frame;
        } else {
            ++holds;
            EXPECT_EQ((Rgb{shown.red, shown.green, shown.blue}),
                      (Rgb{before.red, before.green, before.blue}))
                << c.name << " " << frame;
        }
    }
    EXPECT_GT(turns, 0) << c.name;
    EXPECT_GT(holds, 0) << c.name;
}

TEST(FlowingWaves, ColoursTurnInTheFrameTheEntryGoesDark) {
    const FlowCase cases[] = {
        {"pad forward", 6, PadKind::MousePad, 15, 1, 0, 0},
        {"pad backward", 6, PadKind::MousePad, 15, 0, 14, 14},
        {"headset forward", 6, PadKind::Headset, 13, 1, 0, 0},
        {"mouse forward", 5, PadKind::MousePad, 15, 1, 0, 0},
        {"mouse backward", 5, PadKind::MousePad, 15, 0, 6, 6},
    };
    for (const FlowCase& c : cases) {
        ManualTickSource ticks;
        ScriptedRandom random;
        if (c.mode == 5) {
            MouseEffects mouse(c.ledCount, ticks, random);
            CheckHoldEndsWithTheEntryGlow(mouse, c);
        } else {
            PadEffects pad(c.kind, c.ledCount, ticks, random);
            CheckHoldEndsWithTheEntryGlow(pad, c);
        }
    }
}

TEST(PadEffects, FlowingWaveShowsTheTurningColourWhenLedZeroFallsFromOneToZero) {
    ManualTickSource ticks;
    ScriptedRandom random;
    PadEffects pad(PadKind::MousePad, 15, ticks, random);
    const LightRecord flow = MakeLight(6, 4, 4, 1, 1);
    for (int frame = 0; frame < 17; ++frame) pad.RunFrame(flow);
    EXPECT_EQ(pad.Reactive().Reactive(0), 1);
    // An intensity of 1 scales to alpha 0, since (255*1)>>8 is 0, yet the colour is still held.
    EXPECT_EQ(pad.LedColours()[0], (LedColour{255, 255, 255, 0})) << "still held";
    pad.RunFrame(flow);  // frame 17
    EXPECT_EQ(pad.Reactive().Reactive(0), 0);
    EXPECT_EQ(pad.LedColours()[0], (LedColour{255, 99, 0, 0}));
}

TEST(PadEffects, ZonedWaveWithColourCyclingKeepsTurningInBothDirections) {
    // In each direction and every frame, zone k paints both LED k+1 and LED 14-k with Wheel at the
    // phase plus 12k.
    for (const int direction : {0, 1}) {
        ManualTickSource ticks;
        ScriptedRandom random;
        PadEffects pad(PadKind::MousePad, 15, ticks, random);
        const LightRecord zoned = MakeLight(7, 4, 4, direction, 1);
        for (int frame = 0; frame < 100; ++frame) {
            pad.RunFrame(zoned);
            for (int k = 0; k < 7; ++k) {
                const Rgb due = Wheel((pad.Phase() + 12 * k) % kWheelTurn);
                for (const std::size_t led : {std::size_t(k + 1), std::size_t(14 - k)}) {
                    const LedColour& shown = pad.LedColours()[led];
                    EXPECT_EQ((Rgb{shown.red, shown.green, shown.blue}), due)
                        << direction << " " << frame << " " << led;
                }
            }
        }
    }
}

TEST(PadEffects, FlowingWaveTriggersEverySecondFrame) {
    ManualTickSource ticks;
    ScriptedRandom random;
    PadEffects pad(PadKind::MousePad, 15, ticks, random);
    const LightRecord flow = MakeLight(6, 4, 4, 1, 0, 0, 255, 0);
    pad.RunFrame(flow);
    EXPECT_EQ(pad.LedColours()[0].alpha, 214);
    EXPECT_EQ(pad.Reactive().Pattern()[1], 1);
    // A new trigger starts only every second frame, so the wave reaches LED 1 at frame three, not
    // frame two.
    pad.RunFrame(flow);  // no trigger: LED 1 stays dark
    EXPECT_EQ(pad.LedColours()[1].alpha, 0);
    pad.RunFrame(flow);
    EXPECT_EQ(pad.LedColours()[1].alpha, 214);
}

TEST(PadEffects, HeadsetWaveSpacesItsLedsFurtherApart) {
    ManualTickSource ticks;
    ScriptedRandom random;
    PadEffects headset(PadKind::Headset, 13, ticks, random);
    PadEffects pad(PadKind::MousePad, 13, ticks, random);
    const LightRecord wave = MakeLight(0, 4, 4, 1, 1);
    headset.RunFrame(wave);
    pad.RunFrame(wave);
    // LED 2's wheel offset is 32 on the headset against 14 on the pad.
    EXPECT_EQ(headset.LedColours()[2], WithAlpha(Wheel(1 + 1 + 32), 255));
    EXPECT_EQ(pad.LedColours()[2], WithAlpha(Wheel(1 + 1 + 14), 255));
    const LightRecord fixed = MakeLight(0, 4, 4, 1, 0, 9, 9, 9);
    headset.RunFrame(fixed);  // phase 1 stepped over 96 by 3
    EXPECT_EQ(headset.Phase(), 4);
    // With colour cycling off, LED 1's alpha comes from kShortBreathingCurve[14], scaled by 255
    // and shifted right by 8.
    EXPECT_EQ(headset.LedColours()[1].alpha, (255 * kShortBreathingCurve[14]) >> 8);
}

}  // namespace
}  // namespace korvan::devices::effects
