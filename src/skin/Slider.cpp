#include "skin/Slider.h"

#include "skin/AttributeValues.h"
#include "skin/Notify.h"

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

bool CSliderUI::SetAttribute(std::string_view name, std::string_view value) {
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
