#include "skin/List.h"

#include <algorithm>
#include <unordered_map>

#include "skin/AttributeValues.h"
#include "skin/Notify.h"
#include "skin/PaintManager.h"

namespace korvan::skin {

namespace {

IListItemUI* AsItem(CControlUI* control) {
    return dynamic_cast<IListItemUI*>(control);
}

}  // namespace

void detail::ApplySelectedAttribute(const IListItemUI& item, std::string_view value,
                                    bool& requested) {
    auto selected = ParseBool(value);
    if (!selected) return;
    if (IListOwnerUI* owner = item.GetOwner()) {
        if (*selected) owner->SelectItem(item.GetIndex(), false, false);
    } else {
        requested = *selected;
    }
}

// ---- elements ----

std::string_view CListLabelElementUI::GetClass() const {
    return "ListLabelElement";
}
bool CListLabelElementUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "ListLabelElement") || ClassNameMatches(c, "ListElement") ||
           CLabelUI::IsClass(c);
}

std::string_view CListContainerElementUI::GetClass() const {
    return "ListContainerElement";
}
bool CListContainerElementUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "ListContainerElement") || ClassNameMatches(c, "ListElement") ||
           CHorizontalLayoutUI::IsClass(c);
}

// ---- CListBaseUI ----

void CListBaseUI::Reindex(int from) {
    for (int i = std::max(from, 0); i < GetCount(); ++i) {
        if (IListItemUI* item = AsItem(GetItemAt(i))) item->SetIndex(i);
    }
}

CControlUI* CListBaseUI::Add(std::unique_ptr<CControlUI> control) {
    return AddAt(std::move(control), GetCount());
}

CControlUI* CListBaseUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
    int at = std::clamp(index, 0, GetCount());
    CControlUI* added = CContainerUI::AddAt(std::move(control), at);
    if (added == nullptr) return nullptr;
    IListItemUI* item = AsItem(added);
    if (item != nullptr) item->SetOwner(this);
    if (curSel_ >= 0 && at <= curSel_) ++curSel_;
    // Only the rows from the new one on move; an append renumbers nothing else.
    Reindex(at);
    if (item != nullptr && item->TakeSelectionRequest()) SelectItem(at, false, false);
    return added;
}

void CListBaseUI::OnChildRemoved(CControlUI* control, int index) {
    if (IListItemUI* item = AsItem(control)) {
        item->SetOwner(nullptr);
        item->SetSelectedMark(false);
    }
    if (index < curSel_) {
        --curSel_;
    } else if (index == curSel_) {
        curSel_ = -1;
        removedIndex_ = index;
    }
}

void CListBaseUI::RemoveAll() {
    CContainerUI::RemoveAll();
    curSel_ = -1;
    removedIndex_ = -1;
}

void CListBaseUI::AfterChildrenRemoved() {
    Reindex();
    if (removedIndex_ >= 0) {
        // The removed item's place goes to its successor (or the new last item), silently.
        int next = std::min(removedIndex_, GetCount() - 1);
        removedIndex_ = -1;
        if (next >= 0) SelectItem(next, false, false);
    }
}

bool CListBaseUI::SelectItem(int index, bool takeFocus, bool triggerEvent) {
    if (index == curSel_) return true;
    if (index < -1 || index >= GetCount()) return false;
    IListItemUI* item = index >= 0 ? AsItem(GetItemAt(index)) : nullptr;
    if (index >= 0 && item == nullptr) return false;
    int old = curSel_;
    if (IListItemUI* previous = old >= 0 ? AsItem(GetItemAt(old)) : nullptr) {
        previous->SetSelectedMark(false);
    }
    curSel_ = index;
    if (item != nullptr) {
        item->SetSelectedMark(true);
        if (takeFocus) item->AsControl()->SetFocus();
    }
    Invalidate();
    if (triggerEvent && index >= 0) Notify(notify::kItemSelect, static_cast<WPARAM>(index), old);
    return true;
}

bool CListBaseUI::UserSelect(int index) {
    if (!AcceptsUserInput()) return false;
    IListItemUI* item = AsItem(GetItemAt(index));
    if (item == nullptr || !item->AsControl()->IsEnabled()) return false;
    SetFocus();
    SendItemClick(index);
    return SelectItem(index, false, true);
}

int CListBaseUI::NeighbourItem(int step) const {
    auto usable = [&](int i) {
        const CControlUI* c = GetItemAt(i);
        return c != nullptr && c->IsVisibleFlag() && c->IsEnabledFlag() &&
               dynamic_cast<const IListItemUI*>(c) != nullptr;
    };
    int count = GetCount();
    int direction = step < 0 ? -1 : 1;
    int found = -1;
    // From the selection (or before the first item), walk |step| usable items, stopping at ends.
    int i = curSel_ >= 0 ? curSel_ : (direction > 0 ? -1 : count);
    for (int left = std::abs(step); left > 0;) {
        i += direction;
        if (i < 0 || i >= count) break;
        if (usable(i)) {
            found = i;
            --left;
        }
    }
    return found;
}

void CListBaseUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEvent::KeyDown) {
        int step = 0;
        if (event.key == vk::kDown) step = 1;
        if (event.key == vk::kUp) step = -1;
        if (event.key == vk::kHome) step = -GetCount();
        if (event.key == vk::kEnd) step = GetCount();
        if (step != 0) {
            int next = NeighbourItem(step);
            if (next >= 0 && next != curSel_ && UserSelect(next)) EnsureVisible(next);
            return;
        }
    }
    CVerticalLayoutUI::DoEvent(event);
}

bool CListBaseUI::EnsureVisible(int index) {
    CControlUI* target = GetItemAt(index);
    if (target == nullptr || !target->IsVisibleFlag()) return false;
    int dpi = Dpi();
    int gap = GetChildPadding() * dpi / 96;
    int top = 0;
    int total = 0;
    int bottom = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* row = GetItemAt(i);
        if (!row->IsVisibleFlag() || row->GetGeometry().floating) continue;
        int height = GetItemHeight(i);
        int h = (height > 0 ? height : kDefaultItemHeight) * dpi / 96;
        if (total > 0) total += gap;
        if (i == index) {
            top = total;
            bottom = total + h;
        }
        total += h;
    }
    Rect view = GetViewRect();
    SetScrollExtent(Size{0, total}, Size{view.Width(), view.Height()}, dpi);
    Size pos = GetScrollPos();
    if (top < pos.cy) {
        pos.cy = top;
    } else if (bottom > pos.cy + view.Height()) {
        pos.cy = std::min(top, bottom - view.Height());
    }
    SetScrollPos(pos);
    return true;
}

IListItemUI* CListBaseUI::AddItem(std::string text, std::string userData, int height) {
    auto element = std::make_unique<CListLabelElementUI>();
    element->SetText(std::move(text));
    element->SetUserData(std::move(userData));
    if (height > 0) element->SetFixedHeight(height);
    return AsItem(Add(std::move(element)));
}

IListItemUI* CListBaseUI::GetListItem(int index) const {
    return AsItem(GetItemAt(index));
}

int CListBaseUI::GetItemHeight(int index) const {
    CControlUI* item = GetItemAt(index);
    if (item == nullptr) return 0;
    return item->GetFixedHeight() > 0 ? item->GetFixedHeight() : info_.itemHeight;
}

bool CListBaseUI::SetAttribute(std::string_view name, std::string_view value) {
    static const std::unordered_map<std::string_view, Color ListInfo::*> kColors = {
        {"itemtextcolor", &ListInfo::textColor},
        {"itembkcolor", &ListInfo::bkColor},
        {"itemselectedtextcolor", &ListInfo::selectedTextColor},
        {"itemselectedbkcolor", &ListInfo::selectedBkColor},
        {"itemhottextcolor", &ListInfo::hotTextColor},
        {"itemhotbkcolor", &ListInfo::hotBkColor},
        {"itemdisabledtextcolor", &ListInfo::disabledTextColor},
        {"itemlinecolor", &ListInfo::lineColor},
    };
    if (auto it = kColors.find(name); it != kColors.end()) {
        if (auto c = ParseColor(value))
            info_.*(it->second) = *c;
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    if (name == "itemheight" || name == "itemfont") {
        auto n = ParseInt(value);
        if (!n || (name == "itemheight" && *n < 0)) {
            ReportBadAttribute(*this, name, value);
        } else {
            (name == "itemheight" ? info_.itemHeight : info_.font) = *n;
        }
        return true;
    }
    if (name == "itemtextpadding") {
        if (auto r = ParseRect(value))
            info_.textPadding = *r;
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    if (name == "itemshowhtml") {
        if (auto b = ParseBool(value))
            info_.showHtml = *b;
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    if (name == "itemalign") {
        unsigned style = info_.textStyle & ~(align::kCenter | align::kRight);
        if (value.find("center") != std::string_view::npos)
            style |= align::kCenter;
        else if (value.find("right") != std::string_view::npos)
            style |= align::kRight;
        info_.textStyle = style;
        return true;
    }
    return CVerticalLayoutUI::SetAttribute(name, value);
}

// ---- CListUI ----

CListUI::CListUI() {
    EnableScrollBar(true, false);
}

std::string_view CListUI::GetClass() const {
    return "List";
}
bool CListUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "List") || CVerticalLayoutUI::IsClass(c);
}

void CListUI::SendItemClick(int index) {
    if (manager_ != nullptr) manager_->SendNotify(GetItemAt(index), notify::kItemClick, index);
}

// ---- CComboUI ----

std::string_view CComboUI::GetClass() const {
    return "Combo";
}
bool CComboUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "Combo") || CContainerUI::IsClass(c);
}

std::string CComboUI::GetText() const {
    CControlUI* item = GetCurItem();
    return item != nullptr ? item->GetText() : std::string();
}

void CComboUI::UserDrop(bool dropped) {
    if (dropped && !AcceptsUserInput()) return;
    dropped_ = dropped;
    Invalidate();
}

void CComboUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEvent::ButtonDown:
        case UIEvent::DoubleClick:
            return;
        case UIEvent::ButtonUp:
            if (GetPos().Contains(event.ptMouse) && UserClick()) UserDrop(true);
            return;
        default:
            CListBaseUI::DoEvent(event);
    }
}

bool CComboUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "dropboxsize" || name == "dropbox" || name == "textpadding") {
        KeepCustom(name, value);
        return true;
    }
    return CListBaseUI::SetAttribute(name, value);
}

}  // namespace korvan::skin
