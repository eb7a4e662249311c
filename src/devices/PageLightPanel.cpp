#include "devices/PageLightPanel.h"

#include "panels/LightControl.h"

namespace korvan::devices {
namespace {

// Brightness and speed run over the same five levels on every kind.
constexpr int kBrightnessMax = 4;
constexpr int kSpeedMax = 4;

}  // namespace

void PageLightPanel::FillLists(const storage::LightModeLists& modes,
                               const std::vector<std::string>&, const std::vector<std::string>&) {
    panel_.SetDeviceKind(kind_);
    panel_.FillModes(modes.modes, kBrightnessMax, kSpeedMax);
}

void PageLightPanel::ShowLightInfo(const storage::LightRecord& light) {
    panel_.ShowLightInfo(light);
}

}  // namespace korvan::devices
