#include "devices/keyboard/KeyboardConfigBlock.h"

#include <algorithm>

namespace korvan::devices::keyboard {
namespace {

constexpr std::uint8_t kMaxLevel = 4;
constexpr int kFirstAudioMode = 21;
constexpr int kLastAudioMode = 23;

// Byte positions in the block.
enum : std::size_t {
    kSlot = 0,
    kMode = 1,
    kBrightness = 2,
    kSpeed = 3,
    kDirection = 4,
    kMultiColour = 5,
    kRed = 6,
    kGreen = 7,
    kBlue = 8,
    kZero = 16,
    kAreaMode = 18,
    kWFlag = 19,
    kKey6Flag = 20,
    kWinLock = 21,
    kPollingRate = 22,
    kCustomGroup = 25,
    kAudioSwitch = 36,
    kAudioStyle = 37,
    kAudioSensitivity = 38,
};

std::uint8_t Byte(unsigned value) {
    return static_cast<std::uint8_t>(value);
}

// A read value of 0 .. count - 1, else the one held before (or 0).
std::uint8_t InRangeOr(int value, int count, std::uint8_t before) {
    if (value >= 0 && value < count) return Byte(static_cast<unsigned>(value));
    return before < count ? before : 0;
}

std::uint8_t OnOff(std::uint8_t value) {
    return value != 0 ? 1 : 0;
}

}  // namespace

SystemStages SystemStages::FromWords(const storage::KeyboardSystemWords& w) {
    return {static_cast<std::uint16_t>(w[0]), static_cast<std::uint16_t>(w[0] >> 16),
            static_cast<std::uint16_t>(w[1]), static_cast<std::uint16_t>(w[1] >> 16),
            static_cast<std::uint16_t>(w[2]), static_cast<std::uint16_t>(w[2] >> 16)};
}

storage::KeyboardSystemWords SystemStages::ToWords() const {
    return {repeat | static_cast<std::uint32_t>(repeatDelay) << 16,
            key6Flag | static_cast<std::uint32_t>(pollingRate) << 16,
            wFlag | static_cast<std::uint32_t>(winFlag) << 16, 0};
}

std::uint8_t ModeByteOf(const std::vector<storage::LightMode>& modes, int selectItem) {
    // A mode the list does not hold goes out as its own number: the keyboard refuses nothing,
    // and a missing list is the only way to get here.
    const int value = storage::ModeValue(modes, selectItem, selectItem);
    if (value == 29 || value == 30) return kStreamedModeByte;
    return Byte(static_cast<unsigned>(value));
}

int ModeOfBlock(const std::vector<storage::LightMode>& modes, const ConfigBlock& block,
                int current) {
    int mode = current;
    if (block[kMode] != kStreamedModeByte) {
        const int found = storage::ModeNumberOf(modes, block[kMode]);
        mode = found >= 0 ? found : block[kMode];
    }
    if (block[kAudioSwitch] != 0 && block[kAudioStyle] <= 2)
        mode = kFirstAudioMode + block[kAudioStyle];
    return mode;
}

void ApplyAudioSwitch(storage::LightRecord& light) {
    if (light.selectItem >= kFirstAudioMode && light.selectItem <= kLastAudioMode) {
        light.voiceLedModeSwitch = 1;
        light.voiceLedMode = Byte(light.selectItem - kFirstAudioMode);
    } else {
        light.voiceLedModeSwitch = 0;
    }
}

ConfigBlock BuildConfigBlock(const ConfigBlock& lastRead, std::uint8_t slotByte,
                             const storage::LightRecord& light, std::uint8_t modeByte,
                             const SystemStages& system) {
    ConfigBlock b = lastRead;
    b[kSlot] = slotByte;
    b[kMode] = modeByte;
    b[kBrightness] = light.light;
    b[kSpeed] = Byte(kMaxLevel - std::min<unsigned>(light.speed, kMaxLevel));
    b[kDirection] = light.fx;
    b[kMultiColour] = light.multiColor;
    b[kRed] = light.red;
    b[kGreen] = light.green;
    b[kBlue] = light.blue;
    b[kZero] = 0;
    b[kAreaMode] = light.zzccLedMode;
    b[kWFlag] = Byte(system.wFlag);
    b[kKey6Flag] = Byte(system.key6Flag);
    b[kWinLock] = Byte(system.winFlag);
    b[kPollingRate] = Byte(system.pollingRate);
    b[kCustomGroup] = light.customGroup;
    b[kAudioSwitch] = light.voiceLedModeSwitch;
    b[kAudioStyle] = light.voiceLedMode;
    b[kAudioSensitivity] = light.voiceSensitivity;
    return b;
}

ParsedBlock ParseConfigBlock(const ConfigBlock& block, const std::vector<storage::LightMode>& modes,
                             const storage::LightRecord& light, const SystemStages& system) {
    ParsedBlock out{light, system};
    storage::LightRecord& l = out.light;
    l.selectItem =
        InRangeOr(ModeOfBlock(modes, block, light.selectItem), kModeCount, light.selectItem);
    l.light = std::min(block[kBrightness], kMaxBrightness);
    l.speed = Byte(kMaxLevel - std::min<unsigned>(block[kSpeed], kMaxLevel));
    l.fx = InRangeOr(block[kDirection], 2, light.fx);
    l.multiColor = OnOff(block[kMultiColour]);
    l.red = block[kRed];
    l.green = block[kGreen];
    l.blue = block[kBlue];
    l.zzccLedMode = InRangeOr(block[kAreaMode], kAreaModeCount, light.zzccLedMode);
    l.customGroup = InRangeOr(block[kCustomGroup], kCustomGroupCount, light.customGroup);
    l.voiceLedModeSwitch = OnOff(block[kAudioSwitch]);
    l.voiceLedMode = InRangeOr(block[kAudioStyle], kAudioStyleCount, light.voiceLedMode);
    l.voiceSensitivity = std::min(block[kAudioSensitivity], kMaxSensitivity);
    out.system.wFlag = OnOff(block[kWFlag]);
    out.system.key6Flag = OnOff(block[kKey6Flag]);
    out.system.winFlag = OnOff(block[kWinLock]);
    return out;
}

}  // namespace korvan::devices::keyboard
