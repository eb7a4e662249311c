#pragma once
// What a simulated device holds when it leaves the factory: its memory areas with their sizes and
// contents, the commands its firmware answers, and how its on-board profiles are laid out.
#include <cstdint>
#include <utility>
#include <vector>

#include "devsim/DeviceTypes.h"
#include "devsim/Firmware.h"

namespace korvan::devsim {

struct FactoryImage {
    std::vector<std::pair<MemoryArea, std::vector<std::uint8_t>>> areas;
    std::vector<std::uint8_t> commands;
    std::size_t configStride;
    int profiles;
};

FactoryImage ImageOf(DeviceKind device);

// Device information bytes the host interprets.
namespace info {
inline constexpr std::size_t kKeyCount = 5;
inline constexpr std::size_t kMacroUnits = 6;  // macro memory in units of 128 bytes
inline constexpr std::size_t kProfileCount = 7;
inline constexpr std::size_t kSensorId = 9;  // mouse: 16-bit little-endian
inline constexpr std::size_t kDpiStep = 11;  // mouse
inline constexpr std::size_t kMaxDpiPosition = 12;
inline constexpr std::size_t kMinDpi = 14;
}  // namespace info

// Mouse settings block bytes the device itself changes.
inline constexpr std::size_t kMouseActiveStageByte = 12;
inline constexpr std::size_t kMouseStageCount = 5;

}  // namespace korvan::devsim
