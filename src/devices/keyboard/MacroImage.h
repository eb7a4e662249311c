#pragma once
// The macro image the keyboard (and the mouse) stores: a header, an offset table and one record
// of 4-byte events per macro, in the order the key maps number them.
#include <array>
#include <cstdint>
#include <vector>

namespace korvan::devices::keyboard {

// Delay (little-endian), type with bit 7 set for a press, button: as the macro files encode it.
using MacroEvent = std::array<std::uint8_t, 4>;

using MacroEvents = std::vector<MacroEvent>;

std::size_t MacroImageSize(const std::vector<MacroEvents>& macros);
std::vector<std::uint8_t> BuildMacroImage(const std::vector<MacroEvents>& macros);

// What the caller hears about a download: 0 sent or nothing to send, -1 no memory, N > 0 the
// image is too large (N = ((size - capacity) >> 2) + 1).
inline constexpr int kMacrosNoMemory = -1;
int MacroOverflow(std::size_t imageSize, std::size_t capacity);

}  // namespace korvan::devices::keyboard
