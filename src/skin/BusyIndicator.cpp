#include "skin/BusyIndicator.h"

#include "skin/AttributeValues.h"
#include "skin/PaintManager.h"

namespace korvan::skin {

std::string_view CBusyIndicatorUI::GetClass() const {
    return "BusyIndicator";
}

bool CBusyIndicatorUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "BusyIndicator") || CControlUI::IsClass(c);
}

void CBusyIndicatorUI::Arm() {
    if (manager_ == nullptr) return;
    if (running_) {
        manager_->SetTimer(this, kStepTimer, static_cast<UINT>(interval_));
    } else {
        manager_->KillTimer(this, kStepTimer);
    }
}

void CBusyIndicatorUI::Start() {
    running_ = true;
    Arm();
}

void CBusyIndicatorUI::Stop() {
    running_ = false;
    Arm();
    Invalidate();
}

void CBusyIndicatorUI::DoInit() {
    Arm();
}

void CBusyIndicatorUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEvent::Timer && event.wParam == kStepTimer) {
        // Hidden, it keeps its place without repainting anything.
        if (!IsVisible()) return;
        frame_ = (frame_ + 1) % frames_;
        Invalidate();
        return;
    }
    CControlUI::DoEvent(event);
}

bool CBusyIndicatorUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "frames" || name == "interval") {
        auto n = ParseInt(value);
        if (!n || *n <= 0) {
            ReportBadAttribute(*this, name, value);
        } else {
            (name == "frames" ? frames_ : interval_) = *n;
            frame_ %= frames_;
        }
        return true;
    }
    if (name == "running") {
        if (auto b = ParseBool(value))
            *b ? Start() : Stop();
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    return CControlUI::SetAttribute(name, value);
}

}  // namespace korvan::skin
