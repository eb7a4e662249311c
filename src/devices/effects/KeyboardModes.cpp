// The frame functions of the keyboard's light modes.
#include <algorithm>

#include "devices/effects/KeyboardEffectEngine.h"
#include "devices/effects/Tables.h"

namespace korvan::devices::effects {

namespace {

// Mode 17's wheel position for each area mode.
constexpr std::array<int, 4> kAreaPositions = {174, 25, 70, 95};

// Visits the keys of one grid column, row 0 first, and passes on only keys that IsLitKey accepts,
// so grid cells without a lit key are never written.
template <typename Fn>
void ForGridColumn(int column, Fn&& fn) {
    for (int r = 0; r < kGridRows; ++r) {
        const int key = GridKey(column, r);
        if (IsLitKey(key)) fn(key);
    }
}

// Same as ForGridColumn, across one row from column 0 to the last.
template <typename Fn>
void ForGridRow(int row, Fn&& fn) {
    for (int c = 0; c < kGridColumns; ++c) {
        const int key = GridKey(c, row);
        if (IsLitKey(key)) fn(key);
    }
}

// Walks the key list of ring ring in kRings, keeping only lit keys; callers pass 0 to kRingCount -
// 1.
template <typename Fn>
void ForRing(int ring, Fn&& fn) {
    for (const std::uint8_t key : kRings[static_cast<std::size_t>(ring)]) {
        if (IsLitKey(key)) fn(key);
    }
}

// The record's fixed colour, used whenever colourful is 0.
Rgb Chosen(const LightRecord& light) {
    return {light.red, light.green, light.blue};
}

}  // namespace

// Colourful: column c takes wheel position phase + 1 + 7c, so neighbouring columns sit 7 steps
// apart and the whole band moves as the phase steps. Plain: one chosen colour whose intensity
// comes from the 96-entry short breathing curve at the same offsets.
void KeyboardEffectEngine::ColumnWave(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    if (light.colourful) {
        // The Step limit here and the modulus below must agree, because counters_.phase is reused
        // as a table index and is shared with the other modes.
        counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
        for (int c = 0; c < kGridColumns; ++c) {
            const Rgb colour = Wheel((counters_.phase + 1 + 7 * c) % kWheelTurn);
            ForGridColumn(c, [&](int key) { Put(key, colour, level); });
        }
        return;
    }
    counters_.phase = Step(light.direction, 96, counters_.phase, 1);
    for (int c = 0; c < kGridColumns; ++c) {
        // Scales the curve by level and drops 8 bits. For example, level 200 and curve value 128
        // give (200*128)>>8 = 100.
        const int alpha =
            (level *
             kShortBreathingCurve[static_cast<std::size_t>((counters_.phase + 1 + 7 * c) % 96)]) >>
            8;
        ForGridColumn(c, [&](int key) { Put(key, Chosen(light), alpha); });
    }
}

// Like ColumnWave, but the colourful colours are only 2 wheel steps apart with no +1 offset. The
// plain branch uses the 128-entry pulse curve, with columns 7 entries apart.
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

// Follows kKeyOrderPath instead of the grid, and each key is 5 positions further along the wheel
// or curve than the one before. The limit is picked once, so the phase and the modulus agree in
// both branches. For example, phase 10, n = 3 and limit 96 give position 25.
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
    // Wraps to 0 at 128, and also when the phase is negative from another mode, so the index
    // always stays within 0 to 127.
    counters_.phase = counters_.phase + 1 >= 128 || counters_.phase < 0 ? 0 : counters_.phase + 1;
    // Every key shares this one alpha. In the colourful case each column keeps the fixed wheel
    // colour 7c, so only the intensity breathes.
    const int alpha = (BrightnessLevel(light.brightness) *
                       kBreathingCurve[static_cast<std::size_t>(counters_.phase)]) >>
                      8;
    for (int c = 0; c < kGridColumns; ++c) {
        const Rgb colour = light.colourful ? Wheel(7 * c) : Chosen(light);
        ForGridColumn(c, [&](int key) { Put(key, colour, alpha); });
    }
}

// Plain: every entry of ledColours_, lit key or not, gets the chosen colour at level. Colourful:
// ring r gets the fixed wheel position 138 - 12r, with no phase, so ring 0 is at 138 and ring 2 at
// 114.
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

// reactive_ holds each key's intensity. State 1 raises it by 15 per frame and state 2 lowers it by
// 5; any other state leaves it as it is. From 0, a held key reaches 255 in 17 frames, and from 255
// a released key needs 51 frames to go dark.
void KeyboardEffectEngine::HoldAndFade(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    for (int key = 0; key < kLitKeyCount; ++key) {
        auto& value = reactive_[static_cast<std::size_t>(key)];
        const std::uint8_t state = keyState_[static_cast<std::size_t>(key)];
        // The sum is computed in int, so the clamp applies before narrowing to uint8 and the value
        // cannot wrap.
        if (state == 1) value = static_cast<std::uint8_t>(std::min(255, value + 15));
        if (state == 2) value = static_cast<std::uint8_t>(std::max(0, value - 5));
        Put(key, WheelOrChosen(key, light), (level * value) >> 8);
    }
}

// Each frame lights from the fronts' current cells before Advance moves them. Every lit key's own
// hue moves 7 wheel steps per frame and restarts at 0 on reaching kWheelTurn.
void KeyboardEffectEngine::SpreadingRipple(const LightRecord& light) {
    LightFronts(light);
    fronts_.Advance();
    for (int key = 0; key < kLitKeyCount; ++key) {
        auto& hue = keyHue_[static_cast<std::size_t>(key)];
        hue = static_cast<std::uint8_t>(hue + 7 >= kWheelTurn ? 0 : hue + 7);
        FadeAndShow(key, kSpreadingRipple, light);
    }
}

// The fronts only slide sideways: ShiftAlongRow empties the up/left and down/right planes and
// moves the other two one column apart.
void KeyboardEffectEngine::RowRipple(const LightRecord& light) {
    LightFronts(light);
    fronts_.ShiftAlongRow();
    for (int key = 0; key < kLitKeyCount; ++key) FadeAndShow(key, kRowRipple, light);
}

// Six draws per frame, each picking a kTwinkleList entry and a random hue. Both random draws
// happen before the bounds check, so the random sequence advances the same way even when an entry
// points past kKeyOrderPath and is skipped. Repeated picks simply overwrite the same key.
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

// Every key's hue rises by 1 per frame and wraps at kWheelTurn. Keys keep whatever offsets between
// them were left in keyHue_.
void KeyboardEffectEngine::HueDrift(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    for (int key = 0; key < kLitKeyCount; ++key) {
        auto& hue = keyHue_[static_cast<std::size_t>(key)];
        hue = static_cast<std::uint8_t>(hue + 1 >= kWheelTurn ? 0 : hue + 1);
        Put(key, Wheel(hue), level);
    }
}

// Rows are 24 wheel steps apart, so colour bands run horizontally and move with the phase.
void KeyboardEffectEngine::RowWave(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
    for (int r = 0; r < kGridRows; ++r) {
        const Rgb colour = Wheel((counters_.phase + 1 + 24 * r) % kWheelTurn);
        ForGridRow(r, [&](int key) { Put(key, colour, level); });
    }
}

void KeyboardEffectEngine::BouncingRipple(const LightRecord& light) {
    // Column 9's union of planes is checked: exactly bit 0 (only the top row lit) reseeds row 0,
    // and exactly bit 6 (only the cell just below the keyboard) reseeds row 6.
    const std::uint8_t bits = fronts_.ColumnBits(9);
    if (bits == 0x01) fronts_.Seed(9, 0);
    if (bits == 0x40) fronts_.Seed(9, 6);
    // stage_ toggles every frame, so the fronts are lit and advanced only on every second frame
    // while fading runs every frame; the ripple moves at half speed.
    stage_ = stage_ == 0 ? 1 : 0;
    if (stage_ == 1) {
        LightFronts(light);
        fronts_.Advance();
    }
    for (int key = 0; key < kLitKeyCount; ++key) FadeAndShow(key, kBouncingRipple, light);
}

// A scripted show driven by stage_. Stage 0 plays kShowScript, one entry per frame. Stage 1 plays
// kShowPairs for 31 frames, repeating after 16, then waits until key 72 has faded. Stage 2 seeds a
// ripple at key 52. Stage 3 runs the ripple until key 124 lights. Stage 4 waits for key 124 to go
// dark and then restarts at stage 0.
void KeyboardEffectEngine::Show(const LightRecord& light) {
    auto lightKeys = [&](std::span<const std::uint8_t> keys) {
        for (const std::uint8_t key : keys) Light(key, light);
    };
    int& phase = counters_.phase;
    switch (stage_) {
        case 0:
            // On entry the phase may still hold another mode's value, so out-of-range values start
            // the script from the beginning.
            if (phase < 0 || phase >= static_cast<int>(kShowScript.size())) phase = 0;
            lightKeys(kShowScript[static_cast<std::size_t>(phase)]);
            if (++phase >= static_cast<int>(kShowScript.size())) {
                phase = 0;
                stage_ = 1;
            }
            break;
        case 1:
            // After the pair frames the phase is 31, so this branch stops and the wait on key 72
            // begins.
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

// Here reactive_ is each path key's pulse position. It advances 2 per frame, and on reaching
// kWheelTurn it returns to 0 and the key draws a new random hue.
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

// Column 1 reseeds its top row when only that row is lit, and column 22 reseeds row 6 when only
// that cell is lit. Only keys on kKeyOrderPath are faded and shown.
void KeyboardEffectEngine::CornerRipple(const LightRecord& light) {
    if (fronts_.ColumnBits(1) == 0x01) fronts_.Seed(1, 0);
    if (fronts_.ColumnBits(22) == 0x40) fronts_.Seed(22, 6);
    LightFronts(light);
    fronts_.Advance();
    for (const std::uint8_t key : kKeyOrderPath) FadeAndShow(key, kCornerRipple, light);
}

void KeyboardEffectEngine::AreaColour(const LightRecord& light) {
    // zzccLedMode selects one of four fixed wheel positions, and any value of 4 or more falls back
    // to the first, 174. The chosen position is also stored in counters_.phase.
    const int area = light.zzccLedMode;
    counters_.phase = area < static_cast<int>(kAreaPositions.size())
                          ? kAreaPositions[static_cast<std::size_t>(area)]
                          : kAreaPositions[0];
    std::fill(ledColours_.begin(), ledColours_.end(),
              WithAlpha(Wheel(counters_.phase), BrightnessLevel(light.brightness)));
}

// Ring r sits at phase + 7(r + 1), so ring 0 is already 7 steps ahead of the phase.
void KeyboardEffectEngine::RingWave(const LightRecord& light) {
    const int level = BrightnessLevel(light.brightness);
    counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
    for (int r = 0; r < kRingCount; ++r) {
        const Rgb colour = Wheel((counters_.phase + 7 * (r + 1)) % kWheelTurn);
        ForRing(r, [&](int key) { Put(key, colour, level); });
    }
}

// Leaves the colours in ledColours_ untouched and only sets every lit key's alpha to level, so
// whatever colours were written there before are shown.
void KeyboardEffectEngine::CustomColours(const LightRecord& light) {
    const std::uint8_t level = BrightnessLevel(light.brightness);
    for (int key = 0; key < kLitKeyCount; ++key)
        ledColours_[static_cast<std::size_t>(key)].alpha = level;
}

// Each frame, the keys of the current kSweepScript entry go to full intensity and hue 0. Then,
// over all kLeds entries, intensity falls by 5 per frame and hue rises by 3 until it stays at 255.
// A swept key goes dark after 51 frames in the plain case, while in the colourful case its hue
// runs from 0 to 255 in 85 frames.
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
        // Clamped in int before narrowing, so a hue of 253 stops at 255 instead of wrapping.
        if (hue != 255) hue = static_cast<std::uint8_t>(std::min(255, hue + 3));
        if (light.colourful) {
            Put(key, Wheel(hue), level);
        } else {
            Put(key, Chosen(light), (level * value) >> 8);
        }
    }
}

// Every LED gets the colour held in externalColour_, each component cast to uint8.
void KeyboardEffectEngine::ExternalColourFrame(const LightRecord& light) {
    const Rgb colour{static_cast<std::uint8_t>(externalColour_[0]),
                     static_cast<std::uint8_t>(externalColour_[1]),
                     static_cast<std::uint8_t>(externalColour_[2])};
    std::fill(ledColours_.begin(), ledColours_.end(),
              WithAlpha(colour, BrightnessLevel(light.brightness)));
}

// The key at the trail's head is set to 254 each frame, and FadeAndShow fades the path keys behind
// it into a tail.
void KeyboardEffectEngine::Trail(const LightRecord& light) {
    counters_.phase =
        Step(light.direction, static_cast<int>(kTrailPath.size()), counters_.phase, 1);
    const std::uint8_t head = kTrailPath[static_cast<std::size_t>(counters_.phase)];
    if (IsLitKey(head)) reactive_[head] = 254;
    for (const std::uint8_t key : kKeyOrderPath) FadeAndShow(key, kTrail, light);
}

// Like PathPulse, but keyPhase_ holds the pulse position and moves 1 per frame, so the pulse runs
// at half that speed and reactive_ is left alone.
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

}  // namespace korvan::devices::effects
