#pragma once
// One key or LED on a device page's picture ("DeviceKeyButton"): a button that also shows the
// colour and intensity of the LED it stands for.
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

  private:
    effects::LedColour led_{};
    bool painted_ = false;
    bool changed_ = false;
};

}  // namespace korvan::devices
