#include "skin/ColorPalette.h"

#include "skin/AttributeValues.h"
#include "skin/Notify.h"

namespace korvan::skin {

std::string_view CColorPaletteUI::GetClass() const {
    return "ColorPalette";
}
bool CColorPaletteUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "ColorPalette") || CControlUI::IsClass(c);
}

void CColorPaletteUI::SetSelectColor(Color color) {
    if (color == color_) return;
    color_ = color;
    Invalidate();
}

bool CColorPaletteUI::UserChooseColor(Color color) {
    if (!AcceptsUserInput()) return false;
    SetSelectColor(color);
    Notify(notify::kColorChanged, static_cast<WPARAM>(color));
    return true;
}

bool CColorPaletteUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "color" || name == "selectcolor") {
        if (auto c = ParseColor(value))
            SetSelectColor(*c);
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    return CControlUI::SetAttribute(name, value);
}

}  // namespace korvan::skin
