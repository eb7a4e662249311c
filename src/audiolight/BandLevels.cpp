#include "audiolight/BandLevels.h"

#include <algorithm>

#include "catalog/DeviceCatalog.h"

namespace korvan::audiolight {
namespace {

bool IsKeyboardRow(std::uint16_t kind) {
    return kind == static_cast<std::uint16_t>(catalog::InterfaceKind::Keyboard) ||
           kind == static_cast<std::uint16_t>(catalog::InterfaceKind::KeyboardReceiver);
}

bool IsMouseRow(std::uint16_t kind) {
    return kind == static_cast<std::uint16_t>(catalog::InterfaceKind::Mouse) ||
           kind == static_cast<std::uint16_t>(catalog::InterfaceKind::MouseReceiver);
}

template <std::size_t N>
void Update(std::array<std::uint32_t, N>& levels,
            const std::array<std::uint32_t, kFrameBins>& change) {
    for (std::size_t b = 0; b < N; ++b) {
        const std::size_t first = 5 * b;
        const std::uint32_t sum =
            change[first] + change[first + 1] + change[first + 2] + change[first + 3];
        levels[b] = (levels[b] + sum) / 4;
    }
}

template <std::size_t N>
std::array<std::int32_t, N> Signed(const std::array<std::uint32_t, N>& levels) {
    std::array<std::int32_t, N> out{};
    std::transform(levels.begin(), levels.end(), out.begin(),
                   [](std::uint32_t v) { return static_cast<std::int32_t>(v); });
    return out;
}

}  // namespace

void BandLevels::OnFrame(std::span<const std::uint8_t> bytes,
                         std::span<const std::uint16_t> rowKinds, ILevelSink& sink) {
    const std::size_t bins = std::min(bytes.size() / 4, kFrameBins);
    if (bins == 0) return;
    ++keyboardCounter_;
    ++mouseCounter_;
    for (std::size_t i = 0; i < kFrameBins; ++i) {
        std::uint32_t bin = 0;
        if (i < bins) {
            for (int b = 0; b < 4; ++b) bin |= std::uint32_t{bytes[i * 4 + b]} << (8 * b);
        }
        // |this - previous| of two signed bins, as an unsigned 32-bit value.
        const auto difference = static_cast<std::int64_t>(static_cast<std::int32_t>(bin)) -
                                static_cast<std::int32_t>(previous_[i]);
        change_[i] = static_cast<std::uint32_t>(difference < 0 ? -difference : difference);
        previous_[i] = bin;
    }
    for (const std::uint16_t kind : rowKinds) {
        if (!IsKeyboardRow(kind)) continue;
        Update(keyboard_, change_);
        if (keyboardCounter_ > 2) {
            const auto levels = Signed(keyboard_);
            sink.KeyboardLevels(levels);
            keyboardCounter_ = 0;
        }
    }
    for (const std::uint16_t kind : rowKinds) {
        if (!IsMouseRow(kind)) continue;
        Update(mouse_, change_);
        if (mouseCounter_ > 2) {
            const auto levels = Signed(mouse_);
            sink.MouseLevels(std::span<const std::int32_t>(levels).subspan(1));
            mouseCounter_ = 0;
        }
    }
}

}  // namespace korvan::audiolight
