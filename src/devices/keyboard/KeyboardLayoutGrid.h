#pragma once
// Where each key of the keyboard picture sits: a full-size keyboard (104/105 keys) with the
// game-mode key and the column of macro keys M1-M5 on the left and the calculator and volume
// keys above the keypad. Positions and sizes are in key units (one unit is the pitch of an
// ordinary key); the legend is the short name printed on the key.
#include <optional>
#include <span>
#include <string_view>

namespace korvan::devices::keyboard {

struct KeyPlace {
    int key;   // key index of the standard key table
    double x;  // left edge, key units from the picture's left
    double y;  // top edge, key units from the picture's top
    double w;
    double h;
    std::string_view legend;
    // Keys of other national layouts (ISO, Japanese, Korean): shown only when the keyboard
    // reports them.
    bool optional = false;
};

inline constexpr double kLayoutWidth = 23.75;  // key units
inline constexpr double kLayoutHeight = 6.25;

// One row per key index that has a place, in key-index order.
std::span<const KeyPlace> KeyboardLayout();
// The place of a key index, if the picture has one.
std::optional<KeyPlace> PlaceOf(int key);

}  // namespace korvan::devices::keyboard
