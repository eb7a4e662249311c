#include "app/LightCommit.h"

#include <algorithm>
#include <array>

#include "devices/headset/HeadsetDevice.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "devices/mouse/MouseDevice.h"
#include "devices/pad/MousePadDevice.h"
#include "platform/DebugLog.h"

namespace korvan::app {
namespace {

using devices::CTarnisUSBDevice;
using Keyboard = devices::CTarnisKeyboardDevice;
using Mouse = devices::CTarnisMouseDevice;

constexpr std::uint32_t Word(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return a | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16 |
           static_cast<std::uint32_t>(d) << 24;
}

// The first eight fields travel in the two light words; the handed-through options stay.
void StoreWords(CTarnisUSBDevice& device, const storage::LightRecord& light) {
    const auto words = device.GetLightParameters();
    device.SetLightParameters(Word(light.selectItem, light.light, light.speed, light.fx),
                              Word(light.multiColor, light.red, light.green, light.blue), words[2],
                              words[3], words[4]);
}

storage::LightRecord ProfileLight(const CTarnisUSBDevice& device) {
    return device.ProfileData().GetLightInfo();
}

// The pad and the headset write block 0 and look at nothing else.
int WriteBlockZero(CTarnisUSBDevice& device, ScreenSize) {
    return device.WriteSettings(0, 0);
}

constexpr auto kKinds = std::to_array<LightKindRow>({
    {catalog::Product::Keyboard,
     [](const CTarnisUSBDevice& d) { return static_cast<const Keyboard&>(d).GetLightInfo(); },
     // The whole record: the keyboard's own fields (audio switch, area mode) go along.
     [](CTarnisUSBDevice& d, const storage::LightRecord& l) {
         static_cast<Keyboard&>(d).SetLightInfo(l);
     },
     [](CTarnisUSBDevice& d, ScreenSize) { return d.WriteSettings(0, 0); },
     {},
     21,
     23},
    {catalog::Product::Mouse,
     [](const CTarnisUSBDevice& d) { return static_cast<const Mouse&>(d).GetLightInfo(); },
     StoreWords,
     // Block 0, byte 0 = 0, byte 59 = 1 and the primary screen, as every page write.
     [](CTarnisUSBDevice& d, ScreenSize screen) {
         auto& mouse = static_cast<Mouse&>(d);
         if (screen.width > 0 && screen.height > 0)
             mouse.SetScreenSize(screen.width, screen.height);
         return mouse.WritePageSettings();
     },
     "mouse_write_failed_text"},
    {catalog::Product::MousePad, ProfileLight, StoreWords, WriteBlockZero, {}},
    {catalog::Product::Headset, ProfileLight, StoreWords, WriteBlockZero, {}},
});

}  // namespace

std::span<const LightKindRow> LightKindTable() {
    return kKinds;
}

const LightKindRow& LightKindOf(const CTarnisUSBDevice& device) {
    const auto it = std::find_if(kKinds.begin(), kKinds.end(), [&](const LightKindRow& row) {
        return row.product == device.Product();
    });
    return it != kKinds.end() ? *it : kKinds.front();
}

storage::LightRecord CurrentLight(const CTarnisUSBDevice& device) {
    return LightKindOf(device).read(device);
}

int CommitLight(CTarnisUSBDevice& device, const storage::LightRecord& light, ScreenSize screen) {
    LightKindOf(device).store(device, light);
    return FinishLight(device, screen);
}

int FinishLight(CTarnisUSBDevice& device, ScreenSize screen) {
    const LightKindRow& kind = LightKindOf(device);
    device.SaveProfile();
    device.ApplyProfile();
    const int result = kind.write(device, screen);
    if (result != devicelink::kResultSuccess)
        platform::DebugOutputF("lighting: the %s did not take the settings (%d)",
                               std::string(device.Facts().name).c_str(), result);
    return result;
}

}  // namespace korvan::app
