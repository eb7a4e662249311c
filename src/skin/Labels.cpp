#include "skin/Labels.h"

#include "skin/AttributeValues.h"
#include "skin/Notify.h"
#include "skin/PaintManager.h"

namespace korvan::skin {

namespace {

// The control under which option groups are exclusive: the nearest group scope, else the root.
const CControlUI* GroupScopeOf(const CControlUI& control) {
    const CControlUI* scope = control.GetParent();
    if (scope == nullptr) return nullptr;
    while (!scope->IsGroupScope() && scope->GetParent() != nullptr) scope = scope->GetParent();
    return scope;
}

}  // namespace

// ---- CLabelUI ----

std::string_view CLabelUI::GetClass() const {
    return "Label";
}
bool CLabelUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "Label") || CControlUI::IsClass(c);
}

void CLabelUI::SetFont(int id) {
    font_ = id;
    Invalidate();
}

void CLabelUI::SetTextStyle(unsigned style) {
    textStyle_ = style;
    Invalidate();
}

void CLabelUI::SetTextPadding(const Rect& padding) {
    textPadding_ = padding;
    Invalidate();
}

bool CLabelUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "font") {
        if (auto n = ParseInt(value))
            SetFont(*n);
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    if (name == "align") {
        unsigned style = textStyle_ & ~(align::kCenter | align::kRight);
        if (value.find("center") != std::string_view::npos)
            style |= align::kCenter;
        else if (value.find("right") != std::string_view::npos)
            style |= align::kRight;
        else if (value.find("left") == std::string_view::npos) {
            ReportBadAttribute(*this, name, value);
            return true;
        }
        if (value.find("vcenter") != std::string_view::npos) {
            style = (style & ~(align::kVCenter | align::kBottom)) | align::kVCenter;
        }
        SetTextStyle(style);
        return true;
    }
    if (name == "valign") {
        unsigned style = textStyle_ & ~(align::kVCenter | align::kBottom);
        if (value == "vcenter" || value == "center")
            style |= align::kVCenter;
        else if (value == "bottom")
            style |= align::kBottom;
        else if (value != "top") {
            ReportBadAttribute(*this, name, value);
            return true;
        }
        SetTextStyle(style);
        return true;
    }
    if (name == "endellipsis" || name == "singleline") {
        auto b = ParseBool(value);
        if (!b) {
            ReportBadAttribute(*this, name, value);
            return true;
        }
        unsigned flag = name == "endellipsis" ? align::kEndEllipsis : align::kSingleLine;
        SetTextStyle(*b ? (textStyle_ | flag) : (textStyle_ & ~flag));
        return true;
    }
    if (name == "multiline" || name == "wordbreak") {
        auto b = ParseBool(value);
        if (!b) {
            ReportBadAttribute(*this, name, value);
            return true;
        }
        SetTextStyle(*b ? (textStyle_ & ~align::kSingleLine) : (textStyle_ | align::kSingleLine));
        return true;
    }
    if (name == "textpadding") {
        if (auto r = ParseRect(value))
            SetTextPadding(*r);
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    if (name == "showhtml") {
        if (auto b = ParseBool(value))
            showHtml_ = *b;
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    return CControlUI::SetAttribute(name, value);
}

// ---- CTextUI ----

CTextUI::CTextUI() {
    SetTextStyle(align::kLeft | align::kTop);
}
std::string_view CTextUI::GetClass() const {
    return "Text";
}
bool CTextUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "Text") || CLabelUI::IsClass(c);
}

// ---- CButtonUI ----

std::string_view CButtonUI::GetClass() const {
    return "Button";
}
bool CButtonUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "Button") || CLabelUI::IsClass(c);
}

bool CButtonUI::Activate() {
    if (!CControlUI::Activate()) return false;
    Notify(notify::kClick);
    return true;
}

void CButtonUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEvent::ButtonDown:
        case UIEvent::DoubleClick:
            return;  // the release decides
        case UIEvent::ButtonUp:
            if (GetPos().Contains(event.ptMouse)) UserClick();
            return;
        case UIEvent::KeyDown:
            if ((event.key == vk::kSpace || event.key == vk::kReturn) && manager_ != nullptr &&
                manager_->GetFocus() == this && manager_->IsFocusVisible() && IsKeyboardEnabled() &&
                AcceptsUserInput()) {
                Activate();
                return;
            }
            break;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

// ---- COptionUI ----

COptionUI::~COptionUI() = default;

std::string_view COptionUI::GetClass() const {
    return "Option";
}
bool COptionUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "Option") || CButtonUI::IsClass(c);
}

void COptionUI::SetGroup(std::string group) {
    group_ = std::move(group);
}

void COptionUI::UnselectGroupPeers() {
    const CControlUI* scope = GroupScopeOf(*this);
    if (scope == nullptr) return;
    std::vector<COptionUI*> peers;
    const_cast<CControlUI*>(scope)->FindControl([&](CControlUI& c) {
        if (&c == this || !c.IsClass("Option")) return false;
        auto* option = static_cast<COptionUI*>(&c);
        if (option->group_ == group_ && option->selected_ && GroupScopeOf(c) == scope) {
            peers.push_back(option);
        }
        return false;
    });
    for (COptionUI* peer : peers) peer->Selected(false, false);
}

void COptionUI::Selected(bool selected, bool triggerEvent) {
    if (selected_ == selected) return;
    selected_ = selected;
    if (selected && !group_.empty()) UnselectGroupPeers();
    Invalidate();
    if (triggerEvent) Notify(notify::kSelectChanged, selected ? 1 : 0);
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate()) return false;
    if (!group_.empty())
        Selected(true);
    else
        Selected(!selected_);
    return true;
}

bool COptionUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "group") {
        SetGroup(std::string(value));
        return true;
    }
    if (name == "selected") {
        if (auto b = ParseBool(value))
            Selected(*b, false);
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    return CButtonUI::SetAttribute(name, value);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    CButtonUI::SetManager(manager, parent, init);
}

// ---- CCheckBoxUI ----

std::string_view CCheckBoxUI::GetClass() const {
    return "CheckBox";
}
bool CCheckBoxUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "CheckBox") || COptionUI::IsClass(c);
}

}  // namespace korvan::skin
