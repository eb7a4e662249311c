#include "devices/pad/PadConfigBlock.h"

#include <algorithm>

namespace korvan::devices::pad {

namespace {
constexpr std::uint8_t kMaxLevel = 4;  // brightness and speed

std::uint8_t FlipSpeed(std::uint8_t value) {
    return static_cast<std::uint8_t>(kMaxLevel - value);
}
}  // namespace

PadConfigBlock DecodeReadBlock(const std::array<std::uint8_t, kPadReadSize>& read,
                               std::uint8_t profile, const std::vector<storage::LightMode>& modes) {
    PadConfigBlock kept{};
    std::copy_n(read.begin(), kPadBlockSize, kept.begin());
    kept[0] = profile;
    int index = storage::ModeNumberOf(modes, kept[1]);
    if (index < 0) index = kept[1];  // a code the list lacks stands for itself
    kept[1] = static_cast<std::uint8_t>(index < kFirstUnsentMode ? index : 0);
    kept[2] = std::min(kept[2], kMaxLevel);
    kept[3] = FlipSpeed(std::min(kept[3], kMaxLevel));
    kept[5] = kept[5] != 0 ? 1 : 0;
    return kept;
}

void ApplyLightToBlock(PadConfigBlock& kept, const storage::LightRecord& light) {
    kept[1] = light.selectItem;
    kept[2] = light.light;
    kept[3] = light.speed;
    kept[5] = light.multiColor;
    kept[6] = light.red;
    kept[7] = light.green;
    kept[8] = light.blue;
}

PadConfigBlock EncodeWriteBlock(const PadConfigBlock& kept,
                                const std::vector<storage::LightMode>& modes) {
    PadConfigBlock out = kept;
    const int index = kept[1] >= kFirstUnsentMode ? 0 : kept[1];
    out[1] = static_cast<std::uint8_t>(storage::ModeValue(modes, index, index));
    out[3] = FlipSpeed(kept[3]);
    return out;
}

}  // namespace korvan::devices::pad
