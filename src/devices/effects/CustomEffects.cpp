#include "devices/effects/CustomEffects.h"

#include <algorithm>

#include "devices/effects/BaseSteps.h"
#include "devices/effects/Tables.h"

namespace korvan::devices::effects {

namespace {

// Pass thresholds of the colour cycle step, by speed level.
constexpr std::array<int, 5> kCycleThresholds = {8, 5, 3, 1, 0};

enum StepMode : int { kBreathing = 0, kSteady = 1, kBlink = 2, kWave = 4, kColourCycle = 5 };
enum ListMode : int {
    kListBreathing = 0,
    kListSteady = 1,
    kListBlink = 2,
    kListCycle = 3,
    kListDark = 4
};

Rgb ColourOf(const LightRecord& light) {
    return {light.red, light.green, light.blue};
}

std::uint8_t AlphaFrom(int level, int value) {
    return static_cast<std::uint8_t>((level * value) >> 8);
}

int Advance(int value, int limit) {
    const int next = value + 1;
    return next >= limit || next < 0 ? 0 : next;
}

}  // namespace

void EffectStepPlayer::Restart() {
    *this = EffectStepPlayer{};
}

void EffectStepPlayer::Run(std::span<const EffectStep> steps, const LightRecord& light,
                           const TickSource& ticks, std::span<LedColour> leds,
                           std::size_t keyCount) {
    if (steps.empty()) {
        StepOff(leds);
        return;
    }
    const std::uint32_t now = ticks.NowMs();
    if (!started_) {
        started_ = true;
        stepBegan_ = now;
    }
    if (stepIndex_ >= steps.size()) stepIndex_ = 0;
    if (static_cast<std::int64_t>(now - stepBegan_) > steps[stepIndex_].time) {
        stepIndex_ = stepIndex_ + 1 < steps.size() ? stepIndex_ + 1 : 0;
        stepBegan_ = now;
    }
    const LightRecord& step = steps[stepIndex_].light;
    const auto keys = leds.first(std::min(keyCount, leds.size()));
    const int level = BrightnessLevel(step.brightness);
    const Rgb colour = ColourOf(step);

    passes_ = passes_ + 1 >= 255 ? 0 : passes_ + 1;
    const int threshold = step.lightMode == kColourCycle
                              ? kCycleThresholds[static_cast<std::size_t>(SpeedIndex(step.speed))]
                              : SpeedTicks(step.speed);
    const bool due = passes_ >= threshold;
    if (due) passes_ = 0;

    switch (step.lightMode) {
        case kBreathing: {
            if (counter_ >= 128) counter_ = 0;
            if (due) counter_ = Advance(counter_, 128);
            const Rgb shown = step.colourful ? Wheel(0) : colour;
            const auto alpha =
                AlphaFrom(level, kBreathingCurve[static_cast<std::size_t>(counter_)]);
            std::fill(keys.begin(), keys.end(), WithAlpha(shown, alpha));
            break;
        }
        case kSteady:
            if (due)
                std::fill(keys.begin(), keys.end(),
                          WithAlpha(colour, static_cast<std::uint8_t>(level)));
            break;
        case kBlink: {
            counter_ = Advance(counter_ >= 128 ? 0 : counter_, 128);
            if (now - lastToggle_ >= FlashHalfPeriodMs(light.speed)) {
                blinkOn_ = !blinkOn_;
                lastToggle_ = now;
                blinkPosition_ = counter_ + 14;
            }
            const LedColour shown = blinkOn_
                                        ? WithAlpha(step.colourful ? Wheel(blinkPosition_) : colour,
                                                    static_cast<std::uint8_t>(level))
                                        : LedColour{};
            std::fill(keys.begin(), keys.end(), shown);
            break;
        }
        case kWave: {
            if (counter_ >= kWheelTurn) counter_ = 0;
            if (due) counter_ = Advance(counter_, kWheelTurn);
            const int d = step.direction == 0 ? Advance(counter_, kWheelTurn)
                                              : std::min(kWheelTurn - counter_, kWheelTurn - 1);
            for (std::size_t j = 0; j < keys.size(); ++j) {
                const int offset = static_cast<int>(j) * 12;
                if (step.colourful) {
                    keys[j] = WithAlpha(Wheel((d + offset) % kWheelTurn),
                                        static_cast<std::uint8_t>(level));
                } else {
                    const auto alpha = AlphaFrom(
                        level,
                        kShortBreathingCurve[static_cast<std::size_t>((d + offset + 12) % 96)]);
                    keys[j] = WithAlpha(colour, alpha);
                }
            }
            break;
        }
        case kColourCycle: {
            if (counter_ >= kWheelTurn) counter_ = 0;
            if (due) counter_ = Advance(counter_, kWheelTurn);
            std::fill(keys.begin(), keys.end(),
                      WithAlpha(Wheel(counter_), static_cast<std::uint8_t>(level)));
            break;
        }
        default:
            break;  // mode 3 and unknown modes leave the frame
    }
}

void KeyEffectList::Restart(std::span<const LightRecord> list) {
    states_.fill(ElementState{});
    const std::size_t count = std::min(list.size(), kMaxElements);
    for (std::size_t i = 0; i < count; ++i) states_[i].period = SpeedTicks(list[i].speed);
}

void KeyEffectList::Apply(std::span<const LightRecord> list, const TickSource& ticks,
                          std::span<LedColour> leds) {
    const std::size_t count = std::min({list.size(), leds.size(), kMaxElements});
    const std::uint32_t now = ticks.NowMs();
    for (std::size_t i = 0; i < count; ++i) {
        const LightRecord& element = list[i];
        if (element.present == 0) continue;
        ElementState& state = states_[i];
        const int level = BrightnessLevel(element.brightness);
        const auto full = static_cast<std::uint8_t>(level);
        const Rgb colour = ColourOf(element);
        switch (element.lightMode) {
            case kListBreathing:
                state.phase += element.speed + 4;
                if (state.phase >= 128) {
                    state.phase = 0;
                    state.position = state.position + 1 > kWheelTurn ? 0 : state.position + 1;
                }
                leds[i] = WithAlpha(
                    element.colourful ? Wheel(state.position) : colour,
                    AlphaFrom(level, kBreathingCurve[static_cast<std::size_t>(state.phase)]));
                break;
            case kListSteady:
                leds[i] = WithAlpha(colour, full);
                break;
            case kListCycle:
                if (++state.passes >= state.period) {
                    state.passes = 0;
                    state.position = Advance(state.position, kWheelTurn);
                }
                leds[i] = WithAlpha(Wheel(state.position), full);
                break;
            case kListBlink:
                if (now - state.lastToggle >= FlashHalfPeriodMs(element.speed)) {
                    state.blinkOn = !state.blinkOn;
                    state.lastToggle = now;
                    state.position += 14;
                    if (state.position > kWheelTurn - 1) state.position = 0;
                }
                leds[i] = state.blinkOn
                              ? WithAlpha(element.colourful ? Wheel(state.position) : colour, full)
                              : LedColour{};
                break;
            case kListDark:
                leds[i] = LedColour{};
                break;
            default:
                break;
        }
    }
}

}  // namespace korvan::devices::effects
