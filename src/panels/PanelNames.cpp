#include "panels/PanelNames.h"

#include <utility>

namespace korvan::panels {
namespace {

using catalog::Product;

struct PanelRow {
    std::string_view element;
    std::array<bool, 4> on;  // keyboard, mouse, mouse pad, headset
};

constexpr PanelRow kPanels[] = {
    {kProfilePanel, {true, true, true, true}},  {kLightPanel, {true, true, true, true}},
    {kKeySetPanel, {true, true, false, false}}, {kMacroPanel, {true, true, false, false}},
    {kShootPanel, {false, true, false, false}}, {kMagicPanel, {false, false, false, true}},
    {kVoicePanel, {false, false, false, true}},
};

// Elements of the page layouts that stand for a whole sub-layout of the skin.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kSubLayouts = {{
    {"DeviceProfileUI", "XML/CustomControlXML/DeviceProfile.xml"},
    {"LightSetControlUI", "XML/CustomControlXML/LightControl.xml"},
    {"Voice6533SetControlUI", "XML/CustomControlXML/Voice6533Control.xml"},
    {"MagicSetControlUI", "XML/CustomControlXML/MagicControl.xml"},
    {"KeySetControlUI", "XML/CustomControlXML/KeySetControl.xml"},
    {"MacroSetControlUI", "XML/CustomControlXML/MacroControl.xml"},
    {"ShootKeySetControlUI", "XML/CustomControlXML/ShootControl.xml"},
    {"VirtualSetControlUI", "XML/CustomControlXML/VirtualSet.xml"},
}};

}  // namespace

std::optional<std::string_view> SubLayoutFile(std::string_view element) {
    for (const auto& [name, layout] : kSubLayouts)
        if (name == element) return layout;
    return std::nullopt;
}

bool PageHasPanel(Product product, std::string_view element) {
    for (const PanelRow& row : kPanels)
        if (row.element == element) return row.on[static_cast<std::size_t>(product)];
    return false;
}

}  // namespace korvan::panels
