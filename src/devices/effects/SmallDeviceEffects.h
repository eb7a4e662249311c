#pragma once
// Light previews of the small devices: the mouse pad and the headset (PadEffects, which differ
// only in their own wave) and the mouse (MouseEffects). Each renders one frame of its current
// mode index into its LED values, with its own counters, reacting intensities and wave pattern,
// and runs the custom effect steps and the per-LED effect list like the keyboard does.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "devices/effects/BaseSteps.h"
#include "devices/effects/CustomEffects.h"
#include "devices/effects/LedColour.h"
#include "devices/effects/LightRecords.h"
#include "devices/effects/Sources.h"

namespace korvan::devices::effects {

inline constexpr std::size_t kMaxPreviewLeds = 170;

// Shared by the small devices: LED values, counters, reacting state and the custom effects.
class SmallDeviceLights {
  public:
    SmallDeviceLights(std::size_t ledCount, const TickSource& ticks, RandomSource& random);

    void RunEffectSteps(std::span<const EffectStep> steps, const LightRecord& light);
    void RestartEffectSteps() { stepPlayer_.Restart(); }
    void RestartKeyEffects(std::span<const LightRecord> list) { keyEffects_.Restart(list); }
    void RunKeyEffects(std::span<const LightRecord> list);
    // Reacting intensities to 0 and the wave pattern to a single lit place at its start.
    void ResetAnimation();

    std::span<const LedColour> LedColours() const { return std::span(leds_).first(count_); }
    std::size_t LedCount() const { return count_; }
    const ReactiveState& Reactive() const { return reactive_; }
    int Phase() const { return counters_.phase; }

  protected:
    std::span<LedColour> Leds() { return std::span(leds_).first(count_); }
    // Sets an LED that exists; positions beyond the preview's LEDs are skipped.
    void Put(std::size_t led, Rgb colour, int alpha);
    Rgb Shown(std::size_t led) const;

    const TickSource& ticks_;
    RandomSource& random_;
    std::size_t count_;
    std::array<LedColour, kMaxPreviewLeds> leds_{};
    EffectCounters counters_{};
    ReactiveState reactive_{};

  private:
    EffectStepPlayer stepPlayer_{};
    KeyEffectList keyEffects_{};
};

enum class PadKind { MousePad, Headset };

class PadEffects : public SmallDeviceLights {
  public:
    PadEffects(PadKind kind, std::size_t ledCount, const TickSource& ticks, RandomSource& random);
    // One frame of light.lightMode; false for the custom step modes (5 and above 8).
    bool RunFrame(const LightRecord& light);

  private:
    void Wave(const LightRecord& light);
    void FlowingWave(const LightRecord& light);
    void ZonedWave(const LightRecord& light);
    void TriggerAndRotate(int direction, int length);

    PadKind kind_;
    bool triggerFrame_ = false;
};

class MouseEffects : public SmallDeviceLights {
  public:
    MouseEffects(std::size_t ledCount, const TickSource& ticks, RandomSource& random);
    // One frame of light.lightMode; false for the custom step modes (9 and unknown modes).
    bool RunFrame(const LightRecord& light);
    // The mouse's press notification: in the ripple mode every LED starts a ripple.
    void OnPressNotification(const LightRecord& light);
    void ResetAnimation();

  private:
    void Wave(const LightRecord& light);
    void FlowingWave(const LightRecord& light);
    void Ripple(const LightRecord& light);

    std::array<std::uint8_t, kMaxPreviewLeds> rippleHue_{};
    std::array<bool, kMaxPreviewLeds> rippleStarted_{};
};

}  // namespace korvan::devices::effects
