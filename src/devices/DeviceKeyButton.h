#pragma once
// One key or LED on a device page's picture ("DeviceKeyButton"). A light button shows the
// colour and intensity of the LED it stands for; a key button lies over it, carries the key's
// name and the selection outline, and keeps its name readable on whatever colour its light
// shows.
#include "devices/effects/LedColour.h"
#include "skin/Labels.h"

namespace korvan::devices {

class CDeviceKeyButtonUI : public skin::CButtonUI {
  public:
    static constexpr std::string_view kClassName = "DeviceKeyButton";

    std::string_view GetClass() const override { return kClassName; }
    bool IsClass(std::string_view className) const override {
        return className == kClassName || CButtonUI::IsClass(className);
    }

    // Repaints only when the LED's look changed: previews set every LED 20 times a second.
    void SetLed(effects::LedColour led);
    effects::LedColour Led() const { return led_; }
    // Set while the key does something other than its own key.
    void SetChanged(bool changed) { changed_ = changed; }
    bool IsChanged() const { return changed_; }

    // The key button over this light button: its name follows the light's brightness.
    void SetKeyOver(CDeviceKeyButtonUI* key) { keyOver_ = key; }
    // The outline of the selected key.
    void SetSelected(bool selected);
    bool IsSelected() const { return selected_; }

  private:
    effects::LedColour led_{};
    bool painted_ = false;
    bool selected_ = false;
    bool darkText_ = false;
    CDeviceKeyButtonUI* keyOver_ = nullptr;  // a sibling in the same picture
    bool changed_ = false;
};

// Text colours of key names: light on a dark key, dark on a brightly lit one.
inline constexpr skin::Color kKeyTextLight = 0xFFF2F4F8;
inline constexpr skin::Color kKeyTextDark = 0xFF0F1115;
// The colour of a key cap where no light shines.
inline constexpr skin::Color kKeyCapBase = 0xFF13161C;
// Whether dark text reads better than light text on `led` over the key cap.
bool DarkTextOn(effects::LedColour led);

}  // namespace korvan::devices
