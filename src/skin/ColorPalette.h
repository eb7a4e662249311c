#pragma once
// CColorPaletteUI: a colour picker holding the current colour (ARGB). SetSelectColor by code is
// silent; a colour the user picks sends "colorchanged".
#include "skin/Control.h"

namespace korvan::skin {

class CColorPaletteUI : public CControlUI {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;

    Color GetSelectColor() const { return color_; }
    void SetSelectColor(Color color);
    bool UserChooseColor(Color color);
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    Color color_ = 0xFFFF0000;
};

}  // namespace korvan::skin
