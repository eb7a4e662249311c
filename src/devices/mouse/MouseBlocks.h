#pragma once
// The mouse's records as the firmware keeps them: the device information fields it reads, the
// 71-byte settings block, the DPI slider scale, the button map and the key map with its macros
// renumbered. Pure functions, so every byte can be checked without a mouse.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devicelink/DeviceChannel.h"
#include "storage/LightModes.h"
#include "storage/Profiledata.h"

namespace korvan::devices::mouse {

inline constexpr std::size_t kConfigBlockSize = 71;
inline constexpr std::uint16_t kConfigBlockStride = 128;
inline constexpr std::size_t kKeyMapSize = 512;
inline constexpr int kStageCount = 5;
inline constexpr int kPollingRates = 5;
inline constexpr int kLogicalButtons = 11;
inline constexpr std::uint8_t kNoPosition = 0xAA;
// Light modes above this are not the mouse's own: they go out as entry 0.
inline constexpr int kHighestMouseMode = 11;
// The sensor whose upper range moves in coarse steps.
inline constexpr std::uint16_t kCoarseSensor = 0x3325;

using ConfigBlock = std::array<std::uint8_t, kConfigBlockSize>;
using DeviceInfo = std::array<std::uint8_t, devicelink::kDeviceInfoSize>;
using ButtonMap = std::array<std::uint8_t, kLogicalButtons>;

// The fields of the device information record the mouse uses.
struct MouseInfo {
    int buttonCount = 0;
    int macroCapacity = 0;  // bytes
    std::uint16_t sensor = 0;
    int dpiStep = 0;
    int highestPosition = 0;
    int minDpi = 0;

    static MouseInfo From(std::span<const std::uint8_t, devicelink::kDeviceInfoSize> info);
};

int DpiOfPosition(const MouseInfo& info, int position);
// A typed DPI as a slider position; below the lowest DPI it is position 0.
int PositionOfDpi(const MouseInfo& info, int dpi);

struct Button {
    std::string_view label;  // language text key
    storage::KeyAssignmentCode identity;
};
const std::array<Button, kLogicalButtons>& Buttons();

// Each logical button's physical position: the first whose identity code equals its own.
ButtonMap BuildButtonMap(std::span<const std::uint8_t> keyMap, int buttonCount);

// What the settings block is built from.
struct BlockInputs {
    std::uint8_t profileByte = 0;
    std::uint8_t byte59 = 1;
    std::uint16_t screenWidth = 0;
    std::uint16_t screenHeight = 0;
    storage::LightRecord light;
    std::uint8_t modeValue = 0;  // the light mode's device code
    int pollingRate = 0;
    int activeStage = 0;
    std::vector<storage::DpiStageRecord> stages;
    std::vector<storage::CorrectionEntry> corrections;
};
ConfigBlock BuildConfigBlock(const BlockInputs& in);

// The device code sent for a light mode: a mode above the mouse's own, or beyond the list,
// goes as entry 0.
std::uint8_t ModeValueOf(const std::vector<storage::LightMode>& modes, int selectItem);

// A settings block read back: the light fields decoded, the mode as its list position. Fields
// outside their range are not taken: brightness and speed are held to 0-4, colour cycling is on
// for any byte but 0, a mode beyond the mouse's own keeps the one of `base`, and an active stage
// beyond 4 is not taken (-1).
struct ReadBlock {
    ConfigBlock bytes{};
    int activeStage = 0;         // -1: the mouse reported none of its stages
    storage::LightRecord light;  // Fx and the fields the block does not carry: from `base`
};
ReadBlock ParseConfigBlock(const ConfigBlock& raw, std::uint8_t onboardProfile,
                           const std::vector<storage::LightMode>& modes,
                           const storage::LightRecord& base);

// The key map sent to the mouse and the macros it names, in the order it numbers them.
struct KeyMapImage {
    std::vector<std::uint8_t> bytes;  // button count x 3
    std::vector<int> macros;          // library positions
};
bool IsMacroCode(const storage::KeyAssignmentCode& code);
std::vector<int> UsedMacros(const ButtonMap& map, std::span<const storage::KeyRecord> keys,
                            int macroCount);
KeyMapImage BuildKeyMap(std::span<const std::uint8_t> keyMapCopy, int buttonCount,
                        const ButtonMap& map, std::span<const storage::KeyRecord> keys,
                        int macroCount);
// Keys naming a macro the library no longer holds take their defaults back; true when any did.
bool PruneMacros(std::vector<storage::KeyRecord>& keys, int macroCount);

// The language text (or macro name) naming an assignment in the button list; none for the
// kinds the list leaves as they stand.
std::optional<std::string> AssignmentName(const storage::KeyAssignmentCode& code,
                                          const std::vector<std::string>& macroNames);

}  // namespace korvan::devices::mouse
