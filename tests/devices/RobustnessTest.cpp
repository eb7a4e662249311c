// Light settings, steps, lists, key events and audio levels straight from a random source: every
// field may hold any byte. Run under the sanitizers, this shows that no table is read outside.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "devices/effects/KeyboardEffectEngine.h"
#include "devices/effects/SmallDeviceEffects.h"
#include "devices/effects/Sources.h"

namespace korvan::devices::effects {
namespace {

// Builds a light record whose mode, brightness and speed are in range unless random.Below(4) gives
// 0, when each takes any byte. Mode is otherwise below modeLimit, and brightness and speed
// otherwise 0 to 4. Direction, the three colours and zzccLedMode always take any byte, while
// colourful and present are 0 or 1.
LightRecord RandomLight(SeededRandom& random, int modeLimit) {
    LightRecord light;
    auto byte = [&random] { return static_cast<std::uint8_t>(random.Below(256)); };
    light.lightMode =
        static_cast<std::uint8_t>(random.Below(4) == 0 ? byte() : random.Below(modeLimit));
    light.brightness = random.Below(4) == 0 ? byte() : static_cast<std::uint8_t>(random.Below(5));
    light.speed = random.Below(4) == 0 ? byte() : static_cast<std::uint8_t>(random.Below(5));
    light.direction = byte();
    light.colourful = static_cast<std::uint8_t>(random.Below(2));
    light.red = byte();
    light.green = byte();
    light.blue = byte();
    light.present = static_cast<std::uint8_t>(random.Below(2));
    light.zzccLedMode = byte();
    return light;
}

std::vector<EffectStep> RandomSteps(SeededRandom& random) {
    // Zero to three steps, so the empty step list is covered.
    std::vector<EffectStep> steps(random.Below(4));
    for (auto& step : steps) {
        step.light = RandomLight(random, 7);
        // Times run from -50 to 349, so zero and negative durations reach the step runner.
        step.time = static_cast<std::int32_t>(random.Below(400)) - 50;
    }
    return steps;
}

std::vector<LightRecord> RandomList(SeededRandom& random) {
    // Up to 199 records, which is longer than any per-key table, with modes mostly below 6.
    std::vector<LightRecord> list(random.Below(200));
    for (auto& element : list) element = RandomLight(random, 6);
    return list;
}

TEST(Robustness, KeyboardSurvivesAnyInput) {
    SeededRandom random(11);
    // The counter starts 4096 ticks before the 32-bit wrap, and each frame adds up to 119 ticks.
    // Elapsed-time arithmetic therefore crosses the wrap within the first few rounds.
    ManualTickSource ticks(0xFFFFF000U);  // close to wrapping
    KeyboardEffectEngine engine(ticks, random);
    BeatTotal beat;
    std::array<std::uint8_t, kKeyIndexCount> positions{};
    // Every key position is any byte, so position lookups get values that no layout defines.
    for (auto& p : positions) p = static_cast<std::uint8_t>(random.Below(256));
    engine.SetKeyPositions(positions);
    for (int round = 0; round < 300; ++round) {
        // A mode limit of 40 sends modes well past the usual 0 to 6 range of the steps and lists.
        LightRecord light = RandomLight(random, 40);
        AudioLightRecord audio{static_cast<std::uint8_t>(random.Below(9)), 1, 2, 3, 4, 5, 6,
                               static_cast<std::uint8_t>(random.Below(2)), 0};
        const auto steps = RandomSteps(random);
        const auto list = RandomList(random);
        // Only every third round resets and prepares the engine for the new light. Other rounds
        // run the new light on state left by an earlier one.
        if (round % 3 == 0) {
            engine.ResetEffects();
            engine.PrepareEffect(light);
        }
        engine.RestartKeyEffects(list);
        for (int frame = 0; frame < 30; ++frame) {
            ticks.Advance(random.Below(120));
            // Key indices run from -20 to 279, so negative and past-the-end keys arrive, each with
            // an event type from 0 to 3.
            engine.OnKeyEvent(static_cast<int>(random.Below(300)) - 20,
                              static_cast<int>(random.Below(4)), light);
            AudioLevels levels{};
            // Values up to 0xFFFFFFFE wrap to negatives when cast to int32, so levels cover nearly
            // the whole signed range.
            for (auto& level : levels) level = static_cast<std::int32_t>(random.Below(0xFFFFFFFFU));
            engine.ReceiveAudioLevels(levels, light, audio, beat);
            if (random.Below(8) == 0) engine.StartBeatRipple();
            // Steps run only when RunFrame reports that the mode was not handled, as the program
            // does.
            if (!engine.RunFrame(light, audio)) engine.RunEffectSteps(steps, light);
            engine.RunKeyEffects(list);
            // The mode changes mid-round without PrepareEffect, so frames see a mode the engine
            // was not prepared for.
            if (random.Below(10) == 0)
                light.lightMode = static_cast<std::uint8_t>(random.Below(40));
        }
    }
    // The test passes by finishing; under the sanitizers, any read outside a table fails the run.
    SUCCEED();
}

TEST(Robustness, SmallDevicesSurviveAnyInput) {
    SeededRandom random(5);
    ManualTickSource ticks(0);
    for (int round = 0; round < 200; ++round) {
        // LED counts from 0 to 199 include zero LEDs and counts beyond the preview limit.
        const auto count = static_cast<std::size_t>(random.Below(200));
        PadEffects pad(random.Below(2) == 0 ? PadKind::MousePad : PadKind::Headset, count, ticks,
                       random);
        MouseEffects mouse(count, ticks, random);
        const auto steps = RandomSteps(random);
        const auto list = RandomList(random);
        pad.RestartKeyEffects(list);
        mouse.RestartKeyEffects(list);
        for (int frame = 0; frame < 30; ++frame) {
            const LightRecord light = RandomLight(random, 13);
            ticks.Advance(random.Below(300));
            if (random.Below(6) == 0) mouse.OnPressNotification(light);
            if (random.Below(20) == 0) mouse.ResetAnimation();
            if (!pad.RunFrame(light)) pad.RunEffectSteps(steps, light);
            if (!mouse.RunFrame(light)) mouse.RunEffectSteps(steps, light);
            pad.RunKeyEffects(list);
            mouse.RunKeyEffects(list);
        }
        // The colour list is capped at kMaxPreviewLeds, so a count of 0 gives an empty list.
        EXPECT_EQ(pad.LedColours().size(), std::min<std::size_t>(count, kMaxPreviewLeds));
    }
}

}  // namespace
}  // namespace korvan::devices::effects
