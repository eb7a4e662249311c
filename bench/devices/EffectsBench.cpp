// Time per frame of every light mode over the keyboard's 170 LEDs (and of the small devices'
// renderers), with the heap allocations counted per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "devices/effects/KeyboardEffectEngine.h"
#include "devices/effects/KeyboardTables.h"
#include "devices/effects/SmallDeviceEffects.h"
#include "devices/effects/Sources.h"

namespace {

namespace fx = korvan::devices::effects;

fx::LightRecord Light(int mode) {
    fx::LightRecord light;
    light.lightMode = static_cast<std::uint8_t>(mode);
    light.brightness = 4;
    light.speed = 4;
    light.direction = 1;
    light.colourful = 1;
    light.red = 255;
    light.green = 80;
    return light;
}

std::vector<fx::EffectStep> Steps() {
    std::vector<fx::EffectStep> steps(5);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].light = Light(static_cast<int>(i));
        steps[i].time = 300;
    }
    return steps;
}

// Moves the allocations made between start and end into a per-frame counter.
void ReportAllocations(benchmark::State& state, std::uint64_t before) {
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] =
        frames > 0 ? static_cast<double>(korvan::bench::AllocationCount() - before) / frames : 0.0;
}

void KeyboardFrame(benchmark::State& state, int mode, int audioStyle) {
    fx::ManualTickSource ticks(1000);
    fx::SeededRandom random(3);
    fx::KeyboardEffectEngine engine(ticks, random);
    fx::BeatTotal beat;
    std::array<std::uint8_t, fx::kKeyIndexCount> positions{};
    for (int k = 0; k < fx::kKeyIndexCount; ++k)
        positions[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k < 126 ? k : 255);
    engine.SetKeyPositions(positions);
    const fx::LightRecord light = Light(mode);
    fx::AudioLightRecord audio{};
    audio.audioMode = static_cast<std::uint8_t>(audioStyle);
    audio.sevenColour = 1;
    const auto steps = Steps();
    engine.ResetEffects();
    engine.PrepareEffect(light);
    fx::AudioLevels levels{};
    int frame = 0;
    const std::uint64_t before = korvan::bench::AllocationCount();
    for (auto _ : state) {
        ++frame;
        ticks.Advance(50);
        if ((frame & 15) == 0) {
            // Keep the reacting modes busy: a press, and its release a little later.
            engine.OnKeyEvent(30 + (frame & 63), 1, light);
        } else if ((frame & 15) == 8) {
            engine.OnKeyEvent(30 + ((frame - 8) & 63), 2, light);
        }
        if (mode == 29) {
            for (std::size_t b = 0; b < levels.size(); ++b)
                levels[b] = static_cast<std::int32_t>(
                    (b * 97 + static_cast<std::size_t>(frame) * 131) % 2400);
            engine.ReceiveAudioLevels(levels, light, audio, beat);
        }
        if (!engine.RunFrame(light, audio)) engine.RunEffectSteps(steps, light);
        benchmark::DoNotOptimize(engine.LedColours().data());
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, before);
}

void KeyEffectList(benchmark::State& state) {
    fx::ManualTickSource ticks(0);
    fx::SeededRandom random(3);
    fx::KeyboardEffectEngine engine(ticks, random);
    std::vector<fx::LightRecord> list(170);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i] = Light(static_cast<int>(i % 5));
        list[i].present = 1;
    }
    engine.RestartKeyEffects(list);
    const std::uint64_t before = korvan::bench::AllocationCount();
    for (auto _ : state) {
        ticks.Advance(1);
        engine.RunKeyEffects(list);
        benchmark::DoNotOptimize(engine.LedColours().data());
    }
    ReportAllocations(state, before);
}

template <typename Lights>
void SmallFrame(benchmark::State& state, Lights& lights, int mode, fx::ManualTickSource& ticks) {
    const fx::LightRecord light = Light(mode);
    const auto steps = Steps();
    const std::uint64_t before = korvan::bench::AllocationCount();
    for (auto _ : state) {
        ticks.Advance(50);
        if (!lights.RunFrame(light)) lights.RunEffectSteps(steps, light);
        benchmark::DoNotOptimize(lights.LedColours().data());
    }
    ReportAllocations(state, before);
}

void PadFrame(benchmark::State& state, fx::PadKind kind, int mode) {
    fx::ManualTickSource ticks(0);
    fx::SeededRandom random(3);
    fx::PadEffects pad(kind, 15, ticks, random);
    SmallFrame(state, pad, mode, ticks);
}

void MouseFrame(benchmark::State& state, int mode) {
    fx::ManualTickSource ticks(0);
    fx::SeededRandom random(3);
    fx::MouseEffects mouse(15, ticks, random);
    mouse.OnPressNotification(Light(6));
    SmallFrame(state, mouse, mode, ticks);
}

const bool registered = [] {
    for (int mode = 0; mode <= 34; ++mode) {
        if (mode == 29) {
            for (int style = 0; style <= 6; ++style) {
                benchmark::RegisterBenchmark(
                    ("Keyboard/mode:29/style:" + std::to_string(style)).c_str(), KeyboardFrame, 29,
                    style);
            }
            continue;
        }
        benchmark::RegisterBenchmark(("Keyboard/mode:" + std::to_string(mode)).c_str(),
                                     KeyboardFrame, mode, 0);
    }
    benchmark::RegisterBenchmark("Keyboard/key_effect_list", KeyEffectList);
    for (int mode = 0; mode <= 9; ++mode) {
        benchmark::RegisterBenchmark(("Pad/mode:" + std::to_string(mode)).c_str(), PadFrame,
                                     fx::PadKind::MousePad, mode);
        benchmark::RegisterBenchmark(("Headset/mode:" + std::to_string(mode)).c_str(), PadFrame,
                                     fx::PadKind::Headset, mode);
    }
    for (int mode = 0; mode <= 10; ++mode) {
        benchmark::RegisterBenchmark(("Mouse/mode:" + std::to_string(mode)).c_str(), MouseFrame,
                                     mode);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
