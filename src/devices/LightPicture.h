#pragma once
// CLightPictureUI ("LightPicture"): the picture of a device's LEDs on its page, one
// DeviceKeyButton "light_"n per LED, laid out as the device carries them: the keyboard's keys
// where they sit on a full-size keyboard (each with a "key_"n button over its light that
// carries the key's name and takes the clicks), a mouse's or a pad's LEDs around a ring or
// along a bar. The layouts name it "SelectPanel" so the device binds its buttons.
#include <string_view>

#include "skin/Containers.h"

namespace korvan::devices {

class CLightPictureUI : public skin::CContainerUI {
  public:
    static constexpr std::string_view kClassName = "LightPicture";
    enum class Shape { Keyboard, Ring, Bar };

    std::string_view GetClass() const override { return kClassName; }
    bool IsClass(std::string_view className) const override;
    // "shape" (keyboard, ring, bar), "leds" (count for ring and bar), "cell" (pixels at 96 DPI).
    bool SetAttribute(std::string_view name, std::string_view value) override;
    void SetManager(skin::CPaintManagerUI* manager, skin::CControlUI* parent,
                    bool init = true) override;

  private:
    void Build();
    void BuildKeyboard();
    void AddLight(int index, const skin::Rect& pos, int corner);

    Shape shape_ = Shape::Bar;
    int leds_ = 0;
    int cell_ = 32;
    bool built_ = false;
};

}  // namespace korvan::devices
