#pragma once
// The effect steps every device kind shares: the cyclic counter, the whole-device steps
// (breathing, static, spectrum, flash, off) with their counters, and the reacting intensities
// with the wave pattern that the flowing and reacting effects decay, trigger and rotate.
#include <array>
#include <cstdint>
#include <span>

#include "devices/effects/LedColour.h"
#include "devices/effects/LightRecords.h"
#include "devices/effects/Sources.h"
#include "devices/effects/Tables.h"

namespace korvan::devices::effects {

// Counts up (direction not 0) by delta, wrapping to 0 at limit, or down, wrapping to
// limit - delta below 0. A value already outside 0..limit-1 wraps the same way, so the result is
// always a valid index below limit.
constexpr int Step(int direction, int limit, int value, int delta) {
    if (direction != 0) {
        const int next = value + delta;
        return next >= limit || next < 0 ? 0 : next;
    }
    const int next = value - delta;
    if (next >= 0 && next < limit) return next;
    const int wrapped = limit - delta;
    return wrapped >= 0 && wrapped < limit ? wrapped : 0;
}

// The counters of the whole-device steps.
struct EffectCounters {
    int phase = 0;
    int hue = 0;
    bool blinkOn = false;
    std::uint32_t lastToggle = 0;  // tick of the last flash toggle
};

void StepBreathing(EffectCounters& counters, const LightRecord& light, std::span<LedColour> leds);
void StepBreathingFourColours(EffectCounters& counters, const LightRecord& light,
                              std::span<LedColour> leds);
void StepStatic(const LightRecord& light, std::span<LedColour> leds);
void StepSpectrum(EffectCounters& counters, const LightRecord& light, std::span<LedColour> leds);
void StepFlash(EffectCounters& counters, const LightRecord& light, const TickSource& ticks,
               std::span<LedColour> leds);
void StepFlashFourColours(EffectCounters& counters, const LightRecord& light,
                          const TickSource& ticks, std::span<LedColour> leds);
void StepOff(std::span<LedColour> leds);

// Milliseconds of one flash half-period at a speed level.
constexpr std::uint32_t FlashHalfPeriodMs(int speed) {
    return static_cast<std::uint32_t>(SpeedTicks(speed)) * 200U;
}

// Reacting intensity per light position and the 23-place pattern the flowing waves rotate.
class ReactiveState {
  public:
    static constexpr int kPositions = 170;
    static constexpr int kPatternLength = 23;

    // Lowers the intensity of one position by a step that depends on its value and the mode.
    void DecayReactive(int position, int mode);
    // Base behaviour: positions 0-8 whose pattern entry is set go to 255.
    void TriggerReactive();
    // Pad and headset: every position below count whose pattern entry is set goes to 255.
    void TriggerReactiveAll(int count);
    // Rotates the first length pattern entries by one place (direction not 0: upwards).
    void RotateWave(int direction, int length = kPatternLength);
    void ClearReactive();

    std::uint8_t Reactive(int position) const;
    void SetReactive(int position, std::uint8_t value);
    std::span<std::uint8_t, kPositions> Values() { return reactive_; }
    std::span<const std::uint8_t, kPositions> Values() const { return reactive_; }
    std::span<std::uint8_t, kPatternLength> Pattern() { return wavePattern_; }
    std::span<const std::uint8_t, kPatternLength> Pattern() const { return wavePattern_; }

  private:
    std::array<std::uint8_t, kPositions> reactive_{};
    std::array<std::uint8_t, kPatternLength> wavePattern_{};
};

// The decay step for a value in a mode, never below 0.
std::uint8_t DecayedValue(std::uint8_t value, int mode);

}  // namespace korvan::devices::effects
