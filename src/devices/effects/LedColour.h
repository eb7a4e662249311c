#pragma once
// One LED of a light frame: colour plus the intensity the colour is shown at. Every effect writes
// frames of these; the device code scales colour by intensity when it streams or paints them.
#include <cstdint>

namespace korvan::devices::effects {

struct LedColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;

    friend constexpr bool operator==(const LedColour&, const LedColour&) = default;
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr LedColour WithAlpha(Rgb colour, std::uint8_t alpha) {
    return {colour.red, colour.green, colour.blue, alpha};
}

}  // namespace korvan::devices::effects
