#include "skin/Slider.h"

#include <cmath>

#include "skin/AttributeValues.h"
#include "skin/Notify.h"
#include "skin/PaintManager.h"

namespace korvan::skin {

std::string_view CProgressUI::GetClass() const {
    return "Progress";
}
bool CProgressUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "Progress") || CLabelUI::IsClass(c);
}

bool CProgressUI::SetRange(int min, int max) {
    if (max < min) return false;
    min_ = min;
    max_ = max;
    value_ = std::clamp(value_, min_, max_);
    Invalidate();
    return true;
}

void CProgressUI::SetValue(int value) {
    value = std::clamp(value, min_, max_);
    if (value == value_) return;
    value_ = value;
    Invalidate();
}

bool CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "min" || name == "max" || name == "value") {
        auto n = ParseInt(value);
        bool ok = n.has_value();
        if (ok && name == "min") ok = SetRange(*n, std::max(*n, max_));
        if (ok && name == "max") ok = SetRange(std::min(min_, *n), *n);
        if (ok && name == "value") SetValue(*n);
        if (!ok) ReportBadAttribute(*this, name, value);
        return true;
    }
    if (name == "hor") {
        if (auto b = ParseBool(value))
            horizontal_ = *b;
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    return CLabelUI::SetAttribute(name, value);
}

std::string_view CSliderUI::GetClass() const {
    return "Slider";
}
bool CSliderUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "Slider") || CProgressUI::IsClass(c);
}

bool CSliderUI::UserDragSlider(int value) {
    if (!AcceptsUserInput()) return false;
    dragging_ = true;
    int before = GetValue();
    SetValue(value);
    if (GetValue() != before) Notify(notify::kMoveValueChanged, static_cast<WPARAM>(GetValue()));
    return true;
}

bool CSliderUI::UserReleaseSlider() {
    if (!dragging_) return false;
    dragging_ = false;
    Notify(notify::kValueChanged, static_cast<WPARAM>(GetValue()));
    return true;
}

bool CSliderUI::UserSetSlider(int value) {
    if (!AcceptsUserInput()) return false;
    int before = GetValue();
    SetValue(value);
    if (GetValue() != before) Notify(notify::kValueChanged, static_cast<WPARAM>(GetValue()));
    return true;
}

Rect CSliderUI::ThumbRect(int value, int dpi) const {
    const Rect& r = GetPos();
    int width = r.Width();
    int height = r.Height();
    int cx = thumbSize_.cx > 0 ? thumbSize_.cx * dpi / 96 : std::min(width, height);
    int cy = thumbSize_.cy > 0 ? thumbSize_.cy * dpi / 96 : std::min(width, height);
    int span = std::max(1, GetMaxValue() - GetMinValue());
    double ratio = std::clamp(double(value - GetMinValue()) / span, 0.0, 1.0);
    if (IsHorizontal()) {
        int x = r.left + static_cast<int>(std::lround((width - cx) * ratio));
        int y = (2 * r.top + height - 1) / 2 - cy / 2 + (height % 2 == 0 ? 1 : 0);
        return Rect{x, y, x + cx, y + cy};
    }
    int y = r.top + height - cy - static_cast<int>(std::lround((height - cy) * ratio));
    int x = (2 * r.left + width - 1) / 2 - cx / 2;
    return Rect{x, y, x + cx, y + cy};
}

int CSliderUI::ValueAt(Point point, int dpi) const {
    const Rect& r = GetPos();
    Rect thumb = ThumbRect(GetMinValue(), dpi);
    double ratio;
    if (IsHorizontal()) {
        int travel = std::max(1, r.Width() - thumb.Width());
        ratio = double(point.x - r.left - thumb.Width() / 2) / travel;
    } else {
        int travel = std::max(1, r.Height() - thumb.Height());
        ratio = double(r.bottom - 1 - point.y - thumb.Height() / 2) / travel;
    }
    ratio = std::clamp(ratio, 0.0, 1.0);
    int span = GetMaxValue() - GetMinValue();
    int value = GetMinValue() + static_cast<int>(std::lround(ratio * span));
    if (step_ > 1) {
        int steps = static_cast<int>(std::lround(double(value - GetMinValue()) / step_));
        value = std::min(GetMaxValue(), GetMinValue() + steps * step_);
    }
    return value;
}

void CSliderUI::DoEvent(TEventUI& event) {
    int dpi = manager_ != nullptr ? manager_->GetDPI() : 96;
    switch (event.Type) {
        case UIEvent::ButtonDown:
        case UIEvent::DoubleClick:
            UserDragSlider(ValueAt(event.ptMouse, dpi));
            return;
        case UIEvent::MouseMove:
            if (dragging_) {
                UserDragSlider(ValueAt(event.ptMouse, dpi));
                return;
            }
            break;
        case UIEvent::ButtonUp:
            if (dragging_) {
                UserReleaseSlider();
                return;
            }
            break;
        case UIEvent::KeyDown: {
            int direction = 0;
            if (event.key == vk::kRight || event.key == vk::kUp) direction = 1;
            if (event.key == vk::kLeft || event.key == vk::kDown) direction = -1;
            if (direction != 0) {
                UserSetSlider(GetValue() + direction * step_);
                return;
            }
            break;
        }
        default:
            break;
    }
    CProgressUI::DoEvent(event);
}

bool CSliderUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "thumbsize") {
        if (auto size = ParseSize(value))
            thumbSize_ = *size;
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    if (name == "step") {
        auto n = ParseInt(value);
        if (n && *n > 0)
            step_ = *n;
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    return CProgressUI::SetAttribute(name, value);
}

}  // namespace korvan::skin
