#pragma once
// The lookup tables every device's light effects share: the colour wheel, the breathing curve
// and its short and pulse variants, the brightness levels, the speed table and the four fixed
// colours. All effects are table look-ups over these; nothing is computed in floating point.
#include <array>
#include <cstddef>
#include <cstdint>

#include "devices/effects/LedColour.h"

namespace korvan::devices::effects {

inline constexpr int kWheelTurn = 192;  // wheel positions that make one turn

inline constexpr auto kRisingRamp = std::to_array<std::uint8_t>({
    1,  3,  5,  7,   10,  14,  18,  22,  26,  32,  38,  44,  50,  57,  65,  73,
    81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255,
});
inline constexpr auto kFallingRamp = std::to_array<std::uint8_t>({
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0,
});
static_assert(kRisingRamp.size() == 32 && kFallingRamp.size() == 32);

namespace detail {
constexpr std::array<Rgb, 256> MakeWheel() {
    std::array<Rgb, 256> wheel{};
    for (std::size_t i = 0; i < 32; ++i) {
        const std::uint8_t r = kRisingRamp[i];
        const std::uint8_t f = kFallingRamp[i];
        wheel[i] = {255, r, 0};
        wheel[32 + i] = {f, 255, 0};
        wheel[64 + i] = {0, 255, r};
        wheel[96 + i] = {0, f, 255};
        wheel[128 + i] = {r, 0, 255};
        wheel[160 + i] = {255, 0, f};
    }
    // Indices past one turn repeat its start, so a position of up to 255 is always a colour.
    for (std::size_t i = 192; i < 256; ++i) wheel[i] = wheel[i - 192];
    return wheel;
}
}  // namespace detail

// 256 entries; positions 0-191 make one turn, red -> yellow -> green -> cyan -> blue -> magenta.
inline constexpr std::array<Rgb, 256> kColourWheel = detail::MakeWheel();

inline constexpr auto kBreathingRise = std::to_array<std::uint8_t>({
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255,
});
static_assert(kBreathingRise.size() == 64);

namespace detail {
constexpr std::array<std::uint8_t, 128> MakeBreathing() {
    std::array<std::uint8_t, 128> curve{};
    for (std::size_t i = 0; i < 64; ++i) {
        curve[i] = kBreathingRise[i];
        curve[64 + i] = kBreathingRise[63 - i];
    }
    return curve;
}
}  // namespace detail

// 128 intensities: rises to 255 at entries 63 and 64 and falls back to 0 at 127.
inline constexpr std::array<std::uint8_t, 128> kBreathingCurve = detail::MakeBreathing();

namespace detail {
constexpr std::array<std::uint8_t, 96> MakeShortBreathing() {
    std::array<std::uint8_t, 96> curve{};
    for (std::size_t i = 0; i < 48; ++i) {
        curve[i] = kBreathingCurve[16 + i];
        curve[95 - i] = kBreathingCurve[16 + i];
    }
    return curve;
}

inline constexpr auto kPulseAttack = std::to_array<std::uint8_t>({
    0,   4,   8,   14,  22,  33,  45,  61,  77,  84,  100, 110, 120,
    130, 140, 150, 158, 166, 175, 182, 191, 204, 220, 234, 255,
});
static_assert(kPulseAttack.size() == 25);

constexpr std::array<std::uint8_t, 192> MakePulse() {
    std::array<std::uint8_t, 192> curve{};
    for (std::size_t i = 0; i < 25; ++i) curve[i] = kPulseAttack[i];
    for (std::size_t i = 25; i <= 85; ++i) curve[i] = kBreathingCurve[i + 40];
    curve[86] = 2;
    curve[87] = 1;
    return curve;  // entries 88-191 stay 0
}
}  // namespace detail

// 96 entries: breathing curve entries 16-63 (22 rising to 255), then the same values falling.
inline constexpr std::array<std::uint8_t, 96> kShortBreathingCurve = detail::MakeShortBreathing();

// 192 entries: a quick rise, the breathing curve's fall, then darkness.
inline constexpr std::array<std::uint8_t, 192> kPulseCurve = detail::MakePulse();

inline constexpr std::array<std::uint8_t, 5> kBrightnessLevels = {0, 80, 135, 195, 255};
inline constexpr std::array<std::uint8_t, 5> kSpeedTable = {8, 6, 4, 2, 1};
inline constexpr std::array<Rgb, 4> kFixedColours = {Rgb{0, 255, 180}, Rgb{0, 255, 0},
                                                     Rgb{255, 255, 255}, Rgb{255, 0, 0}};

// Table access for levels read from profiles and devices: a brightness beyond the table is dark,
// a speed beyond it runs at the fastest entry.
constexpr std::uint8_t BrightnessLevel(int level) {
    return level >= 0 && level < static_cast<int>(kBrightnessLevels.size())
               ? kBrightnessLevels[static_cast<std::size_t>(level)]
               : 0;
}
constexpr int SpeedIndex(int speed) {
    return speed < 0 ? 0 : (speed > 4 ? 4 : speed);
}
constexpr int SpeedTicks(int speed) {
    return kSpeedTable[static_cast<std::size_t>(SpeedIndex(speed))];
}

constexpr Rgb Wheel(int position) {
    return kColourWheel[static_cast<std::size_t>(position) & 0xFF];
}

}  // namespace korvan::devices::effects
