#include "devices/keyboard/KeyMapBuilder.h"

#include <algorithm>

namespace korvan::devices::keyboard {
namespace {

constexpr std::uint8_t kMacro = 0x70;
constexpr std::uint8_t kMacroRepeated = 0x71;

// The place of a library macro in the download list, appending it when new.
std::uint8_t PlaceOf(std::vector<int>& list, int macro) {
    auto it = std::find(list.begin(), list.end(), macro);
    if (it == list.end()) it = list.insert(list.end(), macro);
    return static_cast<std::uint8_t>(it - list.begin());
}

void Put(std::vector<std::uint8_t>& map, std::size_t position,
         const storage::KeyAssignmentCode& c) {
    const std::size_t at = position * 3;
    if (at + 2 >= map.size()) return;
    map[at] = c.type;
    map[at + 1] = c.value1;
    map[at + 2] = c.value2;
}

}  // namespace

bool IsMacroCode(const storage::KeyAssignmentCode& code) {
    return code.type == kMacro || code.type == kMacroRepeated;
}

std::vector<int> UsedMacros(std::span<const storage::KeyRecord> keys, const KeyPositions& positions,
                            int macroCount) {
    std::vector<int> list;
    const auto take = [&](const storage::KeyAssignmentCode& code) {
        if (IsMacroCode(code) && code.value1 < macroCount) PlaceOf(list, code.value1);
    };
    const int count = std::min<int>(kAssignableKeys, static_cast<int>(keys.size()));
    for (int key = 0; key < count; ++key) {
        if (positions.PositionOf(key) == kNoPosition) continue;
        take(keys[static_cast<std::size_t>(key)].baseEntry.code);
        take(keys[static_cast<std::size_t>(key)].fnEntry.code);
    }
    return list;
}

KeyMaps BuildKeyMaps(std::span<const std::uint8_t> identityMap, int keyCount,
                     const KeyPositions& positions, std::span<const storage::KeyRecord> keys,
                     int macroCount) {
    const std::size_t size = std::min<std::size_t>(
        {static_cast<std::size_t>(std::max(keyCount, 0)) * 3, kKeyMapSize, identityMap.size()});
    KeyMaps out;
    out.base.assign(identityMap.begin(), identityMap.begin() + static_cast<std::ptrdiff_t>(size));
    out.fn = out.base;
    const int count = std::min<int>(kAssignableKeys, static_cast<int>(keys.size()));
    for (int key = 0; key < count; ++key) {
        const std::uint8_t position = positions.PositionOf(key);
        if (position == kNoPosition) continue;
        storage::KeyRecord record = keys[static_cast<std::size_t>(key)];
        storage::KeyEntry& base = record.baseEntry;
        storage::KeyEntry& fn = record.fnEntry;
        if (IsMacroCode(base.code)) {
            if (base.code.value1 < macroCount)
                base.code.value1 = PlaceOf(out.macros, base.code.value1);
            else
                base = record.defaultEntry;
        }
        if (IsMacroCode(fn.code)) {
            if (fn.code.value1 < macroCount)
                fn.code.value1 = PlaceOf(out.macros, fn.code.value1);
            else
                fn = {record.defaultEntry.keyIndex, {}};
        }
        Put(out.fn, position,
            fn.code == record.defaultEntry.code ? storage::KeyAssignmentCode{} : fn.code);
        Put(out.base, position, base.code);
    }
    return out;
}

}  // namespace korvan::devices::keyboard
