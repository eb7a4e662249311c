#include "devices/keyboard/MacroImage.h"

#include <algorithm>

namespace korvan::devices::keyboard {
namespace {

constexpr std::size_t kHeaderSize = 16;

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::size_t MacroImageSize(const std::vector<MacroEvents>& macros) {
    std::size_t size = kHeaderSize + 2 * macros.size();
    for (const MacroEvents& m : macros) size += 4 + 4 * m.size();
    return size;
}

std::vector<std::uint8_t> BuildMacroImage(const std::vector<MacroEvents>& macros) {
    const std::size_t total = MacroImageSize(macros);
    std::vector<std::uint8_t> out(total, 0);
    Put16(out, 0, 0x55AA);
    Put16(out, 2, total);
    Put16(out, 4, macros.size());
    std::size_t at = kHeaderSize + 2 * macros.size();
    for (std::size_t i = 0; i < macros.size(); ++i) {
        Put16(out, kHeaderSize + 2 * i, at);
        Put16(out, at, macros[i].size());
        at += 4;
        for (const MacroEvent& e : macros[i]) {
            std::copy(e.begin(), e.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
            at += 4;
        }
    }
    return out;
}

int MacroOverflow(std::size_t imageSize, std::size_t capacity) {
    if (imageSize <= capacity) return 0;
    return static_cast<int>((imageSize - capacity) >> 2) + 1;
}

}  // namespace korvan::devices::keyboard
