#pragma once
// The lighting block of the mouse pad (and of the headset): 21 bytes per on-board profile.
// Reads and writes use one stride of 64, so that both address the same bytes of an on-board
// profile; profile 0, the only one the program writes, sits at offset 0 with any stride.
#include <array>
#include <cstdint>
#include <vector>

#include "storage/LightModes.h"
#include "storage/ProfileRecords.h"

namespace korvan::devices::pad {

inline constexpr std::size_t kPadBlockSize = 21;
inline constexpr std::size_t kPadReadSize = 39;
inline constexpr std::uint16_t kPadBlockStride = 64;
// Mode indices from here on go out as the first mode of the list.
inline constexpr int kFirstUnsentMode = 9;

using PadConfigBlock = std::array<std::uint8_t, kPadBlockSize>;

constexpr std::uint16_t PadBlockOffset(int profile) {
    return static_cast<std::uint16_t>(profile * kPadBlockStride);
}

// The kept copy from a read: byte 0 the on-board profile, byte 1 the mode index of the device
// code (the code itself when the list has none such), byte 3 the speed. Fields outside their
// range are not taken: a mode index from kFirstUnsentMode on is mode 0 (what a write sends);
// brightness and speed are held to 0-4; colour cycling is on for any byte but 0. The bytes the
// program does not own stay as read.
PadConfigBlock DecodeReadBlock(const std::array<std::uint8_t, kPadReadSize>& read,
                               std::uint8_t profile, const std::vector<storage::LightMode>& modes);
// The light settings of a profile into bytes 1-3 and 5-8 of the kept copy.
void ApplyLightToBlock(PadConfigBlock& kept, const storage::LightRecord& light);
// The 21 bytes that go to the device for the kept copy.
PadConfigBlock EncodeWriteBlock(const PadConfigBlock& kept,
                                const std::vector<storage::LightMode>& modes);

}  // namespace korvan::devices::pad
