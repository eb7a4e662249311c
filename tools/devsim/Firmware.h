#pragma once
// The firmware of one simulated device: its memory areas and the command set it answers.
// Firmware is plain logic with no I/O: it takes a request frame and returns the reply, so the
// socket layer, the receiver relay and fault injection stay outside it.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "devsim/DeviceTypes.h"
#include "devsim/Frame.h"

namespace korvan::devsim {

enum class MemoryArea {
    DeviceInfo,   // 34-byte device information record (read-only)
    Config,       // settings blocks of the on-board profiles; byte 0 = active profile
    IdentityMap,  // identity code of the key at each position, 3 bytes a key (read-only)
    KeyMap,       // base-layer key map, 3 bytes a key
    FnKeyMap,     // Fn-layer key map
    KeyMap3,      // third per-key table
    LedMap,       // LED index of each key position (read-only)
    KeyColors,    // custom colour groups, group N at N x 512
    Macro,        // macro image
    Shoot,        // recoil tables
    Power,        // 6 bytes of battery and charge state
    LightFrame,   // last complete frame of the light stream
    HeadsetLeds,  // colour registers of the headset's two LED drivers
};

std::string_view NameOf(MemoryArea area);
std::optional<MemoryArea> ParseArea(std::string_view name);

inline constexpr std::size_t kDeviceInfoSize = 34;
inline constexpr std::size_t kKeyTableSize = 512;
inline constexpr std::size_t kColorGroupStride = 512;
inline constexpr std::size_t kLightFrameSize = 348;
inline constexpr std::size_t kPowerStatusSize = 6;
inline constexpr std::size_t kHeadsetLedReportSize = 17;

struct FirmwareCounters {
    int sessionsBegun = 0;
    int sessionsEnded = 0;
    bool inSession = false;
    bool lightControlTaken = false;
    int lightFrames = 0;
    int ledReports = 0;
    int framesHandled = 0;
};

class Firmware {
  public:
    explicit Firmware(DeviceKind kind);

    DeviceKind Kind() const { return kind_; }
    // Runs one command frame and returns the reply. A frame with a bad checksum or an unknown
    // command is refused with status 0xFF and changes nothing; a length above 56 bytes or a
    // range outside the addressed area is refused with 0xFE.
    FrameBytes Execute(const RequestFrame& request);
    // Takes a 17-byte LED driver report (headset); false when it is not one.
    bool AcceptLedReport(std::span<const std::uint8_t> report);

    // Memory access for the device side (buttons on the device, tests, dumps).
    const std::vector<std::uint8_t>* Area(MemoryArea area) const;
    bool Poke(MemoryArea area, std::size_t offset, std::span<const std::uint8_t> bytes);
    std::vector<MemoryArea> Areas() const;

    std::uint8_t ActiveProfile() const;
    int ProfileCount() const { return profiles_; }
    // Device offset of a profile's settings block.
    std::size_t ConfigBlockOffset(int profile) const;
    int KeyCount() const;
    // Identity code of the key at a position, or nullopt beyond the key count.
    std::optional<std::array<std::uint8_t, 3>> KeyAt(int position) const;

    const FirmwareCounters& Counters() const { return counters_; }

  private:
    struct Region {
        MemoryArea area;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t>* MutableArea(MemoryArea area);
    void StoreStreamChunk(std::size_t offset, std::span<const std::uint8_t> payload);

    DeviceKind kind_;
    std::vector<Region> regions_;
    std::vector<std::uint8_t> supported_;
    std::vector<std::uint8_t> pendingFrame_;
    std::size_t configStride_ = 0;
    int profiles_ = 0;
    FirmwareCounters counters_;
};

// What the receiver sends back for a frame addressed to the device behind it. While the radio
// link is down every frame gets the unreachable reply (command code 0xAA) except the link query
// itself, which answers with link state 0x00 in byte 8.
FrameBytes RelayThroughReceiver(Firmware& device, bool linked, const RequestFrame& request);

}  // namespace korvan::devsim
