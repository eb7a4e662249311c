#pragma once
// Works a device page's controls by name as a person's input does: the same state change and
// the same notification, so the main window's routes and handlers carry the change out. It does
// not need the control on screen (the page may be another tab, the window may be in the tray),
// but a control the page has disabled refuses, as it would refuse a click.
#include <cstdint>
#include <string>
#include <string_view>

#include "skin/Control.h"

namespace korvan::app::control {

class PageDriver {
  public:
    explicit PageDriver(skin::CControlUI& page) : page_(page) {}

    skin::CControlUI* Find(std::string_view name) const;
    template <class T>
    T* Find(std::string_view name) const {
        return dynamic_cast<T*>(Find(name));
    }
    // False when the control is missing, hidden or disabled (each below the same).
    bool Usable(std::string_view name) const;

    // A button's click; an option's or check box's click (a group option is selected, a check
    // box toggles).
    bool Click(std::string_view name);
    // An option or check box set to `on` (clicked only when it is not so already).
    bool Check(std::string_view name, bool on);
    // A combo or list item chosen.
    bool Choose(std::string_view name, int index);
    // A slider moved to `value`.
    bool Slide(std::string_view name, int value);
    // An edit typed into and left.
    bool Type(std::string_view name, std::string text);
    // A colour picked on a palette (0xAARRGGBB).
    bool PickColour(std::string_view name, std::uint32_t argb);

  private:
    skin::CControlUI& page_;
};

}  // namespace korvan::app::control
