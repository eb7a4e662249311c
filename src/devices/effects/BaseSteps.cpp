#include "devices/effects/BaseSteps.h"

#include <algorithm>
#include <array>

#include "devices/effects/Tables.h"

namespace korvan::devices::effects {

namespace {

void Fill(std::span<LedColour> leds, LedColour colour) {
    std::fill(leds.begin(), leds.end(), colour);
}

Rgb ChosenColour(const LightRecord& light) {
    return {light.red, light.green, light.blue};
}

std::uint8_t Scale(int value, int level) {
    return static_cast<std::uint8_t>(value * level / 256);
}

// Toggles the blink state once a half-period has passed; true when it toggled.
bool FlashToggle(EffectCounters& counters, const LightRecord& light, const TickSource& ticks) {
    const std::uint32_t now = ticks.NowMs();
    if (now - counters.lastToggle < FlashHalfPeriodMs(light.speed)) return false;
    counters.blinkOn = !counters.blinkOn;
    counters.lastToggle = now;
    return true;
}

}  // namespace

void StepBreathing(EffectCounters& counters, const LightRecord& light, std::span<LedColour> leds) {
    counters.phase = Step(light.direction, 128, counters.phase, 1);
    if (counters.phase == 0) {
        counters.hue += 16;
        if (counters.hue > kWheelTurn) counters.hue = 0;
    }
    const Rgb colour = light.colourful ? Wheel(counters.hue) : ChosenColour(light);
    const auto alpha = Scale(kBreathingCurve[static_cast<std::size_t>(counters.phase)],
                             BrightnessLevel(light.brightness));
    Fill(leds, WithAlpha(colour, alpha));
}

void StepBreathingFourColours(EffectCounters& counters, const LightRecord& light,
                              std::span<LedColour> leds) {
    counters.phase = Step(light.direction, 128, counters.phase, 1);
    if (counters.hue < 0 || counters.hue > 3) counters.hue = 0;
    if (counters.phase == 0) counters.hue = (counters.hue + 1) % 4;
    const auto alpha = Scale(kBreathingCurve[static_cast<std::size_t>(counters.phase)],
                             BrightnessLevel(light.brightness));
    Fill(leds, WithAlpha(kFixedColours[static_cast<std::size_t>(counters.hue)], alpha));
}

void StepStatic(const LightRecord& light, std::span<LedColour> leds) {
    Fill(leds, WithAlpha(ChosenColour(light), BrightnessLevel(light.brightness)));
}

void StepSpectrum(EffectCounters& counters, const LightRecord& light, std::span<LedColour> leds) {
    counters.phase = Step(light.direction, kWheelTurn, counters.phase, 1);
    Fill(leds, WithAlpha(Wheel(counters.phase), BrightnessLevel(light.brightness)));
}

void StepFlash(EffectCounters& counters, const LightRecord& light, const TickSource& ticks,
               std::span<LedColour> leds) {
    if (FlashToggle(counters, light, ticks)) {
        counters.phase += 16;
        if (counters.phase >= kWheelTurn || counters.phase < 0) counters.phase = 0;
    }
    if (!counters.blinkOn) {
        StepOff(leds);
        return;
    }
    const Rgb colour = light.colourful ? Wheel(counters.phase) : ChosenColour(light);
    Fill(leds, WithAlpha(colour, BrightnessLevel(light.brightness)));
}

void StepFlashFourColours(EffectCounters& counters, const LightRecord& light,
                          const TickSource& ticks, std::span<LedColour> leds) {
    // One colour per flash: the index moves on as a flash lights, not at its dark half too.
    if (FlashToggle(counters, light, ticks) && counters.blinkOn) counters.phase += 1;
    if (counters.phase < 0 || counters.phase > 3) counters.phase = 0;
    if (!counters.blinkOn) {
        StepOff(leds);
        return;
    }
    Fill(leds, WithAlpha(kFixedColours[static_cast<std::size_t>(counters.phase)],
                         BrightnessLevel(light.brightness)));
}

void StepOff(std::span<LedColour> leds) {
    Fill(leds, LedColour{});
}

namespace {

// The decay steps by value band: from this value upwards, drop by this much.
struct DecayBand {
    int from;
    int drop;
};
constexpr std::array<DecayBand, 5> kDecayMode0 = {{{128, 40}, {64, 30}, {32, 15}, {17, 8}, {1, 1}}};
constexpr std::array<DecayBand, 9> kDecayAudio = {
    {{144, 45}, {128, 40}, {112, 35}, {96, 30}, {80, 25}, {64, 20}, {32, 10}, {17, 5}, {1, 1}}};
constexpr std::array<DecayBand, 5> kDecayOther = {{{128, 40}, {64, 30}, {32, 10}, {17, 8}, {1, 1}}};

using DecayTable = std::array<std::uint8_t, 256>;

template <std::size_t N>
constexpr DecayTable MakeDecay(const std::array<DecayBand, N>& bands) {
    DecayTable table{};
    for (int value = 0; value < 256; ++value) {
        int drop = 0;
        for (const DecayBand& band : bands) {
            if (value >= band.from) {
                drop = band.drop;
                break;
            }
        }
        table[static_cast<std::size_t>(value)] =
            static_cast<std::uint8_t>(value > drop ? value - drop : 0);
    }
    return table;
}

constexpr DecayTable kDecayedMode0 = MakeDecay(kDecayMode0);
constexpr DecayTable kDecayedAudio = MakeDecay(kDecayAudio);
constexpr DecayTable kDecayedOther = MakeDecay(kDecayOther);

}  // namespace

std::uint8_t DecayedValue(std::uint8_t value, int mode) {
    const DecayTable& table = mode == 0    ? kDecayedMode0
                              : mode == 29 ? kDecayedAudio
                                           : kDecayedOther;
    return table[value];
}

void ReactiveState::DecayReactive(int position, int mode) {
    if (position < 0 || position >= kPositions) return;
    auto& value = reactive_[static_cast<std::size_t>(position)];
    value = DecayedValue(value, mode);
}

void ReactiveState::TriggerReactive() {
    for (std::size_t i = 0; i < 9; ++i) {
        if (wavePattern_[i] != 0) reactive_[i] = 255;
    }
}

void ReactiveState::TriggerReactiveAll(int count) {
    const int limit = std::min({count, kPositions, kPatternLength});
    for (int i = 0; i < limit; ++i) {
        if (wavePattern_[static_cast<std::size_t>(i)] != 0)
            reactive_[static_cast<std::size_t>(i)] = 255;
    }
}

void ReactiveState::RotateWave(int direction, int length) {
    length = std::clamp(length, 0, kPatternLength);
    if (length < 2) return;
    const auto first = wavePattern_.begin();
    if (direction != 0) {
        std::rotate(first, first + (length - 1), first + length);
    } else {
        std::rotate(first, first + 1, first + length);
    }
}

void ReactiveState::ClearReactive() {
    reactive_.fill(0);
    wavePattern_.fill(0);
}

std::uint8_t ReactiveState::Reactive(int position) const {
    return position >= 0 && position < kPositions ? reactive_[static_cast<std::size_t>(position)]
                                                  : 0;
}

void ReactiveState::SetReactive(int position, std::uint8_t value) {
    if (position >= 0 && position < kPositions)
        reactive_[static_cast<std::size_t>(position)] = value;
}

}  // namespace korvan::devices::effects
