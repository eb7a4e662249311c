#include "devices/keyboard/KeyboardLightTables.h"

namespace korvan::devices::keyboard {
namespace {

std::uint8_t Scale(std::uint8_t colour, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((colour * alpha) >> 8);
}

void PutLed(LedTable& table, std::uint8_t led, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::size_t at = std::size_t{led} * 3;
    if (at + 2 >= table.size()) return;
    table[at] = r;
    table[at + 1] = g;
    table[at + 2] = b;
}

}  // namespace

LedTable BuildStreamFrame(std::span<const effects::LedColour> colours,
                          const KeyPositions& positions) {
    LedTable frame{};
    const int count = std::min<int>(static_cast<int>(colours.size()), kKeyIndexCount);
    for (int key = 0; key < count; ++key) {
        const std::uint8_t led = positions.LedOf(key);
        if (!LedCarriesKey(key, led)) continue;
        const effects::LedColour& c = colours[static_cast<std::size_t>(key)];
        PutLed(frame, led, Scale(c.red, c.alpha), Scale(c.green, c.alpha), Scale(c.blue, c.alpha));
    }
    return frame;
}

LedTable BuildGroupTable(std::span<const storage::KeyColor> colours, const KeyPositions& positions,
                         bool scaleByAlpha) {
    LedTable table{};
    const int count = std::min<int>(static_cast<int>(colours.size()), kKeyIndexCount);
    for (int key = 0; key < count; ++key) {
        const std::uint8_t led = positions.LedOf(key);
        if (!LedCarriesKey(key, led) || led > kMaxLed) continue;
        const storage::KeyColor& c = colours[static_cast<std::size_t>(key)];
        if (scaleByAlpha)
            PutLed(table, led, Scale(c.red, c.alpha), Scale(c.green, c.alpha),
                   Scale(c.blue, c.alpha));
        else
            PutLed(table, led, c.red, c.green, c.blue);
    }
    return table;
}

std::vector<storage::KeyColor> ParseGroupTable(std::span<const std::uint8_t> table,
                                               const KeyPositions& positions,
                                               std::vector<storage::KeyColor> previous) {
    previous.resize(kKeyIndexCount);
    for (int key = 0; key < kKeyIndexCount; ++key) {
        const std::uint8_t led = positions.LedOf(key);
        if (led == kNoPosition || led >= kMaxLed + 1) continue;
        const std::size_t at = std::size_t{led} * 3;
        if (at + 2 >= table.size()) continue;
        previous[static_cast<std::size_t>(key)] = {table[at], table[at + 1], table[at + 2], 255};
    }
    return previous;
}

}  // namespace korvan::devices::keyboard
