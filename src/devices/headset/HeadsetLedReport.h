#pragma once
// The headset's LED drivers take colours as 17-byte HID output reports: one per driver and
// colour register, twelve for a frame of LEDs 0-12.
#include <array>
#include <cstdint>
#include <span>

#include "devices/effects/LedColour.h"

namespace korvan::devices::headset {

inline constexpr std::size_t kLedReportSize = 17;
inline constexpr std::size_t kSentLeds = 13;
inline constexpr std::size_t kLedReportCount = 12;
// The drivers refuse full scale: every value is limited to this.
inline constexpr std::uint8_t kMaxLedValue = 247;

using HeadsetLedReport = std::array<std::uint8_t, kLedReportSize>;

// A colour component at the LED's brightness, limited for the drivers.
std::uint8_t ScaledLedValue(std::uint8_t component, std::uint8_t brightness);
// The twelve reports of a frame, in sending order; LEDs missing from `leds` are sent dark.
std::array<HeadsetLedReport, kLedReportCount> BuildLedReports(
    std::span<const effects::LedColour> leds);

}  // namespace korvan::devices::headset
