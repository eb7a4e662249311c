#include "devices/effects/KeyboardEffectEngine.h"

#include <algorithm>

#include "devices/effects/Tables.h"

namespace korvan::devices::effects {

namespace {

constexpr int kBeatThreshold = 71;
constexpr std::uint8_t kNoPosition = 255;

// Mode 17's wheel position for each area mode.
constexpr std::array<int, 4> kAreaPositions = {174, 25, 70, 95};

// Mode 25: cells around a pressed key, how much they rise on the press and fall on the release.
struct Neighbour {
    int column;
    int row;
    int rise;
    int fall;
};
constexpr std::array<Neighbour, 12> kPressPattern = {{
    {0, -1, 150, 15},
    {0, 1, 150, 15},
    {-1, 0, 150, 15},
    {1, 0, 150, 15},
    {0, -2, 90, 90},
    {0, 2, 90, 90},
    {-1, -1, 90, 90},
    {1, -1, 90, 90},
    {-1, 1, 90, 90},
    {1, 1, 90, 90},
    {-2, 0, 60, 90},
    {2, 0, 60, 90},
}};

enum Mode : int {
    kColumnWave = 1,
    kColumnPulse = 2,
    kPathWave = 3,
    kSpectrum = 4,
    kColumnBreathing = 5,
    kRingColours = 6,
    kHoldAndFade = 7,
    kSpreadingRipple = 8,
    kRowRipple = 9,
    kTwinkle = 10,
    kHueDrift = 11,
    kRowWave = 12,
    kBouncingRipple = 13,
    kShow = 14,
    kPathPulse = 15,
    kCornerRipple = 16,
    kArea = 17,
    kRingWave = 18,
    kCustom = 19,
    kOff = 20,
    kSweep = 24,
    kNeighbourhood = 25,
    kBreathingFour = 26,
    kFlashFour = 27,
    kAudio = 29,
    kExternal = 30,
    kTrail = 32,
    kWidePulse = 33,
    kFlash = 34,
};

}  // namespace

bool BeatTotal::Add(int beat) {
    total_ += beat;
    if (total_ < kBeatThreshold) return false;
    total_ = 0;
    return true;
}

KeyboardEffectEngine::KeyboardEffectEngine(const TickSource& ticks, RandomSource& random)
    : ticks_(ticks), random_(random) {
    keyPosition_.fill(kNoPosition);
    columnBusy_.fill(true);
}

void KeyboardEffectEngine::ResetEffects() {
    counters_.phase = 0;
    stage_ = 0;
    reactive_.fill(0);
    keyHue_.fill(0);
    keyState_.fill(0);
    keyHeld_.fill(0);
    keyPhase_.fill(0);
    fronts_.Clear();
    audioLevels_.fill(0);
    columnBusy_.fill(true);
}

void KeyboardEffectEngine::PrepareEffect(const LightRecord& light) {
    switch (light.lightMode) {
        case kBouncingRipple:
            fronts_.Seed(9, 6);
            break;
        case kPathPulse:
            for (int c = 0; c < kGridColumns; ++c) {
                for (int r = 0; r < kGridRows; ++r) {
                    const int key = GridKey(c, r);
                    if (!IsLitKey(key)) continue;
                    reactive_[static_cast<std::size_t>(key)] =
                        kStartingPhases[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
                    keyHue_[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(6 * c);
                }
            }
            break;
        case kCornerRipple:
            fronts_.Seed(1, 0);
            break;
        case kCustom:
            break;  // the device loads the custom colour group
        case kWidePulse:
            for (int i = 0; i < kGridColumns; ++i) {
                int a = kWheelTurn - 8 * i;
                for (int j = 0; j < kWideRows; ++j) {
                    a -= 35;
                    if (a < 0) a += kWheelTurn;
                    const int key =
                        kWideLayout[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
                    if (!IsLitKey(key)) continue;
                    keyPhase_[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(a);
                    keyHue_[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(7 * i);
                }
            }
            break;
        default:
            for (int k = 0; k < kLeds; ++k) {
                keyHue_[static_cast<std::size_t>(k)] =
                    static_cast<std::uint8_t>(33 * (k + 1) % kWheelTurn);
            }
            break;
    }
}

bool KeyboardEffectEngine::HasFrameFunction(int mode) {
    switch (mode) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 24:
        case 25:
        case 26:
        case 27:
        case 29:
        case 30:
        case 32:
        case 33:
        case 34:
            return true;
        default:
            return false;
    }
}

bool KeyboardEffectEngine::RunFrame(const LightRecord& light, const AudioLightRecord& audio) {
    switch (light.lightMode) {
        case kColumnWave:
            ColumnWave(light);
            break;
        case kColumnPulse:
            ColumnPulse(light);
            break;
        case kPathWave:
            PathWave(light);
            break;
        case kSpectrum:
            StepSpectrum(counters_, light, ledColours_);
            break;
        case kColumnBreathing:
            ColumnBreathing(light);
            break;
        case kRingColours:
            Rings(light);
            break;
        case kHoldAndFade:
            HoldAndFade(light);
            break;
        case kSpreadingRipple:
            SpreadingRipple(light);
            break;
        case kRowRipple:
            RowRipple(light);
            break;
        case kTwinkle:
            Twinkle(light);
            break;
        case kHueDrift:
            HueDrift(light);
            break;
        case kRowWave:
            RowWave(light);
            break;
        case kBouncingRipple:
            BouncingRipple(light);
            break;
        case kShow:
            Show(light);
            break;
        case kPathPulse:
            PathPulse(light);
            break;
        case kCornerRipple:
            CornerRipple(light);
            break;
        case kArea:
            AreaColour(light);
            break;
        case kRingWave:
            RingWave(light);
            break;
        case kCustom:
            CustomColours(light);
            break;
        case kOff:
            StepOff(ledColours_);
            break;
        case kSweep:
            Sweep(light);
            break;
        case kNeighbourhood:
            HoldAndFade(light);
            break;
        case kBreathingFour:
            StepBreathingFourColours(counters_, light, ledColours_);
            break;
        case kFlashFour:
            StepFlashFourColours(counters_, light, ticks_, ledColours_);
            break;
        case kAudio:
            Audio(light, audio);
            break;
        case kExternal:
            ExternalColourFrame(light);
            break;
        case kTrail:
            Trail(light);
            break;
        case kWidePulse:
            WidePulse(light);
            break;
        case kFlash:
            StepFlash(counters_, light, ticks_, ledColours_);
            break;
        default:
            return false;
    }
    return true;
}

void KeyboardEffectEngine::RunEffectSteps(std::span<const EffectStep> steps,
                                          const LightRecord& light) {
    stepPlayer_.Run(steps, light, ticks_, ledColours_, kLitKeyCount);
}

void KeyboardEffectEngine::RunKeyEffects(std::span<const LightRecord> list) {
    keyEffects_.Apply(list, ticks_, ledColours_);
}

void KeyboardEffectEngine::SetLedColour(int index, LedColour colour) {
    if (index >= 0 && index < kLeds) ledColours_[static_cast<std::size_t>(index)] = colour;
}

// ---- shared pieces

void KeyboardEffectEngine::Put(int key, Rgb colour, int alpha) {
    if (key < 0 || key >= kLeds) return;
    ledColours_[static_cast<std::size_t>(key)] =
        WithAlpha(colour, static_cast<std::uint8_t>(alpha));
}

Rgb KeyboardEffectEngine::WheelOrChosen(int key, const LightRecord& light) const {
    if (light.colourful) return Wheel(keyHue_[static_cast<std::size_t>(key)]);
    return {light.red, light.green, light.blue};
}

void KeyboardEffectEngine::Light(int key, const LightRecord& light) {
    if (!IsLitKey(key)) return;
    reactive_[static_cast<std::size_t>(key)] = 255;
    if (light.colourful)
        keyHue_[static_cast<std::size_t>(key)] =
            static_cast<std::uint8_t>(random_.Below(kWheelTurn));
}

void KeyboardEffectEngine::LightFronts(const LightRecord& light) {
    for (int c = 0; c < kGridColumns; ++c) {
        const std::uint8_t bits = fronts_.ColumnBits(c);
        if (bits == 0) continue;
        for (int r = 0; r < kGridRows; ++r) {
            if ((bits & (1U << r)) == 0) continue;
            const int key = GridKey(c, r);
            if (!IsLitKey(key)) continue;
            Light(key, light);
            litThisFrame_[static_cast<std::size_t>(key)] = 1;
        }
    }
}

void KeyboardEffectEngine::Fade(int key, int mode) {
    auto& value = reactive_[static_cast<std::size_t>(key)];
    value = DecayedValue(value, mode);
}

void KeyboardEffectEngine::FadeAndShow(int key, int mode, const LightRecord& light) {
    Fade(key, mode);
    const int level = BrightnessLevel(light.brightness);
    Put(key, WheelOrChosen(key, light), (level * reactive_[static_cast<std::size_t>(key)]) >> 8);
}

// ---- frame functions

namespace {

template <typename Fn>
void ForGridColumn(int column, Fn&& fn) {
    for (int r = 0; r < kGridRows; ++r) {
        const int key = GridKey(column, r);
        if (IsLitKey(key)) fn(key);
    }
}

template <typename Fn>
void ForGridRow(int row, Fn&& fn) {
    for (int c = 0; c < kGridColumns; ++c) {
        const int key = GridKey(c, row);
        if (IsLitKey(key)) fn(key);
    }
}

template <typename Fn>
void ForRing(int ring, Fn&& fn) {
    for (const std::uint8_t key : kRings[static_cast<std::size_t>(ring)]) {
        if (IsLitKey(key)) fn(key);
    }
}

Rgb Chosen(const LightRecord& light) {
    return {light.red, light.green, light.blue};
}

}  // namespace

void KeyboardEffectEngine::ColumnWave(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    if (light.colourful) {
        counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
        for (int c = 0; c < kGridColumns; ++c) {
            const Rgb colour = Wheel((counters_.phase + 1 + 7 * c) % kWheelTurn);
            ForGridColumn(c, [&](int key) { Put(key, colour, level); });
        }
        return;
    }
    counters_.phase = Step(light.direction, 96, counters_.phase, 1);
    for (int c = 0; c < kGridColumns; ++c) {
        const int alpha =
            (level *
             kShortBreathingCurve[static_cast<std::size_t>((counters_.phase + 1 + 7 * c) % 96)]) >>
            8;
        ForGridColumn(c, [&](int key) { Put(key, Chosen(light), alpha); });
    }
}

void KeyboardEffectEngine::ColumnPulse(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    if (light.colourful) {
        counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
        for (int c = 0; c < kGridColumns; ++c) {
            const Rgb colour = Wheel((counters_.phase + 2 * c) % kWheelTurn);
            ForGridColumn(c, [&](int key) { Put(key, colour, level); });
        }
        return;
    }
    counters_.phase = Step(light.direction, 128, counters_.phase, 1);
    for (int c = 0; c < kGridColumns; ++c) {
        const int alpha =
            (level * kPulseCurve[static_cast<std::size_t>((counters_.phase + 7 * c) % 128)]) >> 8;
        ForGridColumn(c, [&](int key) { Put(key, Chosen(light), alpha); });
    }
}

void KeyboardEffectEngine::PathWave(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    const int limit = light.colourful ? kWheelTurn : 96;
    counters_.phase = Step(light.direction, limit, counters_.phase, 1);
    for (std::size_t n = 0; n < kKeyOrderPath.size(); ++n) {
        const int position = (counters_.phase + 5 * static_cast<int>(n)) % limit;
        if (light.colourful) {
            Put(kKeyOrderPath[n], Wheel(position), level);
        } else {
            Put(kKeyOrderPath[n], Chosen(light),
                (level * kShortBreathingCurve[static_cast<std::size_t>(position)]) >> 8);
        }
    }
}

void KeyboardEffectEngine::ColumnBreathing(const LightRecord& light) {
    counters_.phase = counters_.phase + 1 >= 128 || counters_.phase < 0 ? 0 : counters_.phase + 1;
    const int alpha = (BrightnessLevel(light.brightness) *
                       kBreathingCurve[static_cast<std::size_t>(counters_.phase)]) >>
                      8;
    for (int c = 0; c < kGridColumns; ++c) {
        const Rgb colour = light.colourful ? Wheel(7 * c) : Chosen(light);
        ForGridColumn(c, [&](int key) { Put(key, colour, alpha); });
    }
}

void KeyboardEffectEngine::Rings(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    if (!light.colourful) {
        std::fill(ledColours_.begin(), ledColours_.end(),
                  WithAlpha(Chosen(light), static_cast<std::uint8_t>(level)));
        return;
    }
    for (int r = 0; r < kRingCount; ++r) {
        const Rgb colour = Wheel(138 - 12 * r);
        ForRing(r, [&](int key) { Put(key, colour, level); });
    }
}

void KeyboardEffectEngine::HoldAndFade(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    for (int key = 0; key < kLitKeyCount; ++key) {
        auto& value = reactive_[static_cast<std::size_t>(key)];
        const std::uint8_t state = keyState_[static_cast<std::size_t>(key)];
        if (state == 1) value = static_cast<std::uint8_t>(std::min(255, value + 15));
        if (state == 2) value = static_cast<std::uint8_t>(std::max(0, value - 5));
        Put(key, WheelOrChosen(key, light), (level * value) >> 8);
    }
}

void KeyboardEffectEngine::SpreadingRipple(const LightRecord& light) {
    LightFronts(light);
    fronts_.Advance();
    for (int key = 0; key < kLitKeyCount; ++key) {
        auto& hue = keyHue_[static_cast<std::size_t>(key)];
        hue = static_cast<std::uint8_t>(hue + 7 >= kWheelTurn ? 0 : hue + 7);
        FadeAndShow(key, kSpreadingRipple, light);
    }
}

void KeyboardEffectEngine::RowRipple(const LightRecord& light) {
    LightFronts(light);
    fronts_.ShiftAlongRow();
    for (int key = 0; key < kLitKeyCount; ++key) FadeAndShow(key, kRowRipple, light);
}

void KeyboardEffectEngine::Twinkle(const LightRecord& light) {
    for (int i = 0; i < 6; ++i) {
        const std::size_t entry = random_.Below(static_cast<std::uint32_t>(kTwinkleList.size()));
        const std::size_t position = kTwinkleList[entry];
        const auto hue = static_cast<std::uint8_t>(random_.Below(kWheelTurn));
        if (position >= kKeyOrderPath.size()) continue;
        const std::uint8_t key = kKeyOrderPath[position];
        reactive_[key] = 255;
        keyHue_[key] = hue;
    }
    for (int key = 0; key < kLitKeyCount; ++key) FadeAndShow(key, kTwinkle, light);
}

void KeyboardEffectEngine::HueDrift(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    for (int key = 0; key < kLitKeyCount; ++key) {
        auto& hue = keyHue_[static_cast<std::size_t>(key)];
        hue = static_cast<std::uint8_t>(hue + 1 >= kWheelTurn ? 0 : hue + 1);
        Put(key, Wheel(hue), level);
    }
}

void KeyboardEffectEngine::RowWave(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
    for (int r = 0; r < kGridRows; ++r) {
        const Rgb colour = Wheel((counters_.phase + 1 + 24 * r) % kWheelTurn);
        ForGridRow(r, [&](int key) { Put(key, colour, level); });
    }
}

void KeyboardEffectEngine::BouncingRipple(const LightRecord& light) {
    const std::uint8_t bits = fronts_.ColumnBits(9);
    if (bits == 0x01) fronts_.Seed(9, 0);
    if (bits == 0x40) fronts_.Seed(9, 6);
    stage_ = stage_ == 0 ? 1 : 0;
    if (stage_ == 1) {
        LightFronts(light);
        fronts_.Advance();
    }
    for (int key = 0; key < kLitKeyCount; ++key) FadeAndShow(key, kBouncingRipple, light);
}

void KeyboardEffectEngine::Show(const LightRecord& light) {
    auto lightKeys = [&](std::span<const std::uint8_t> keys) {
        for (const std::uint8_t key : keys) Light(key, light);
    };
    int& phase = counters_.phase;
    switch (stage_) {
        case 0:
            if (phase < 0 || phase >= static_cast<int>(kShowScript.size())) phase = 0;
            lightKeys(kShowScript[static_cast<std::size_t>(phase)]);
            if (++phase >= static_cast<int>(kShowScript.size())) {
                phase = 0;
                stage_ = 1;
            }
            break;
        case 1:
            if (phase >= 0 && phase <= 30) {
                lightKeys(kShowPairs[static_cast<std::size_t>(phase % 16)]);
                ++phase;
            } else if (reactive_[72] == 0) {
                phase = 0;
                stage_ = 2;
            }
            break;
        case 2:
            fronts_.SeedKey(52);
            stage_ = 3;
            break;
        case 3:
            LightFronts(light);
            fronts_.Advance();
            if (reactive_[124] != 0) stage_ = 4;
            break;
        default:
            if (reactive_[124] == 0) {
                stage_ = 0;
                phase = 0;
            }
            break;
    }
    for (int key = 0; key < kLitKeyCount; ++key) FadeAndShow(key, kShow, light);
}

void KeyboardEffectEngine::PathPulse(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    for (const std::uint8_t key : kKeyOrderPath) {
        auto& value = reactive_[key];
        int next = value + 2;
        if (next >= kWheelTurn) {
            next = 0;
            keyHue_[key] = static_cast<std::uint8_t>(random_.Below(kWheelTurn));
        }
        value = static_cast<std::uint8_t>(next);
        Put(key, WheelOrChosen(key, light), (level * kPulseCurve[value]) >> 8);
    }
}

void KeyboardEffectEngine::CornerRipple(const LightRecord& light) {
    if (fronts_.ColumnBits(1) == 0x01) fronts_.Seed(1, 0);
    if (fronts_.ColumnBits(22) == 0x40) fronts_.Seed(22, 6);
    LightFronts(light);
    fronts_.Advance();
    for (const std::uint8_t key : kKeyOrderPath) FadeAndShow(key, kCornerRipple, light);
}

void KeyboardEffectEngine::AreaColour(const LightRecord& light) {
    const int area = light.zzccLedMode;
    counters_.phase = area < static_cast<int>(kAreaPositions.size())
                          ? kAreaPositions[static_cast<std::size_t>(area)]
                          : kAreaPositions[0];
    std::fill(ledColours_.begin(), ledColours_.end(),
              WithAlpha(Wheel(counters_.phase), BrightnessLevel(light.brightness)));
}

void KeyboardEffectEngine::RingWave(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
    for (int r = 0; r < kRingCount; ++r) {
        const Rgb colour = Wheel((counters_.phase + 7 * (r + 1)) % kWheelTurn);
        ForRing(r, [&](int key) { Put(key, colour, level); });
    }
}

void KeyboardEffectEngine::CustomColours(const LightRecord& light) {
    const std::uint8_t level = BrightnessLevel(light.brightness);
    for (int key = 0; key < kLitKeyCount; ++key)
        ledColours_[static_cast<std::size_t>(key)].alpha = level;
}

void KeyboardEffectEngine::Sweep(const LightRecord& light) {
    counters_.phase =
        Step(light.direction, static_cast<int>(kSweepScript.size()), counters_.phase, 1);
    for (const std::uint8_t key : kSweepScript[static_cast<std::size_t>(counters_.phase)]) {
        if (!IsLitKey(key)) continue;
        reactive_[key] = 255;
        keyHue_[key] = 0;
    }
    const int level = BrightnessLevel(light.brightness);
    for (int key = 0; key < kLeds; ++key) {
        auto& value = reactive_[static_cast<std::size_t>(key)];
        if (value != 0) value = static_cast<std::uint8_t>(std::max(0, value - 5));
        auto& hue = keyHue_[static_cast<std::size_t>(key)];
        if (hue != 255) hue = static_cast<std::uint8_t>(std::min(255, hue + 3));
        if (light.colourful) {
            Put(key, Wheel(hue), level);
        } else {
            Put(key, Chosen(light), (level * value) >> 8);
        }
    }
}

void KeyboardEffectEngine::ExternalColourFrame(const LightRecord& light) {
    const Rgb colour{static_cast<std::uint8_t>(externalColour_[0]),
                     static_cast<std::uint8_t>(externalColour_[1]),
                     static_cast<std::uint8_t>(externalColour_[2])};
    std::fill(ledColours_.begin(), ledColours_.end(),
              WithAlpha(colour, BrightnessLevel(light.brightness)));
}

void KeyboardEffectEngine::Trail(const LightRecord& light) {
    counters_.phase =
        Step(light.direction, static_cast<int>(kTrailPath.size()), counters_.phase, 1);
    const std::uint8_t head = kTrailPath[static_cast<std::size_t>(counters_.phase)];
    if (IsLitKey(head)) reactive_[head] = 254;
    for (const std::uint8_t key : kKeyOrderPath) FadeAndShow(key, kTrail, light);
}

void KeyboardEffectEngine::WidePulse(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    for (const std::uint8_t key : kKeyOrderPath) {
        auto& phase = keyPhase_[key];
        int next = phase + 1;
        if (next >= kWheelTurn) {
            next = 0;
            keyHue_[key] = static_cast<std::uint8_t>(random_.Below(kWheelTurn));
        }
        phase = static_cast<std::uint8_t>(next);
        Put(key, WheelOrChosen(key, light), (level * kPulseCurve[phase]) >> 8);
    }
}

// ---- key reactions

void KeyboardEffectEngine::SetKeyPositions(std::span<const std::uint8_t> positions) {
    keyPosition_.fill(kNoPosition);
    std::copy_n(positions.begin(), std::min(positions.size(), keyPosition_.size()),
                keyPosition_.begin());
}

void KeyboardEffectEngine::OnKeyEvent(int position, int action, const LightRecord& light) {
    if (action != 1 && action != 2) return;
    if (position < 0 || position >= kNoPosition) return;
    const auto found =
        std::find(keyPosition_.begin(), keyPosition_.end(), static_cast<std::uint8_t>(position));
    if (found == keyPosition_.end()) return;
    const int key = static_cast<int>(found - keyPosition_.begin());
    const auto k = static_cast<std::size_t>(key);
    switch (light.lightMode) {
        case kHoldAndFade:
            keyState_[k] = static_cast<std::uint8_t>(action);
            reactive_[k] = 255;
            keyHue_[k] = static_cast<std::uint8_t>(random_.Below(kWheelTurn));
            break;
        case kSpreadingRipple:
        case kRowRipple:
            if (action == 1) fronts_.SeedKey(key);
            break;
        case kNeighbourhood:
            if (!kKeyCells[k].Valid()) return;
            if (action == 1) {
                keyState_[k] = 1;
                keyHeld_[k] = 1;
                reactive_[k] = 255;
                PressNeighbourhood(key);
            } else {
                ReleaseNeighbourhood(key);
            }
            break;
        default:
            break;
    }
}

void KeyboardEffectEngine::PressNeighbourhood(int key) {
    const GridCell cell = kKeyCells[static_cast<std::size_t>(key)];
    for (const Neighbour& n : kPressPattern) {
        const std::uint8_t other = GridKey(cell.column + n.column, cell.row + n.row);
        if (other == kNoKey) continue;
        reactive_[other] = static_cast<std::uint8_t>(std::min(255, reactive_[other] + n.rise));
        keyState_[other] = 1;
    }
}

bool KeyboardEffectEngine::NearHeldKey(int column, int row, int except) const {
    // The pattern is symmetric, so the held keys near a cell are the cells of its own pattern.
    for (const Neighbour& n : kPressPattern) {
        const std::uint8_t other = GridKey(column + n.column, row + n.row);
        if (other != kNoKey && other != except && keyHeld_[other] != 0) return true;
    }
    return false;
}

void KeyboardEffectEngine::ReleaseNeighbourhood(int key) {
    const GridCell cell = kKeyCells[static_cast<std::size_t>(key)];
    for (const Neighbour& n : kPressPattern) {
        const int column = cell.column + n.column;
        const int row = cell.row + n.row;
        const std::uint8_t other = GridKey(column, row);
        if (other == kNoKey) continue;
        // A neighbour that another held key still raises, or that is held itself, keeps glowing.
        if (keyHeld_[other] != 0 || NearHeldKey(column, row, key)) continue;
        keyState_[other] = 2;
        reactive_[other] = static_cast<std::uint8_t>(std::max(0, reactive_[other] - n.fall));
    }
    if (!NearHeldKey(cell.column, cell.row, key)) keyState_[static_cast<std::size_t>(key)] = 2;
    keyHeld_[static_cast<std::size_t>(key)] = 0;
}

// ---- audio input

void KeyboardEffectEngine::StartBeatRipple() {
    fronts_.SeedKey(51);
}

void KeyboardEffectEngine::SetExternalColour(std::span<const std::int32_t> values) {
    std::copy_n(values.begin(), std::min(values.size(), externalColour_.size()),
                externalColour_.begin());
}

}  // namespace korvan::devices::effects
