// Mode 29: the seven audio styles and the audio levels that feed them.
#include <algorithm>
#include <cstdint>

#include "devices/effects/KeyboardEffectEngine.h"
#include "devices/effects/Tables.h"

namespace korvan::devices::effects {

namespace {

constexpr int kAudioMode = 29;
constexpr int kRippleStyle = 2;
constexpr int kDark = 10;  // below this a key counts as dark

// The bar length of a level: 600 at silence, 0 at 2000, negative beyond.
constexpr std::int64_t BarWidth(std::int64_t level) {
    return 600 - level * 600 / 2000;
}
constexpr std::int64_t ClampedWidth(std::int64_t level) {
    const std::int64_t w = BarWidth(level);
    return w < 0 ? 500 : w;
}

// Bands summed into one row level, as (first band, count).
struct BandGroup {
    int first;
    int count;
};
constexpr std::array<BandGroup, 6> kRowBarGroups = {
    {{0, 2}, {2, 3}, {5, 3}, {8, 4}, {12, 5}, {17, 7}}};
constexpr std::array<BandGroup, 6> kZigZagGroups = {
    {{0, 2}, {2, 2}, {4, 3}, {7, 4}, {11, 5}, {16, 5}}};

std::int64_t GroupLevel(const AudioLevels& levels, BandGroup group) {
    std::int64_t sum = 0;
    for (int b = group.first; b < group.first + group.count; ++b)
        sum += levels[static_cast<std::size_t>(b)];
    return sum / 3;
}

Rgb Foreground(const AudioLightRecord& audio) {
    return {audio.fgRed, audio.fgGreen, audio.fgBlue};
}

int Modulo(int value, int limit) {
    const int m = value % limit;
    return m < 0 ? m + limit : m;
}

}  // namespace

void KeyboardEffectEngine::ReceiveAudioLevels(std::span<const std::int32_t> levels,
                                              const LightRecord& light,
                                              const AudioLightRecord& audio, BeatTotal& beat) {
    audioLevels_.fill(0);
    std::copy_n(levels.begin(), std::min(levels.size(), audioLevels_.size()), audioLevels_.begin());
    if (light.lightMode != kAudioMode || audio.audioMode != kRippleStyle) return;
    std::int64_t sum = 0;
    for (const std::int32_t value : audioLevels_) {
        const std::int64_t p = static_cast<std::int64_t>(value) * 600 / 2000;
        sum += p > 600 ? 500 : 600 - p;
    }
    audioLevels_.fill(0);
    const std::int64_t average = sum / kAudioBands;
    if (beat.Add(static_cast<int>(25 - average * 25 / 600))) StartBeatRipple();
}

void KeyboardEffectEngine::ShowAudioKey(int key, Rgb foreground, const LightRecord& light,
                                        const AudioLightRecord& audio) {
    const std::uint8_t level = BrightnessLevel(light.brightness);
    const auto k = static_cast<std::size_t>(key);
    const std::uint8_t value = reactive_[k];
    ledColours_[k] = value >= kDark
                         ? WithAlpha(foreground, static_cast<std::uint8_t>((level * value) >> 8))
                         : LedColour{audio.bkRed, audio.bkGreen, audio.bkBlue, level};
}

void KeyboardEffectEngine::LightAudioKey(int key, Rgb foreground, const LightRecord& light) {
    reactive_[static_cast<std::size_t>(key)] = 255;
    litThisFrame_[static_cast<std::size_t>(key)] = 1;
    Put(key, foreground, (BrightnessLevel(light.brightness) * 255) >> 8);
}

void KeyboardEffectEngine::Audio(const LightRecord& light, const AudioLightRecord& audio) {
    // One set of levels is shown by one frame; later frames see silence until the next set.
    const AudioLevels levels = audioLevels_;
    audioLevels_.fill(0);
    litThisFrame_.fill(0);
    switch (audio.audioMode) {
        case 0:
            AudioColumns(light, audio, levels);
            break;
        case 1:
            AudioMirrorBars(light, audio, levels);
            break;
        case 2:
            AudioRipple(light, audio);
            break;
        case 3:
            AudioRings(light, levels);
            break;
        case 4:
            AudioPeaks(light, audio, levels);
            break;
        case 5:
            AudioRowBars(light, audio, levels);
            break;
        case 6:
            AudioZigZag(light, audio, levels);
            break;
        default:
            break;
    }
}

namespace {

// A neighbour cell counts as dark when it has no key or its key glows below the threshold.
bool Dark(const std::array<std::uint8_t, kKeyIndexCount>& values, int column, int row,
          int threshold) {
    const std::uint8_t key = GridKey(column, row);
    return key == kNoKey || values[key] < threshold;
}

}  // namespace

bool KeyboardEffectEngine::ColumnDark(int column) const {
    for (int r = 0; r < kGridRows; ++r) {
        const int key = GridKey(column, r);
        if (IsLitKey(key) && reactive_[static_cast<std::size_t>(key)] >= kDark) return false;
    }
    return true;
}

void KeyboardEffectEngine::AudioColumns(const LightRecord& light, const AudioLightRecord& audio,
                                        const AudioLevels& levels) {
    counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
    for (int c = 0; c < kGridColumns; ++c) {
        const std::int64_t h = (BarWidth(levels[static_cast<std::size_t>(c)]) + 100) * 6 / 600;
        for (int r = 0; r < kGridRows; ++r) {
            const int key = GridKey(c, r);
            if (IsLitKey(key) && r >= h) {
                reactive_[static_cast<std::size_t>(key)] = 255;
                litThisFrame_[static_cast<std::size_t>(key)] = 1;
            }
        }
    }
    snapshot_ = reactive_;
    for (int c = 0; c < kGridColumns; ++c) {
        const Rgb fg = audio.sevenColour ? Wheel((counters_.phase + 10 * (c + 1)) % kWheelTurn)
                                         : Foreground(audio);
        for (int r = 0; r < kGridRows; ++r) {
            const int key = GridKey(c, r);
            if (!IsLitKey(key)) continue;
            if (!litThisFrame_[static_cast<std::size_t>(key)] &&
                (r == 0 || Dark(snapshot_, c, r - 1, kDark))) {
                Fade(key, kAudioMode);
            }
            ShowAudioKey(key, fg, light, audio);
        }
    }
}

void KeyboardEffectEngine::AudioMirrorBars(const LightRecord& light, const AudioLightRecord& audio,
                                           const AudioLevels& levels) {
    constexpr int kLeftEnd = 8;  // columns 0-8 form the left half
    counters_.hue = Step(light.direction, kAudioBands, counters_.hue, 1);
    counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
    for (int r = 0; r < kGridRows; ++r) {
        const auto leftBand =
            static_cast<std::size_t>(Modulo(counters_.hue + 3 * (r + 1), kAudioBands));
        const std::int64_t hLeft = (ClampedWidth(levels[leftBand]) + 100) * 12 / 600;
        const std::int64_t hRight =
            (ClampedWidth(levels[static_cast<std::size_t>(2 * r + 1)]) + 100) * 12 / 600;
        for (int c = 0; c < kGridColumns; ++c) {
            const int key = GridKey(c, r);
            const bool lit = c <= kLeftEnd ? c >= hLeft : c <= 21 - hRight;
            if (IsLitKey(key) && lit) {
                reactive_[static_cast<std::size_t>(key)] = 255;
                litThisFrame_[static_cast<std::size_t>(key)] = 1;
            }
        }
    }
    snapshot_ = reactive_;
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c < kGridColumns; ++c) {
            const int key = GridKey(c, r);
            if (!IsLitKey(key)) continue;
            if (!litThisFrame_[static_cast<std::size_t>(key)]) {
                const bool free = c == 0 || c >= 21;
                const bool outerDark = c <= kLeftEnd ? Dark(snapshot_, c - 1, r, kDark)
                                                     : Dark(snapshot_, c + 1, r, kDark);
                if (free || outerDark) Fade(key, kAudioMode);
            }
            const Rgb fg = audio.sevenColour ? Wheel((counters_.phase + 7 * (c + 1)) % kWheelTurn)
                                             : Foreground(audio);
            ShowAudioKey(key, fg, light, audio);
        }
    }
}

void KeyboardEffectEngine::AudioRipple(const LightRecord& light, const AudioLightRecord& audio) {
    LightFronts(light);
    fronts_.Advance();
    for (int key = 0; key < kLeds; ++key) {
        const auto k = static_cast<std::size_t>(key);
        if (!litThisFrame_[k]) Fade(key, kAudioMode);
        keyHue_[k] = static_cast<std::uint8_t>(keyHue_[k] + 9 >= kWheelTurn ? 0 : keyHue_[k] + 9);
        ShowAudioKey(key, audio.sevenColour ? Wheel(keyHue_[k]) : Foreground(audio), light, audio);
    }
}

void KeyboardEffectEngine::AudioRings(const LightRecord& light, const AudioLevels& levels) {
    std::int64_t sum = 0;
    for (const std::int32_t level : levels) sum += ClampedWidth(level);
    const auto spread =
        static_cast<int>(std::min<std::int64_t>(sum / kAudioBands * 20 / 600, kWheelTurn));
    counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, spread);
    const int level = BrightnessLevel(light.brightness);
    for (int r = 0; r < kRingCount; ++r) {
        const bool lit = r < 20 - spread;
        const Rgb colour = Wheel((counters_.phase + 9 * (r + 1)) % kWheelTurn);
        for (const std::uint8_t key : kRings[static_cast<std::size_t>(r)]) {
            if (!IsLitKey(key)) continue;
            if (lit) {
                LightAudioKey(key, colour, light);
                continue;
            }
            // Unlit rings fade in the colour they already show.
            Fade(key, 0);
            ledColours_[key].alpha = static_cast<std::uint8_t>((level * reactive_[key]) >> 8);
        }
    }
}

void KeyboardEffectEngine::AudioPeaks(const LightRecord& light, const AudioLightRecord& audio,
                                      const AudioLevels& levels) {
    constexpr int kPeakDark = 5;
    snapshot_ = reactive_;
    for (int c = 0; c < kGridColumns; ++c) {
        const auto band = static_cast<std::size_t>(Modulo(counters_.hue + c + 1, kAudioBands));
        const std::int64_t h = (BarWidth(levels[band]) + 100) * 6 / 600;
        // A column stays busy until its peak has fallen, wherever the peak was lit.
        if (ColumnDark(c)) columnBusy_[static_cast<std::size_t>(c)] = false;
        for (int r = 0; r < kGridRows; ++r) {
            const int key = GridKey(c, r);
            if (!IsLitKey(key)) continue;
            if (r == 0 || Dark(snapshot_, c, r - 1, kPeakDark)) Fade(key, kAudioMode);
            const Rgb fg = audio.sevenColour ? Wheel(keyHue_[static_cast<std::size_t>(key)])
                                             : Foreground(audio);
            ShowAudioKey(key, fg, light, audio);
        }
        if (columnBusy_[static_cast<std::size_t>(c)]) continue;
        // The peak appears in the colour the key showed before; it is drawn lit from the next
        // frame.
        for (std::int64_t r = std::max<std::int64_t>(h, 0); r < kGridRows; ++r) {
            const int key = GridKey(c, static_cast<int>(r));
            if (!IsLitKey(key)) continue;
            reactive_[static_cast<std::size_t>(key)] = 255;
            columnBusy_[static_cast<std::size_t>(c)] = true;
            break;
        }
    }
}

void KeyboardEffectEngine::AudioRowBars(const LightRecord& light, const AudioLightRecord& audio,
                                        const AudioLevels& levels) {
    counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
    for (int r = 0; r < kGridRows; ++r) {
        const BandGroup group = kRowBarGroups[static_cast<std::size_t>(kGridRows - 1 - r)];
        const std::int64_t h = 23 - (ClampedWidth(GroupLevel(levels, group)) + 100) * 23 / 600;
        for (int c = 0; c < kGridColumns; ++c) {
            const int key = GridKey(c, r);
            if (IsLitKey(key) && c <= h) {
                reactive_[static_cast<std::size_t>(key)] = 255;
                litThisFrame_[static_cast<std::size_t>(key)] = 1;
            }
        }
    }
    snapshot_ = reactive_;
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c < kGridColumns; ++c) {
            const int key = GridKey(c, r);
            if (!IsLitKey(key)) continue;
            if (!litThisFrame_[static_cast<std::size_t>(key)] &&
                (c >= 21 || Dark(snapshot_, c + 1, r, kDark))) {
                Fade(key, kAudioMode);
            }
            const Rgb fg = audio.sevenColour ? Wheel((counters_.phase + 3 * (c + 1)) % kWheelTurn)
                                             : Foreground(audio);
            ShowAudioKey(key, fg, light, audio);
        }
    }
}

void KeyboardEffectEngine::AudioZigZag(const LightRecord& light, const AudioLightRecord& audio,
                                       const AudioLevels& levels) {
    counters_.phase = Step(light.direction, kWheelTurn, counters_.phase, 1);
    for (int r = 0; r < kGridRows; ++r) {
        const std::int64_t h =
            ClampedWidth(GroupLevel(levels, kZigZagGroups[static_cast<std::size_t>(r)])) * 23 / 600;
        const bool fromLeft = r % 2 == 1;
        for (int c = 0; c < kGridColumns; ++c) {
            const int key = GridKey(c, r);
            const bool lit = fromLeft ? c <= 23 - h : c >= h;
            if (IsLitKey(key) && lit) {
                reactive_[static_cast<std::size_t>(key)] = 255;
                litThisFrame_[static_cast<std::size_t>(key)] = 1;
            }
        }
    }
    snapshot_ = reactive_;
    const int level = BrightnessLevel(light.brightness);
    for (int r = 0; r < kGridRows; ++r) {
        const bool fromLeft = r % 2 == 1;
        int x = counters_.phase;
        for (int c = 0; c < kGridColumns; ++c) {
            const int key = GridKey(c, r);
            if (!IsLitKey(key)) continue;
            const auto k = static_cast<std::size_t>(key);
            if (!litThisFrame_[k]) {
                const bool free = fromLeft ? c >= 21 : c <= 1;
                const bool outerDark =
                    fromLeft ? Dark(snapshot_, c + 1, r, kDark) : Dark(snapshot_, c - 1, r, kDark);
                if (free || outerDark) Fade(key, kAudioMode);
            }
            if (reactive_[k] < kDark) {
                ShowAudioKey(key, Foreground(audio), light, audio);
                continue;
            }
            Rgb fg = Foreground(audio);
            if (audio.sevenColour) {
                fg = Wheel(x);
                x = (x + 2) % kWheelTurn;
            }
            Put(key, fg, (level * reactive_[k]) >> 8);
        }
    }
}

}  // namespace korvan::devices::effects
