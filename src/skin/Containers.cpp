#include "skin/Containers.h"

#include <algorithm>
#include <utility>

#include "skin/AttributeValues.h"
#include "skin/Notify.h"
#include "skin/PaintManager.h"

namespace korvan::skin {

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
    // Children go first, while this container is still whole.
    if (manager_ != nullptr) {
        for (auto& item : items_) manager_->ReapObjects(item.get());
    }
    items_.clear();
}

std::string_view CContainerUI::GetClass() const {
    return "Container";
}

bool CContainerUI::IsClass(std::string_view className) const {
    return className == "Container" || className == "ContainerUI" || className == "CContainerUI" ||
           CControlUI::IsClass(className);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

int CContainerUI::GetItemIndex(const CControlUI* control) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == control) return static_cast<int>(i);
    }
    return -1;
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
    int from = GetItemIndex(control);
    if (from < 0 || index < 0 || index >= GetCount()) return false;
    auto moved = std::move(items_[static_cast<std::size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + index, std::move(moved));
    NeedUpdate();
    return true;
}

CControlUI* CContainerUI::Add(std::unique_ptr<CControlUI> control) {
    return AddAt(std::move(control), GetCount());
}

CControlUI* CContainerUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
    if (!control) return nullptr;
    index = std::clamp(index, 0, GetCount());
    CControlUI* raw = control.get();
    items_.insert(items_.begin() + index, std::move(control));
    raw->SetInternVisible(IsVisible());
    raw->SetManager(manager_, this, manager_ != nullptr);
    NeedUpdate();
    return raw;
}

std::unique_ptr<CControlUI> CContainerUI::Take(int index) {
    CControlUI* control = GetItemAt(index);
    if (control == nullptr) return nullptr;
    OnChildRemoved(control, index);
    if (manager_ != nullptr) manager_->ReapObjects(control);
    auto owned = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    return owned;
}

bool CContainerUI::Remove(CControlUI* control) {
    return RemoveAt(GetItemIndex(control));
}

bool CContainerUI::RemoveAt(int index) {
    auto owned = Take(index);
    if (!owned) return false;
    owned.reset();
    AfterChildrenRemoved();
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll() {
    while (!items_.empty()) Take(GetCount() - 1).reset();
    AfterChildrenRemoved();
    NeedUpdate();
}

std::unique_ptr<CControlUI> CContainerUI::Detach(CControlUI* control) {
    auto owned = Take(GetItemIndex(control));
    if (!owned) return nullptr;
    owned->SetManager(nullptr, nullptr, false);
    AfterChildrenRemoved();
    NeedUpdate();
    return owned;
}

void CContainerUI::OnChildRemoved(CControlUI*, int) {}

void CContainerUI::SetInset(const Rect& inset) {
    inset_ = inset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
    childPadding_ = padding;
    NeedUpdate();
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    for (auto& item : items_) item->SetManager(manager, this, false);
    CControlUI::SetManager(manager, parent, init);
}

CControlUI* CContainerUI::FindControl(const std::function<bool(CControlUI&)>& match) {
    if (match(*this)) return this;
    for (auto& item : items_) {
        if (CControlUI* found = item->FindControl(match)) return found;
    }
    return nullptr;
}

void CContainerUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    for (auto& item : items_) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    for (auto& item : items_) item->SetInternVisible(IsVisible());
}

// ---- scrolling ----

namespace {
// Wheel notch and thumb sizes, 96-DPI pixels.
constexpr int kWheelStep = 56;
constexpr int kMinThumb = 16;
constexpr int kScrollBarWidth = 8;
}  // namespace

int CContainerUI::Dpi() const {
    if (layoutDpi_ > 0) return layoutDpi_;
    return manager_ != nullptr ? manager_->GetDPI() : 96;
}

void CContainerUI::EnableScrollBar(bool vertical, bool horizontal) {
    vscroll_ = vertical;
    hscroll_ = horizontal;
    NeedUpdate();
}

Size CContainerUI::GetScrollRange() const {
    return Size{hscroll_ ? std::max(0, content_.cx - view_.cx) : 0,
                vscroll_ ? std::max(0, content_.cy - view_.cy) : 0};
}

void CContainerUI::SetScrollPos(Size pos) {
    Size range = GetScrollRange();
    Size next{std::clamp(pos.cx, 0, range.cx), std::clamp(pos.cy, 0, range.cy)};
    if (next == scrollPos_) return;
    scrollPos_ = next;
    NeedUpdate();
}

void CContainerUI::SetScrollExtent(Size content, Size view, int dpi) {
    layoutDpi_ = dpi;
    content_ = content;
    view_ = view;
    Size range = GetScrollRange();
    scrollPos_ =
        Size{std::clamp(scrollPos_.cx, 0, range.cx), std::clamp(scrollPos_.cy, 0, range.cy)};
}

Rect CContainerUI::GetViewRect() const {
    int dpi = Dpi();
    Rect r = GetPos();
    Rect view{r.left + inset_.left * dpi / 96, r.top + inset_.top * dpi / 96,
              r.right - inset_.right * dpi / 96, r.bottom - inset_.bottom * dpi / 96};
    view.right = std::max(view.right, view.left);
    view.bottom = std::max(view.bottom, view.top);
    return view;
}

bool CContainerUI::EnsureVisible(const CControlUI& descendant) {
    const CControlUI* c = &descendant;
    while (c != nullptr && c->GetParent() != this) c = c->GetParent();
    if (c == nullptr) return false;
    Rect view = GetViewRect();
    const Rect& r = descendant.GetPos();
    Size pos = scrollPos_;
    if (vscroll_) {
        if (r.top < view.top)
            pos.cy -= view.top - r.top;
        else if (r.bottom > view.bottom)
            pos.cy += std::min(r.bottom - view.bottom, r.top - view.top);
    }
    if (hscroll_) {
        if (r.left < view.left)
            pos.cx -= view.left - r.left;
        else if (r.right > view.right)
            pos.cx += std::min(r.right - view.right, r.left - view.left);
    }
    SetScrollPos(pos);
    return true;
}

Rect CContainerUI::GetVScrollThumb() const {
    Rect view = GetViewRect();
    int range = GetScrollRange().cy;
    if (range <= 0 || view.Height() <= 0) return {};
    int dpi = Dpi();
    int thumb = std::max(kMinThumb * dpi / 96, view.Height() * view.Height() / content_.cy);
    int travel = view.Height() - thumb;
    int top = view.top + travel * scrollPos_.cy / range;
    return Rect{view.right - kScrollBarWidth * dpi / 96, top, view.right, top + thumb};
}

bool CContainerUI::HitsScrollBar(Point point) const {
    if (GetScrollRange().cy <= 0) return false;
    Rect view = GetViewRect();
    Rect bar{view.right - kScrollBarWidth * Dpi() / 96, view.top, view.right, view.bottom};
    return bar.Contains(point);
}

void CContainerUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEvent::ScrollWheel:
            if (GetScrollRange().cy > 0 || GetScrollRange().cx > 0) {
                int step = -event.wheelDelta * kWheelStep * Dpi() / 96 / 120;
                Size pos = scrollPos_;
                (GetScrollRange().cy > 0 ? pos.cy : pos.cx) += step;
                SetScrollPos(pos);
                return;
            }
            break;
        case UIEvent::ButtonDown:
        case UIEvent::DoubleClick:
            if (event.pSender == this && HitsScrollBar(event.ptMouse)) {
                Rect thumb = GetVScrollThumb();
                if (!thumb.Contains(event.ptMouse)) {
                    // A press beside the thumb pages toward the press.
                    int page = GetViewRect().Height();
                    SetScrollPos(
                        Size{scrollPos_.cx,
                             scrollPos_.cy + (event.ptMouse.y < thumb.top ? -page : page)});
                    thumb = GetVScrollThumb();
                }
                thumbGrab_ = std::clamp(event.ptMouse.y - thumb.top, 0, thumb.Height());
                return;
            }
            break;
        case UIEvent::MouseMove:
            if (thumbGrab_) {
                Rect view = GetViewRect();
                Rect thumb = GetVScrollThumb();
                int travel = view.Height() - thumb.Height();
                if (travel > 0) {
                    int top = event.ptMouse.y - *thumbGrab_ - view.top;
                    SetScrollPos(Size{scrollPos_.cx, top * GetScrollRange().cy / travel});
                }
                return;
            }
            break;
        case UIEvent::ButtonUp:
            if (thumbGrab_) {
                thumbGrab_.reset();
                return;
            }
            break;
        default:
            break;
    }
    CControlUI::DoEvent(event);
}

bool CContainerUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "vscrollbar" || name == "hscrollbar") {
        if (auto b = ParseBool(value))
            EnableScrollBar(name == "vscrollbar" ? *b : vscroll_,
                            name == "hscrollbar" ? *b : hscroll_);
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    if (name == "inset") {
        if (auto r = ParseRect(value))
            SetInset(*r);
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    if (name == "childpadding") {
        if (auto n = ParseInt(value))
            SetChildPadding(*n);
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    return CControlUI::SetAttribute(name, value);
}

std::string_view CVerticalLayoutUI::GetClass() const {
    return "VerticalLayout";
}
bool CVerticalLayoutUI::IsClass(std::string_view className) const {
    return className == "VerticalLayout" || className == "VerticalLayoutUI" ||
           className == "CVerticalLayoutUI" || CContainerUI::IsClass(className);
}

std::string_view CHorizontalLayoutUI::GetClass() const {
    return "HorizontalLayout";
}
bool CHorizontalLayoutUI::IsClass(std::string_view className) const {
    return className == "HorizontalLayout" || className == "HorizontalLayoutUI" ||
           className == "CHorizontalLayoutUI" || CContainerUI::IsClass(className);
}

// ---- CTabLayoutUI ----

std::string_view CTabLayoutUI::GetClass() const {
    return "TabLayout";
}
bool CTabLayoutUI::IsClass(std::string_view className) const {
    return className == "TabLayout" || className == "TabLayoutUI" || className == "CTabLayoutUI" ||
           CContainerUI::IsClass(className);
}

void CTabLayoutUI::ShowSelected() {
    for (int i = 0; i < GetCount(); ++i)
        GetItemAt(i)->SetInternVisible(IsVisible() && i == curSel_);
}

bool CTabLayoutUI::SelectItem(int index, bool triggerEvent) {
    if (index < 0 || index >= GetCount()) return false;
    if (index == curSel_) return true;
    int old = curSel_;
    curSel_ = index;
    ShowSelected();
    NeedUpdate();
    if (triggerEvent) Notify(notify::kTabSelect, static_cast<WPARAM>(index), old);
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control, bool triggerEvent) {
    return SelectItem(GetItemIndex(control), triggerEvent);
}

CControlUI* CTabLayoutUI::Add(std::unique_ptr<CControlUI> control) {
    return AddAt(std::move(control), GetCount());
}

CControlUI* CTabLayoutUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
    CControlUI* added = CContainerUI::AddAt(std::move(control), index);
    if (added == nullptr) return nullptr;
    int at = GetItemIndex(added);
    if (curSel_ < 0)
        curSel_ = at;
    else if (at <= curSel_)
        ++curSel_;
    // A layout's selectedid names a page that arrives after the attribute.
    if (initSel_ && *initSel_ < GetCount()) curSel_ = *std::exchange(initSel_, std::nullopt);
    ShowSelected();
    return added;
}

void CTabLayoutUI::OnChildRemoved(CControlUI*, int index) {
    int remaining = GetCount() - 1;
    if (index < curSel_) {
        --curSel_;
    } else if (index == curSel_) {
        curSel_ = remaining == 0 ? -1 : std::min(index, remaining - 1);
    }
}

void CTabLayoutUI::AfterChildrenRemoved() {
    ShowSelected();
}

void CTabLayoutUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    ShowSelected();
}

void CTabLayoutUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    ShowSelected();
}

bool CTabLayoutUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "selectedid") {
        auto n = ParseInt(value);
        if (!n || *n < 0)
            ReportBadAttribute(*this, name, value);
        else if (*n < GetCount())
            SelectItem(*n, false);
        else
            initSel_ = *n;
        return true;
    }
    return CContainerUI::SetAttribute(name, value);
}

void CTabLayoutUI::DoInit() {
    initSel_.reset();  // a selectedid past the last page is dropped
}

}  // namespace korvan::skin
