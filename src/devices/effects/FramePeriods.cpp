#include "devices/effects/FramePeriods.h"

#include <array>

#include "devices/effects/Tables.h"

namespace korvan::devices::effects {

namespace {

using Row = std::array<int, 5>;
constexpr Row kStandardRow = {8, 5, 3, 1, 0};
constexpr Row kSlowWaveRow = {12, 8, 5, 0, 0};
constexpr Row kSteadyRow = {3, 3, 3, 3, 0};
constexpr Row kEveryCountRow = {0, 0, 0, 0, 0};
constexpr Row kAudioRow = {2, 2, 2, 2, 2};
constexpr Row kMouseFlowRow = {16, 12, 8, 4, 2};

const Row* KeyboardRow(int mode) {
    switch (mode) {
        case 1:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 18:
        case 20:
        case 24:
        case 25:
        case 26:
        case 30:
            return &kStandardRow;
        case 2:
            return &kSlowWaveRow;
        case 17:
        case 19:
            return &kSteadyRow;
        case 27:
        case 32:
        case 33:
        case 34:
            return &kEveryCountRow;
        case 29:
            return &kAudioRow;
        default:
            return nullptr;
    }
}

int Pick(const Row& row, int speed) {
    return row[static_cast<std::size_t>(SpeedIndex(speed))];
}

}  // namespace

std::optional<int> KeyboardFramePeriod(int mode, int speed) {
    const Row* row = KeyboardRow(mode);
    if (row == nullptr) return std::nullopt;
    return Pick(*row, speed);
}

std::optional<int> PadFramePeriod(int mode, int speed) {
    if (mode < 0 || mode == 5 || mode > 8) return std::nullopt;
    return SpeedTicks(speed);
}

std::optional<int> MouseFramePeriod(int mode, int speed) {
    if (mode < 0 || mode == 9 || mode > 10) return std::nullopt;
    return mode == 5 ? Pick(kMouseFlowRow, speed) : SpeedTicks(speed);
}

}  // namespace korvan::devices::effects
