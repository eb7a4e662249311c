#include "devices/LightPicture.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "devices/DeviceKeyButton.h"
#include "devices/keyboard/KeyboardLayoutGrid.h"

namespace korvan::devices {
namespace {

int ToInt(std::string_view text, int fallback) {
    int value = fallback;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

constexpr int kGap = 4;
constexpr int kLegendFont = 9;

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

void CLightPictureUI::BuildKeyboard() {
    // `cell` is the pitch of an ordinary key; the caps leave a gap where the selection
    // outline of a key shows against the page, whatever colour the key is lit in.
    const double pitch = cell_;
    const auto px = [pitch](double units) { return static_cast<int>(std::lround(units * pitch)); };
    for (const keyboard::KeyPlace& place : keyboard::KeyboardLayout()) {
        const skin::Rect cap{px(place.x) + kGap / 2, px(place.y) + kGap / 2,
                             px(place.x + place.w) - kGap / 2, px(place.y + place.h) - kGap / 2};
        auto light = std::make_unique<CDeviceKeyButtonUI>();
        light->SetName("light_" + std::to_string(place.key));
        light->SetFloat(true);
        light->SetFloatPos(cap);
        light->SetMouseEnabled(false);
        light->SetAttribute("borderround", "7,7");
        light->SetAttribute("bordercolor", "#FF2A303B");
        light->SetAttribute("bordersize", "1");

        auto key = std::make_unique<CDeviceKeyButtonUI>();
        key->SetName("key_" + std::to_string(place.key));
        key->SetFloat(true);
        key->SetFloatPos({cap.left - 2, cap.top - 2, cap.right + 2, cap.bottom + 2});
        key->SetText(std::string(place.legend));
        key->SetFont(kLegendFont);
        key->SetTextColor(kKeyTextLight);
        key->SetAttribute("align", "center");
        key->SetAttribute("valign", "vcenter");
        key->SetAttribute("singleline", "true");
        key->SetAttribute("endellipsis", "true");
        key->SetAttribute("borderround", "10,10");
        key->SetAttribute("bordersize", "2");
        key->SetAttribute("bordercolor", "#00000000");
        key->SetAttribute("hotbordercolor", "#FF8A93A6");
        key->SetAttribute("cursor", "hand");
        light->SetKeyOver(key.get());
        if (place.optional) {
            light->SetVisible(false);
            key->SetVisible(false);
        }
        Add(std::move(light));
        Add(std::move(key));
    }
    SetFixedWidth(px(keyboard::kLayoutWidth));
    SetFixedHeight(px(keyboard::kLayoutHeight));
}

void CLightPictureUI::Build() {
    built_ = true;
    const int step = cell_ + kGap;
    switch (shape_) {
        case Shape::Keyboard:
            BuildKeyboard();
            break;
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
