#include "devices/keyboard/KeyPositions.h"

namespace korvan::devices::keyboard {

int KeyPositions::KeyAt(int position) const {
    for (int key = 0; key < kKeyIndexCount; ++key)
        if (keyPosition[static_cast<std::size_t>(key)] == position) return key;
    return -1;
}

KeyPositions BuildKeyPositions(std::span<const std::uint8_t> identityMap,
                               std::span<const std::uint8_t> ledMap, int keyCount) {
    KeyPositions out;
    const auto& table = StandardKeyTable();
    const int positions = std::min<int>(keyCount, static_cast<int>(identityMap.size() / 3));
    for (int key = 0; key < kKeyIndexCount; ++key) {
        const KeyAssignmentCode& code = table[static_cast<std::size_t>(key)];
        for (int p = 0; p < positions; ++p) {
            const std::size_t at = static_cast<std::size_t>(p) * 3;
            if (identityMap[at] == code.type && identityMap[at + 1] == code.value1 &&
                identityMap[at + 2] == code.value2) {
                out.keyPosition[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(p);
                break;
            }
        }
    }
    out.keyPosition[13] = 13;
    out.keyPosition[14] = 14;
    for (std::size_t key = 0; key < out.keyPosition.size(); ++key) {
        const std::uint8_t p = out.keyPosition[key];
        if (p != kNoPosition && p < ledMap.size()) out.keyLed[key] = ledMap[p];
    }
    return out;
}

bool LedCarriesKey(int keyIndex, std::uint8_t led) {
    return led != kNoPosition && !(keyIndex >= 14 && led == 13);
}

}  // namespace korvan::devices::keyboard
