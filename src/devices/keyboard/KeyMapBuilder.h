#pragma once
// The base-layer and Fn-layer key maps the keyboard stores, built from a profile's key list:
// macros renumbered to their place in the download, references to macros the library no longer
// holds repaired, Fn entries equal to the default sent as "nothing".
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "devices/keyboard/KeyPositions.h"
#include "storage/ProfileRecords.h"

namespace korvan::devices::keyboard {

inline constexpr std::size_t kKeyMapSize = 512;
inline constexpr int kAssignableKeys = 126;  // key indices 0-125

struct KeyMaps {
    std::vector<std::uint8_t> base;  // key count x 3 bytes
    std::vector<std::uint8_t> fn;
    std::vector<int> macros;  // library positions in download order
};

bool IsMacroCode(const storage::KeyAssignmentCode& code);

// The library positions the key list uses, in first-use order (keys 0-125, base before Fn).
std::vector<int> UsedMacros(std::span<const storage::KeyRecord> keys, const KeyPositions& positions,
                            int macroCount);

// `identityMap` fills every position no key record reaches.
KeyMaps BuildKeyMaps(std::span<const std::uint8_t> identityMap, int keyCount,
                     const KeyPositions& positions, std::span<const storage::KeyRecord> keys,
                     int macroCount);

}  // namespace korvan::devices::keyboard
