#pragma once
// The application-wide messages: the names other programs and instances use to reach the main
// window, their process-wide numbers, and what travels between processes. Numbers are local to
// a process; across processes a message is known only by its name.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "skin/UIDefs.h"

namespace korvan::app {

// Single-instance signal and "come to the front" request; also the bus endpoint's name.
inline constexpr std::string_view kProductMessage = "KORVAN K7";
// The outside updater's messages, forwarded to the settings window.
inline constexpr std::string_view kUpdaterMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}";
// Broadcast when the user switches the application's lighting control on or off.
inline constexpr std::string_view kLightControlChangedMessage =
    "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
// From outside: switch the application's lighting control off (0) or on (1).
inline constexpr std::string_view kSetLightControlMessage =
    "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}";
// From outside: a request for the list of supported devices.
inline constexpr std::string_view kDeviceListQueryMessage =
    "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}";
// To and from the audio capture program (note the E19: not a sibling of the four above).
inline constexpr std::string_view kAudioCaptureMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";

inline constexpr std::array<std::string_view, 5> kGuidMessages = {
    kUpdaterMessage, kLightControlChangedMessage, kSetLightControlMessage, kDeviceListQueryMessage,
    kAudioCaptureMessage};

// Game event messages sent by other programs.
inline constexpr std::array<std::string_view, 4> kGameMessages = {"Game_Start", "Game_End",
                                                                  "Game_Kill", "Game_Death"};

// A block of data for one program (a copy-data message): on the bus its name is this, the kind
// travels as the first parameter and the block as the payload.
inline constexpr std::string_view kCopyDataMessage = "WM_COPYDATA";
// The program that asks for the device list takes the reply on its bus endpoint of this name.
inline constexpr std::string_view kWorkToolEndpoint = "WorkTool";
inline constexpr std::uint64_t kDeviceListKind = 5;
inline constexpr std::size_t kDeviceListBytes = 1024;
// The reply: little-endian 32-bit words 2, 3, 0, 2, the number of products, then vendor id,
// product id and kind of each product in device-table order; zeros after that.
std::vector<std::uint8_t> DeviceListBlock();

// The numbers this process gave the messages.
struct AppMessageIds {
    skin::UINT product = 0;
    skin::UINT updater = 0;
    skin::UINT lightControlChanged = 0;
    skin::UINT setLightControl = 0;
    skin::UINT deviceListQuery = 0;
    skin::UINT audioCapture = 0;
    std::array<skin::UINT, kGameMessages.size()> game{};  // in kGameMessages order
};

// Registers the product-named message only (the first registration of the start-up).
skin::UINT RegisterProductMessage();
// Registers the five GUID-named messages and returns every number.
AppMessageIds RegisterAppMessages();

// True for the names the main window accepts from other processes.
bool IsAcceptedFromOutside(std::string_view name);

}  // namespace korvan::app
