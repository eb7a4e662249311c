#include "devices/DeviceKeyButton.h"

#include <cmath>

namespace korvan::devices {
namespace {

constexpr skin::Color kOutline = 0xFFF2F4F8;
constexpr skin::Color kNoOutline = 0x00000000;

double Linear(double channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(double r, double g, double b) {
    return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b);
}

double Contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace

bool DarkTextOn(effects::LedColour led) {
    // The LED's intensity lays its colour over the dark cap.
    const double a = led.alpha / 255.0;
    const auto over = [a](std::uint8_t c, int base) { return c * a + base * (1 - a); };
    const double lit =
        Luminance(over(led.red, (kKeyCapBase >> 16) & 0xFF),
                  over(led.green, (kKeyCapBase >> 8) & 0xFF), over(led.blue, kKeyCapBase & 0xFF));
    const double light = Luminance(0xF2, 0xF4, 0xF8);
    const double dark = Luminance(0x0F, 0x11, 0x15);
    return Contrast(lit, dark) > Contrast(lit, light);
}

void CDeviceKeyButtonUI::SetLed(effects::LedColour led) {
    if (painted_ && led == led_) return;
    led_ = led;
    painted_ = true;
    // Intensity becomes the colour's alpha over the picture behind the button.
    SetBkColor(static_cast<skin::Color>(led.alpha) << 24 | static_cast<skin::Color>(led.red) << 16 |
               static_cast<skin::Color>(led.green) << 8 | led.blue);
    if (keyOver_ == nullptr) return;
    if (const bool dark = DarkTextOn(led); dark != darkText_) {
        darkText_ = dark;
        keyOver_->SetTextColor(dark ? kKeyTextDark : kKeyTextLight);
    }
}

void CDeviceKeyButtonUI::SetSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    SetBorderColor(selected ? kOutline : kNoOutline);
}

}  // namespace korvan::devices
