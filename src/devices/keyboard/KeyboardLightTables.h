#pragma once
// The per-LED byte tables the keyboard takes: stream frames of the host-driven modes and the
// colour tables of the custom groups, both red, green, blue at LED x 3.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "devices/effects/LedColour.h"
#include "devices/keyboard/KeyPositions.h"
#include "storage/ProfileRecords.h"

namespace korvan::devices::keyboard {

inline constexpr std::size_t kLedTableSize = 512;
inline constexpr std::size_t kStreamFrameSize = 348;  // LEDs 0-115
inline constexpr std::uint16_t kColourGroupStride = 512;
inline constexpr int kMaxLed = 170;

using LedTable = std::array<std::uint8_t, kLedTableSize>;

// Each key's colour scaled by its intensity.
LedTable BuildStreamFrame(std::span<const effects::LedColour> colours,
                          const KeyPositions& positions);
// A custom group as the keyboard stores it; `scaleByAlpha` after a profile reset.
LedTable BuildGroupTable(std::span<const storage::KeyColor> colours, const KeyPositions& positions,
                         bool scaleByAlpha);
// The colours of a group table read from the keyboard, one per key index (full intensity);
// keys without an LED keep `previous`.
std::vector<storage::KeyColor> ParseGroupTable(std::span<const std::uint8_t> table,
                                               const KeyPositions& positions,
                                               std::vector<storage::KeyColor> previous);

}  // namespace korvan::devices::keyboard
