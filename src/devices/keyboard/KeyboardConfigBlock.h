#pragma once
// The keyboard's 39-byte settings block, one per on-board profile slot at slot x 40: built from
// the profile for a write and read back into light settings and switches. Bytes the program
// does not own go back as last read.
#include <array>
#include <cstdint>
#include <vector>

#include "storage/LightModes.h"
#include "storage/ProfileRecords.h"

namespace korvan::devices::keyboard {

inline constexpr std::size_t kConfigBlockSize = 39;
inline constexpr std::uint16_t kConfigSlotStride = 40;
inline constexpr std::uint8_t kStreamedModeByte = 0xFE;

using ConfigBlock = std::array<std::uint8_t, kConfigBlockSize>;

// The six system values of a keyboard profile, unpacked.
struct SystemStages {
    std::uint16_t repeat = 0;
    std::uint16_t repeatDelay = 0;
    std::uint16_t key6Flag = 0;
    std::uint16_t pollingRate = 0;
    std::uint16_t wFlag = 0;
    std::uint16_t winFlag = 0;

    static SystemStages FromWords(const storage::KeyboardSystemWords& words);
    storage::KeyboardSystemWords ToWords() const;
    bool operator==(const SystemStages&) const = default;
};

// Mode number <-> the device's mode byte.
std::uint8_t ModeByteOf(const std::vector<storage::LightMode>& modes, int selectItem);
// The mode a read block shows; `current` stays when the keyboard shows streamed frames.
int ModeOfBlock(const std::vector<storage::LightMode>& modes, const ConfigBlock& block,
                int current);
// Choosing modes 21-23 switches audio reaction on with style mode - 21; others switch it off.
void ApplyAudioSwitch(storage::LightRecord& light);

ConfigBlock BuildConfigBlock(const ConfigBlock& lastRead, std::uint8_t slotByte,
                             const storage::LightRecord& light, std::uint8_t modeByte,
                             const SystemStages& system);

// What a read block's fields may hold. A value outside is a fault of the device and is never
// taken: brightness, speed and sensitivity are held to their scale, an on/off byte other than 0
// is on, and a mode, direction, area mode, custom group or audio style outside its range keeps
// the value the object had (0 when that is out of range too).
inline constexpr int kModeCount = 35;
inline constexpr std::uint8_t kMaxBrightness = 4;
inline constexpr int kAreaModeCount = 4;
// A group's colour table sits at group x 512, which the 16-bit offsets must reach.
inline constexpr int kCustomGroupCount = 128;
inline constexpr int kAudioStyleCount = 3;
inline constexpr std::uint8_t kMaxSensitivity = 100;

// The light settings a read block carries over `light` (the fields the block does not hold keep
// their values) and the switches over `system`.
struct ParsedBlock {
    storage::LightRecord light;
    SystemStages system;
};
ParsedBlock ParseConfigBlock(const ConfigBlock& block, const std::vector<storage::LightMode>& modes,
                             const storage::LightRecord& light, const SystemStages& system);

}  // namespace korvan::devices::keyboard
