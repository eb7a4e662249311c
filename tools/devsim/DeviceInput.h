#pragma once
// What a device does when a person uses it: the firmware's own memory changes (settings, on-board
// profile, DPI stage) and the reports it sends for them, per collection. Plain logic over the
// firmware; the simulator decides which route, if any, carries the reports.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "devsim/Firmware.h"
#include "devsim/ReportDescriptor.h"

namespace korvan::devsim {

enum class KeyAction { Press, Release, PressAndRelease };

// Event codes the devices report on their event collection.
namespace event_code {
inline constexpr std::uint16_t kSettingsChanged = 0x0401;  // 1025
inline constexpr std::uint16_t kProfilesChanged = 0x0402;  // 1026
inline constexpr std::uint16_t kButtonClicked = 0x0403;    // mouse
inline constexpr std::uint16_t kKeyPressBase = 0x0500;     // + key position
inline constexpr std::uint16_t kKeyReleaseBase = 0x0600;   // + key position
inline constexpr std::uint16_t kProfileSwitched = 0x1000;  // | profile
inline constexpr std::uint16_t kProfileAndValue = 0x1100;  // | value << 4 | profile
}  // namespace event_code

struct DeviceReport {
    CollectionRole role;
    std::vector<std::uint8_t> bytes;  // report id first
};
using DeviceReports = std::vector<DeviceReport>;

DeviceReports EventReport(std::uint16_t code);
// A key (keyboard) or button (mouse) at a position: key or pointer reports and event codes; the
// mouse's DPI buttons also step the active stage. nullopt when there is no such key.
std::optional<DeviceReports> UseKey(Firmware& device, int position, KeyAction action);
// Settings memory changed on the device: event 0x0401. nullopt outside the settings memory.
std::optional<DeviceReports> ChangeSettings(Firmware& device, std::size_t offset,
                                            std::span<const std::uint8_t> bytes);
// The on-board profile switched: keyboard 0x10|n, mouse 0x11 with its stage, others 0x0401.
std::optional<DeviceReports> SwitchProfile(Firmware& device, int profile);
// The mouse's active DPI stage in its current profile: 0x11 | stage << 4 | profile.
std::optional<DeviceReports> SwitchDpiStage(Firmware& mouse, int stage);

}  // namespace korvan::devsim
