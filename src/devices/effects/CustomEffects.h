#pragma once
// User-made lighting: the custom effect steps (a list of timed whole-device steps played in a
// loop in the modes that have no effect of their own) and the per-key effect list (one element
// per LED that overrides the frame after every pass). Both keep their own counters and timers.
#include <array>
#include <cstdint>
#include <span>

#include "devices/effects/LedColour.h"
#include "devices/effects/LightRecords.h"
#include "devices/effects/Sources.h"

namespace korvan::devices::effects {

class EffectStepPlayer {
  public:
    // Starts again at the first step with fresh counters.
    void Restart();
    // One pass of the light thread. Writes the first keyCount LEDs; an empty list darkens all.
    void Run(std::span<const EffectStep> steps, const LightRecord& light, const TickSource& ticks,
             std::span<LedColour> leds, std::size_t keyCount);

    std::size_t CurrentStep() const { return stepIndex_; }

  private:
    std::size_t stepIndex_ = 0;
    std::uint32_t stepBegan_ = 0;
    bool started_ = false;
    int passes_ = 0;   // N, the pass counter
    int counter_ = 0;  // shared by the breathing, blink, wave and colour cycle steps
    bool blinkOn_ = false;
    std::uint32_t lastToggle_ = 0;
    int blinkPosition_ = 0;
};

class KeyEffectList {
  public:
    static constexpr std::size_t kMaxElements = 170;

    // Counters, positions and blink timers to 0; each element's period from its speed.
    void Restart(std::span<const LightRecord> list);
    // Element i acts on LED i; absent elements and LEDs without an element keep their frame.
    void Apply(std::span<const LightRecord> list, const TickSource& ticks,
               std::span<LedColour> leds);

  private:
    struct ElementState {
        int phase = 0;
        int position = 0;
        int passes = 0;
        int period = 0;
        bool blinkOn = false;
        std::uint32_t lastToggle = 0;
    };
    std::array<ElementState, kMaxElements> states_{};
};

}  // namespace korvan::devices::effects
