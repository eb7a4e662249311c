#include "devices/LightPicture.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "devices/DeviceKeyButton.h"
#include "devices/effects/KeyboardTables.h"

namespace korvan::devices {
namespace {

int ToInt(std::string_view text, int fallback) {
    int value = fallback;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

constexpr int kGap = 4;

}  // namespace

bool CLightPictureUI::IsClass(std::string_view className) const {
    return className == kClassName || CContainerUI::IsClass(className);
}

bool CLightPictureUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "shape") {
        shape_ = value == "keyboard" ? Shape::Keyboard : value == "ring" ? Shape::Ring : Shape::Bar;
        return true;
    }
    if (name == "leds") {
        leds_ = std::max(0, ToInt(value, leds_));
        return true;
    }
    if (name == "cell") {
        cell_ = std::max(4, ToInt(value, cell_));
        return true;
    }
    return CContainerUI::SetAttribute(name, value);
}

void CLightPictureUI::SetManager(skin::CPaintManagerUI* manager, skin::CControlUI* parent,
                                 bool init) {
    // The buttons exist before the picture joins a window, so they are initialised with it.
    if (!built_ && manager) Build();
    CContainerUI::SetManager(manager, parent, init);
}

void CLightPictureUI::AddLight(int index, const skin::Rect& pos, int corner) {
    auto button = std::make_unique<CDeviceKeyButtonUI>();
    button->SetName("light_" + std::to_string(index));
    button->SetFloat(true);
    button->SetFloatPos(pos);
    button->SetAttribute("borderround", std::to_string(corner) + "," + std::to_string(corner));
    button->SetAttribute("bordercolor", "#FF2A303B");
    button->SetAttribute("bordersize", "1");
    Add(std::move(button));
}

void CLightPictureUI::Build() {
    built_ = true;
    const int step = cell_ + kGap;
    switch (shape_) {
        case Shape::Keyboard: {
            // A key covers the cells the grid gives it; its button spans their bounding box.
            namespace fx = effects;
            for (int key = 0; key < fx::kLitKeyCount; ++key) {
                int left = fx::kGridColumns, top = fx::kGridRows, right = -1, bottom = -1;
                for (int c = 0; c < fx::kGridColumns; ++c)
                    for (int r = 0; r < fx::kGridRows; ++r)
                        if (fx::GridKey(c, r) == key) {
                            left = std::min(left, c);
                            right = std::max(right, c);
                            top = std::min(top, r);
                            bottom = std::max(bottom, r);
                        }
                if (right < 0) continue;
                AddLight(key,
                         {left * step, top * step, right * step + cell_, bottom * step + cell_}, 5);
            }
            SetFixedWidth(fx::kGridColumns * step - kGap);
            SetFixedHeight(fx::kGridRows * step - kGap);
            break;
        }
        case Shape::Ring: {
            const int radius = std::max(step * leds_ / 6, step);
            const int size = 2 * radius + cell_;
            for (int i = 0; i < leds_; ++i) {
                const double angle = 2 * std::numbers::pi * i / leds_ - std::numbers::pi / 2;
                const int x = radius + static_cast<int>(std::lround(radius * std::cos(angle)));
                const int y = radius + static_cast<int>(std::lround(radius * std::sin(angle)));
                AddLight(i, {x, y, x + cell_, y + cell_}, cell_ / 2);
            }
            SetFixedWidth(size);
            SetFixedHeight(size);
            break;
        }
        case Shape::Bar:
            for (int i = 0; i < leds_; ++i) AddLight(i, {i * step, 0, i * step + cell_, cell_}, 4);
            SetFixedWidth(std::max(leds_ * step - kGap, 0));
            SetFixedHeight(cell_);
            break;
    }
}

}  // namespace korvan::devices
