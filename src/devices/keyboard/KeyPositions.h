#pragma once
// Where each key index sits on the keyboard: its device position (index into the key maps) and
// its LED (index into colour tables and light frames), from the identity and LED maps the
// keyboard reports.
#include <array>
#include <cstdint>
#include <span>

#include "devices/keyboard/KeyTables.h"

namespace korvan::devices::keyboard {

inline constexpr std::uint8_t kNoPosition = 255;

struct KeyPositions {
    std::array<std::uint8_t, kKeyIndexCount> keyPosition;
    std::array<std::uint8_t, kKeyIndexCount> keyLed;

    KeyPositions() {
        keyPosition.fill(kNoPosition);
        keyLed.fill(kNoPosition);
    }
    std::uint8_t PositionOf(int key) const {
        return key >= 0 && key < kKeyIndexCount ? keyPosition[static_cast<std::size_t>(key)]
                                                : kNoPosition;
    }
    std::uint8_t LedOf(int key) const {
        return PositionOf(key) == kNoPosition ? kNoPosition : keyLed[static_cast<std::size_t>(key)];
    }
    // The key index at a device position, or -1.
    int KeyAt(int position) const;
};

// Keys 13 and 14 always sit at positions 13 and 14, whatever the identity map says.
KeyPositions BuildKeyPositions(std::span<const std::uint8_t> identityMap,
                               std::span<const std::uint8_t> ledMap, int keyCount);

// Whether a key's LED appears in frames and colour tables: LED 13 belongs to key 13 alone.
bool LedCarriesKey(int keyIndex, std::uint8_t led);

}  // namespace korvan::devices::keyboard
