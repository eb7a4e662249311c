#pragma once
// The element names by which a device page's layout places its panels, and the kinds that
// carry each of them.
#include <array>
#include <optional>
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

// The layout file an element of a page stands for (a panel's sub-layout), if any.
std::optional<std::string_view> SubLayoutFile(std::string_view element);

// Whether a product's page carries the panel of that element name.
bool PageHasPanel(catalog::Product product, std::string_view element);

}  // namespace korvan::panels
