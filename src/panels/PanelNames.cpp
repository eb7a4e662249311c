#include "panels/PanelNames.h"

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

}  // namespace

bool PageHasPanel(Product product, std::string_view element) {
    for (const PanelRow& row : kPanels)
        if (row.element == element) return row.on[static_cast<std::size_t>(product)];
    return false;
}

}  // namespace korvan::panels
