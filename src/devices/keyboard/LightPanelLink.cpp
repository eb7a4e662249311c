#include "devices/keyboard/LightPanelLink.h"

#include <stdexcept>

#include "platform/DebugLog.h"

namespace korvan::devices::keyboard {
namespace {

// The keyboard's brightness and speed levels run 0-4.
constexpr int kBrightnessMax = 4;
constexpr int kSpeedMax = 4;

}  // namespace

void LightPanelLink::FillLists(const storage::LightModeLists& modes,
                               const std::vector<std::string>&, const std::vector<std::string>&) {
    panel_.SetDeviceKind(static_cast<int>(panels::LightKind::Keyboard));
    panel_.FillModes(modes.modes, kBrightnessMax, kSpeedMax);
    panel_.FillAreaModes(modes.areaModes);
}

void LightPanelLink::ShowLightInfo(const storage::LightRecord& light) {
    panel_.ShowLightInfo(light);
}

void LightPanelLink::SetAudioLightInfo(const storage::AudioLightRecord& audio) {
    try {
        panel_.SetAudioLightInfo(audio);
    } catch (const std::runtime_error& error) {
        // A page without the audio colours shows the rest.
        platform::DebugOutput(std::string("keyboard: ") + error.what());
    }
}

}  // namespace korvan::devices::keyboard
