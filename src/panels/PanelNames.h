#pragma once
// The element names by which a device page's layout places its panels, and the kinds that
// carry each of them.
#include <array>
#include <string_view>

#include "catalog/DeviceCatalog.h"

namespace korvan::panels {

inline constexpr std::string_view kProfilePanel = "DeviceProfileItem";
inline constexpr std::string_view kLightPanel = "LightControlItem";
inline constexpr std::string_view kKeySetPanel = "KeySetControlItem";
inline constexpr std::string_view kMacroPanel = "MacroControlItem";
inline constexpr std::string_view kShootPanel = "ShootControlItem";
inline constexpr std::string_view kMagicPanel = "MagicControlItem";
inline constexpr std::string_view kVoicePanel = "Voice6533ControlItem";

// Whether a product's page carries the panel of that element name.
bool PageHasPanel(catalog::Product product, std::string_view element);

}  // namespace korvan::panels
