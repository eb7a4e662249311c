/*
 * Renders preview frames for the mouse pad, headset and mouse. SmallDeviceLights owns the LED
 * array, capped at kMaxPreviewLeds, along with the counters and reacting state. It passes its LED
 * span to the shared step functions, the custom step player and the key effect list, and Put and
 * Shown ignore LEDs beyond count_. PadEffects and MouseEffects map light.lightMode to a renderer
 * in RunFrame and return false for modes left to the custom steps. The flowing waves trigger the
 * reactive pattern, rotate it, decay each LED and draw colour scaled by its intensity.
 */
#include "devices/effects/SmallDeviceEffects.h"

#include <algorithm>

#include "devices/effects/Tables.h"

namespace korvan::devices::effects {

namespace {

Rgb Chosen(const LightRecord& light) {
    return {light.red, light.green, light.blue};
}

// The pad's zoned wave: zone k lights two LEDs.
constexpr std::array<std::array<std::uint8_t, 2>, 7> kPadZones = {
    {{1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}}};

// The mouse's seven LED columns; 255 pads the shorter ones.
constexpr std::array<std::array<std::uint8_t, 3>, 7> kMouseColumns = {
    {{0, 13, 255}, {1, 12, 255}, {2, 11, 255}, {3, 10, 255}, {4, 9, 255}, {5, 8, 255}, {6, 14, 7}}};
constexpr int kMouseColumnCount = static_cast<int>(kMouseColumns.size());

}  // namespace

// ---- shared

SmallDeviceLights::SmallDeviceLights(std::size_t ledCount, const TickSource& ticks,
                                     RandomSource& random)
    : ticks_(ticks), random_(random), count_(std::min(ledCount, kMaxPreviewLeds)) {
    // The page's LED pictures start white; the flowing waves keep that colour until they turn.
    leds_.fill({255, 255, 255, 255});
    // This is the base version even for MouseEffects; rippleStarted_ starts out false through its
    // own initializer.
    ResetAnimation();
}

void SmallDeviceLights::RunEffectSteps(std::span<const EffectStep> steps,
                                       const LightRecord& light) {
    stepPlayer_.Run(steps, light, ticks_, Leds(), count_);
}

void SmallDeviceLights::RunKeyEffects(std::span<const LightRecord> list) {
    keyEffects_.Apply(list, ticks_, Leds());
}

void SmallDeviceLights::ResetAnimation() {
    reactive_.ClearReactive();
    reactive_.Pattern()[0] = 1;
}

// The alpha is narrowed to uint8, so callers keep it within 0 to 255.
void SmallDeviceLights::Put(std::size_t led, Rgb colour, int alpha) {
    if (led < count_) leds_[led] = WithAlpha(colour, static_cast<std::uint8_t>(alpha));
}

// The colour part last written to an LED; black for positions beyond count_.
Rgb SmallDeviceLights::Shown(std::size_t led) const {
    if (led >= count_) return {};
    const LedColour& shown = leds_[led];
    return {shown.red, shown.green, shown.blue};
}

// ---- mouse pad and headset

PadEffects::PadEffects(PadKind kind, std::size_t ledCount, const TickSource& ticks,
                       RandomSource& random)
    : SmallDeviceLights(ledCount, ticks, random), kind_(kind) {}

// Modes 5 and those above 8 return false without touching the LEDs.
bool PadEffects::RunFrame(const LightRecord& light) {
    switch (light.lightMode) {
        case 0:
            Wave(light);
            break;
        case 1:
            StepSpectrum(counters_, light, Leds());
            break;
        case 2:
            StepBreathing(counters_, light, Leds());
            break;
        case 3:
            StepStatic(light, Leds());
            break;
        case 4:
            StepFlash(counters_, light, ticks_, Leds());
            break;
        case 6:
            FlowingWave(light);
            break;
        case 7:
            ZonedWave(light);
            break;
        case 8:
            StepOff(Leds());
            break;
        default:
            return false;
    }
    return true;
}

// The headset spaces LEDs 16 wheel steps apart (the pad uses 7). In the plain case the headset
// also steps the phase by 3 per frame and uses 10 per LED with no +1 offset. For example, on the
// headset, phase 30 and LED 2 give curve index 50.
void PadEffects::Wave(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    const bool headset = kind_ == PadKind::Headset;
    if (light.colourful) {
        counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
        const int spacing = headset ? 16 : 7;
        for (std::size_t i = 0; i < count_; ++i) {
            Put(i, Wheel((counters_.phase + 1 + spacing * static_cast<int>(i)) % kWheelTurn),
                level);
        }
        return;
    }
    counters_.phase = Step(light.direction, 96, counters_.phase, headset ? 3 : 1);
    for (std::size_t i = 0; i < count_; ++i) {
        const int index = headset ? counters_.phase + 10 * static_cast<int>(i)
                                  : counters_.phase + 1 + 7 * static_cast<int>(i);
        Put(i, Chosen(light),
            (level * kShortBreathingCurve[static_cast<std::size_t>(index % 96)]) >> 8);
    }
}

// triggerFrame_ flips on every call, so the pattern triggers and rotates only on every second
// frame; on the other frames the LEDs only decay.
void PadEffects::TriggerAndRotate(int direction, int length) {
    triggerFrame_ = !triggerFrame_;
    if (!triggerFrame_) return;
    reactive_.TriggerReactiveAll(static_cast<int>(count_));
    reactive_.RotateWave(direction, length);
}

// The entry LED is the first one when direction is nonzero and the last otherwise. While the wave
// is lit there in the colourful case, every LED keeps its shown colour, so colours do not shift
// under a passing wave. New wheel colours are taken only once the entry is dark.
void PadEffects::FlowingWave(const LightRecord& light) {
    counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
    TriggerAndRotate(light.direction, ReactiveState::kPatternLength);
    for (std::size_t i = 0; i < count_; ++i)
        reactive_.DecayReactive(static_cast<int>(i), light.lightMode);
    const int level = BrightnessLevel(light.brightness);
    const int entry = light.direction != 0 ? 0 : static_cast<int>(count_) - 1;
    const bool keep = light.colourful && reactive_.Reactive(entry) != 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const Rgb colour = !light.colourful ? Chosen(light)
                           : keep
                               ? Shown(i)
                               : Wheel((counters_.phase + 12 * static_cast<int>(i)) % kWheelTurn);
        Put(i, colour, (level * reactive_.Reactive(static_cast<int>(i))) >> 8);
    }
}

void PadEffects::ZonedWave(const LightRecord& light) {
    constexpr int kZones = static_cast<int>(kPadZones.size());
    counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
    // The direction is inverted here: nonzero rotates with 0 and zero rotates with 1. The pattern
    // length is 8, one more than the 7 zones.
    TriggerAndRotate(light.direction != 0 ? 0 : 1, kZones + 1);
    for (int k = 0; k < kZones; ++k) reactive_.DecayReactive(k, light.lightMode);
    // No colour hold here: the wave comes round every 16 frames and a lit zone needs 18 to go
    // dark, so a hold on the zone where it enters would never end.
    const int level = BrightnessLevel(light.brightness);
    for (int k = 0; k < kZones; ++k) {
        const int alpha = (level * reactive_.Reactive(k)) >> 8;
        const Rgb colour =
            light.colourful ? Wheel((counters_.phase + 12 * k) % kWheelTurn) : Chosen(light);
        // Both LEDs of a zone share its colour and alpha; zone LEDs beyond count_ are dropped by
        // Put.
        for (const std::uint8_t led : kPadZones[static_cast<std::size_t>(k)])
            Put(led, colour, alpha);
    }
}

// ---- mouse

MouseEffects::MouseEffects(std::size_t ledCount, const TickSource& ticks, RandomSource& random)
    : SmallDeviceLights(ledCount, ticks, random) {}

// Mode 9 and any mode above 10 return false and leave the LEDs as they are.
bool MouseEffects::RunFrame(const LightRecord& light) {
    switch (light.lightMode) {
        case 0:
            Wave(light);
            break;
        case 1:
            StepSpectrum(counters_, light, Leds());
            break;
        case 2:
            StepBreathing(counters_, light, Leds());
            break;
        case 3:
            StepStatic(light, Leds());
            break;
        case 4:
            StepFlash(counters_, light, ticks_, Leds());
            break;
        case 5:
            FlowingWave(light);
            break;
        case 6:
            Ripple(light);
            break;
        case 7:
            StepBreathingFourColours(counters_, light, Leds());
            break;
        case 8:
            StepFlashFourColours(counters_, light, ticks_, Leds());
            break;
        case 10:
            StepOff(Leds());
            break;
        default:
            return false;
    }
    return true;
}

// Clearing the ripple flags keeps every LED dark in the ripple mode until the next press.
void MouseEffects::ResetAnimation() {
    SmallDeviceLights::ResetAnimation();
    rippleStarted_.fill(false);
}

void MouseEffects::Wave(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    const int limit = light.colourful ? kWheelTurn : 96;
    counters_.phase = Step(light.direction, limit, counters_.phase, 1);
    // Each of the 7 columns takes position phase + 1 + 7k. The 255 padding entries are skipped by
    // Put, because count_ never exceeds 170.
    for (int k = 0; k < kMouseColumnCount; ++k) {
        const int position = (counters_.phase + 1 + 7 * k) % limit;
        const Rgb colour = light.colourful ? Wheel(position) : Chosen(light);
        const int alpha =
            light.colourful
                ? level
                : (level * kShortBreathingCurve[static_cast<std::size_t>(position)]) >> 8;
        for (const std::uint8_t led : kMouseColumns[static_cast<std::size_t>(k)])
            Put(led, colour, alpha);
    }
}

// Unlike the pad, this triggers and rotates every frame, with RotateWave's default length. The
// colour hold reads the column's first LED.
void MouseEffects::FlowingWave(const LightRecord& light) {
    counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
    reactive_.TriggerReactive();
    reactive_.RotateWave(light.direction);
    for (int k = 0; k < kMouseColumnCount; ++k) reactive_.DecayReactive(k, light.lightMode);
    const int level = BrightnessLevel(light.brightness);
    const int entry = light.direction != 0 ? 0 : kMouseColumnCount - 1;
    const bool keep = light.colourful && reactive_.Reactive(entry) != 0;
    for (int k = 0; k < kMouseColumnCount; ++k) {
        const auto& column = kMouseColumns[static_cast<std::size_t>(k)];
        const Rgb colour = !light.colourful ? Chosen(light)
                           : keep           ? Shown(column[0])
                                            : Wheel((counters_.phase + 12 * k) % kWheelTurn);
        const int alpha = (level * reactive_.Reactive(k)) >> 8;
        for (const std::uint8_t led : column) Put(led, colour, alpha);
    }
}

// Outside mode 6 the notification is ignored. Each press restarts every LED at full intensity with
// a new random hue.
void MouseEffects::OnPressNotification(const LightRecord& light) {
    if (light.lightMode != 6) return;
    for (std::size_t i = 0; i < count_; ++i) {
        reactive_.SetReactive(static_cast<int>(i), 255);
        rippleHue_[i] = static_cast<std::uint8_t>(random_.Below(kWheelTurn));
        rippleStarted_[i] = true;
    }
}

// Started LEDs fade by 15 per frame, so 255 reaches 0 in 17 frames. Flags stay set after fading,
// so faded LEDs keep being written with alpha 0, and LEDs that never rippled are left untouched.
void MouseEffects::Ripple(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    for (std::size_t i = 0; i < count_; ++i) {
        if (!rippleStarted_[i]) continue;
        const int led = static_cast<int>(i);
        reactive_.SetReactive(led,
                              static_cast<std::uint8_t>(std::max(0, reactive_.Reactive(led) - 15)));
        const Rgb colour = light.colourful ? Wheel(rippleHue_[i]) : Chosen(light);
        Put(i, colour, (level * reactive_.Reactive(led)) >> 8);
    }
}

}  // namespace korvan::devices::effects
