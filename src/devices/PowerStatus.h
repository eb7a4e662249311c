#pragma once
// The power status a device reports (6 bytes: battery percentage, charge state, ...), read the
// way every view of it must: a percentage above 100 is no percentage at all.
#include <cstdint>
#include <optional>
#include <span>

namespace korvan::devices {

inline constexpr int kFullBattery = 100;

// The battery percentage of a status, or nothing when the device reported none that can be.
inline std::optional<int> BatteryPercent(std::span<const std::uint8_t> status) {
    if (status.empty() || status[0] > kFullBattery) return std::nullopt;
    return status[0];
}

}  // namespace korvan::devices
