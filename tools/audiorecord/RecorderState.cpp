#include "RecorderState.h"

#include <algorithm>

#include "Wire.h"

namespace korvan::audiorecord {
namespace {

int Level(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, kMaxLevel));
}

}  // namespace

void RecorderState::ApplyCommand(std::uint64_t command, std::int64_t param,
                                 std::span<const std::uint8_t> payload) {
    switch (command) {
        case 0:
            if (auto name = PeerEndpointName(payload)) {
                peer_ = std::move(*name);
                peerProcess_ = param;
            }
            break;
        case 1:
            sending_ = true;
            break;
        case 2:
            sending_ = false;
            break;
        case 3:
            armed_ = true;
            break;
        case 4:
            armed_ = false;
            break;
        case 5:
            peer_.clear();
            quit_ = true;
            break;
        case 6:
        case 7:
        case 8:
            levels_[command - 6] = Level(param);
            break;
        default:
            break;
    }
}

void RecorderState::ApplyStyleColour(std::span<const std::uint8_t> payload) {
    const auto values = UnpackInts(payload);
    if (values.size() < 3) return;
    for (std::size_t i = 0; i < 3; ++i) levels_[i] = Level(values[i]);
}

}  // namespace korvan::audiorecord
