/*
 * Implements the keyboard engine's dispatch and shared machinery. PrepareEffect seeds per-key hue,
 * phase or reactive bytes, or the ripple fronts, for a mode. RunFrame then dispatches to that
 * mode's frame function, which writes ledColours_. OnKeyEvent maps a device position back to a key
 * index through keyPosition_ and raises or lowers reactive_ and keyState_. The helpers Light, Fade
 * and FadeAndShow move a key's reactive_ level to 255, decay it, and turn it into the alpha of the
 * colour written out.
 */
#include "devices/effects/KeyboardEffectEngine.h"

#include <algorithm>

#include "devices/effects/Tables.h"

namespace korvan::devices::effects {

namespace {

// Total at which BeatTotal::Add fires and starts counting again from 0.
constexpr int kBeatThreshold = 71;
// Marks a key the keyboard lacks; OnKeyEvent rejects positions of 255 and above, so such entries
// can never be matched.
constexpr std::uint8_t kNoPosition = 255;

// Mode 25: cells around a pressed key, how much they rise on the press and fall on the release.
struct Neighbour {
    int column;
    int row;
    int rise;
    int fall;
};
// Every offset has its mirror in the list, which NearHeldKey relies on. The four direct neighbours
// rise 150 and fall only 15, so one that started at 0 keeps 135 after a release. The diagonal and
// distance-2 vertical cells rise 90 and fall 90 and cancel out. The distance-2 horizontal cells
// rise 60 but fall 90, flooring at 0.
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

}  // namespace

// Excess above the threshold is dropped. For example, beats of 30 and 30 give 60 and false; a
// further 20 gives 80, which is at least 71, so the total resets to 0 and Add returns true.
bool BeatTotal::Add(int beat) {
    total_ += beat;
    if (total_ < kBeatThreshold) return false;
    total_ = 0;
    return true;
}

// With every position at 255, OnKeyEvent matches no key until SetKeyPositions is called. Every
// column starts busy, the same state ResetEffects restores.
KeyboardEffectEngine::KeyboardEffectEngine(const TickSource& ticks, RandomSource& random)
    : ticks_(ticks), random_(random) {
    keyPosition_.fill(kNoPosition);
    columnBusy_.fill(true);
}

// Leaves ledColours_, keyPosition_, externalColour_, litThisFrame_ and snapshot_ untouched.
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
                    // Starting reactive level comes from the key's grid cell. Hue steps 6 per
                    // column, so column 3 gets hue 18.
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
                // Each column starts 8 lower on the wheel and each row moves 35 further back,
                // wrapping by one turn when negative. Row 0 of column 0 gets kWheelTurn - 35.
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
            // Consecutive keys sit 33 apart on the wheel: key 0 gets 33, key 1 gets 66.
            for (int k = 0; k < kLeds; ++k) {
                keyHue_[static_cast<std::size_t>(k)] =
                    static_cast<std::uint8_t>(33 * (k + 1) % kWheelTurn);
            }
            break;
    }
}

// Lists the same mode numbers as the Mode enum and RunFrame's cases, so callers can ask without
// running a frame.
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
        // Mode 25 shares mode 7's frame; the two modes differ only in how OnKeyEvent reacts to
        // keys.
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
        // Reached for numbers with no frame function, such as 21 to 23, 28 and 31.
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
    // An index outside 0..kLeds-1 is ignored.
    if (index >= 0 && index < kLeds) ledColours_[static_cast<std::size_t>(index)] = colour;
}

// ---- shared pieces

void KeyboardEffectEngine::Put(int key, Rgb colour, int alpha) {
    // Off-grid or kNoKey-style indices are dropped here, so callers can pass unchecked keys.
    if (key < 0 || key >= kLeds) return;
    ledColours_[static_cast<std::size_t>(key)] =
        WithAlpha(colour, static_cast<std::uint8_t>(alpha));
}

Rgb KeyboardEffectEngine::WheelOrChosen(int key, const LightRecord& light) const {
    // Precondition: key is in 0..kLeds-1, since keyHue_ is indexed without a check.
    if (light.colourful) return Wheel(keyHue_[static_cast<std::size_t>(key)]);
    return {light.red, light.green, light.blue};
}

void KeyboardEffectEngine::Light(int key, const LightRecord& light) {
    if (!IsLitKey(key)) return;
    // Full brightness on every light. The hue is re-rolled only in colourful mode; otherwise it is
    // kept.
    reactive_[static_cast<std::size_t>(key)] = 255;
    if (light.colourful)
        keyHue_[static_cast<std::size_t>(key)] =
            static_cast<std::uint8_t>(random_.Below(kWheelTurn));
}

void KeyboardEffectEngine::LightFronts(const LightRecord& light) {
    for (int c = 0; c < kGridColumns; ++c) {
        // Bit r of a column's byte marks row r as under a front; columns with no bits are skipped
        // whole.
        const std::uint8_t bits = fronts_.ColumnBits(c);
        if (bits == 0) continue;
        for (int r = 0; r < kGridRows; ++r) {
            if ((bits & (1U << r)) == 0) continue;
            const int key = GridKey(c, r);
            if (!IsLitKey(key)) continue;
            Light(key, light);
            // Records the key as lit this frame; it is only set here, never cleared.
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
    // Alpha scales the brightness level by the decayed reactive value over 256. A level of 200 at
    // reactive 128 gives alpha 100.
    Put(key, WheelOrChosen(key, light), (level * reactive_[static_cast<std::size_t>(key)]) >> 8);
}

// ---- key reactions

void KeyboardEffectEngine::SetKeyPositions(std::span<const std::uint8_t> positions) {
    // Filling with 255 first means a short list leaves the remaining keys unmatched; extra entries
    // beyond kLeds are dropped.
    keyPosition_.fill(kNoPosition);
    std::copy_n(positions.begin(), std::min(positions.size(), keyPosition_.size()),
                keyPosition_.begin());
}

void KeyboardEffectEngine::OnKeyEvent(int position, int action, const LightRecord& light) {
    if (action != 1 && action != 2) return;
    if (position < 0 || position >= kNoPosition) return;
    // Linear search for the first key with this position; if two keys share a position, the lower
    // index wins.
    const auto found =
        std::find(keyPosition_.begin(), keyPosition_.end(), static_cast<std::uint8_t>(position));
    if (found == keyPosition_.end()) return;
    const int key = static_cast<int>(found - keyPosition_.begin());
    const auto k = static_cast<std::size_t>(key);
    switch (light.lightMode) {
        case kHoldAndFade:
            // The state records 1 for a press and 2 for a release. The key relights fully with a
            // new random hue on both.
            keyState_[k] = static_cast<std::uint8_t>(action);
            reactive_[k] = 255;
            keyHue_[k] = static_cast<std::uint8_t>(random_.Below(kWheelTurn));
            break;
        case kSpreadingRipple:
        case kRowRipple:
            // Ripples start only on a press; releases do nothing in these modes.
            if (action == 1) fronts_.SeedKey(key);
            break;
        case kNeighbourhood:
            // Keys without a grid cell have no neighbourhood, so the event is ignored.
            if (!kKeyCells[k].Valid()) return;
            if (action == 1) {
                keyState_[k] = 1;
                keyHeld_[k] = 1;
                reactive_[k] = 255;
                // The pressed key itself starts at full brightness; its neighbours are raised on
                // top of their current levels.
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
        // Capped at 255: a neighbour at 200 plus 150 becomes 255. Off-grid cells come back as
        // kNoKey and are skipped.
        reactive_[other] = static_cast<std::uint8_t>(std::min(255, reactive_[other] + n.rise));
        keyState_[other] = 1;
    }
}

bool KeyboardEffectEngine::NearHeldKey(int column, int row, int except) const {
    // The pattern is symmetric, so the held keys near a cell are the cells of its own pattern.
    for (const Neighbour& n : kPressPattern) {
        const std::uint8_t other = GridKey(column + n.column, row + n.row);
        // except excludes the key being released, whose keyHeld_ is still 1 until
        // ReleaseNeighbourhood clears it at the end.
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
        // Floored at 0. The released key's own reactive_ is not lowered here, only its state.
        reactive_[other] = static_cast<std::uint8_t>(std::max(0, reactive_[other] - n.fall));
    }
    // The released key goes to state 2 only when no other held key's pattern still covers it.
    // Clearing keyHeld_ last keeps this order: every NearHeldKey call above excludes the key
    // explicitly.
    if (!NearHeldKey(cell.column, cell.row, key)) keyState_[static_cast<std::size_t>(key)] = 2;
    keyHeld_[static_cast<std::size_t>(key)] = 0;
}

// ---- audio input

void KeyboardEffectEngine::StartBeatRipple() {
    // The beat ripple always starts from key index 51.
    fronts_.SeedKey(51);
}

void KeyboardEffectEngine::SetExternalColour(std::span<const std::int32_t> values) {
    // Copies at most six values. Extra values are dropped, and a short span leaves the remaining
    // entries as they were.
    std::copy_n(values.begin(), std::min(values.size(), externalColour_.size()),
                externalColour_.begin());
}

}  // namespace korvan::devices::effects
