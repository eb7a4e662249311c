#include "skin/qt/SkinGeometry.h"

#include <algorithm>

#include "skin/ColorPalette.h"
#include "skin/Containers.h"
#include "skin/Edit.h"
#include "skin/Layout.h"
#include "skin/List.h"
#include "skin/Slider.h"

namespace korvan::skin::qt {

namespace {

int Scale(int v, int dpi) {
    return v * dpi / 96;
}

bool IsCombo(const CControlUI& control) {
    return dynamic_cast<const CComboUI*>(&control) != nullptr;
}

}  // namespace

Rect InnerRect(const CControlUI& control, int dpi) {
    Rect r = control.GetPos();
    if (const auto* box = dynamic_cast<const CContainerUI*>(&control)) {
        const Rect& in = box->GetInset();
        r = Rect{r.left + Scale(in.left, dpi), r.top + Scale(in.top, dpi),
                 r.right - Scale(in.right, dpi), r.bottom - Scale(in.bottom, dpi)};
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
    }
    return r;
}

void ListScroller::Layout(CControlUI& root, const Rect& area, int dpi) {
    LayoutTree(root, area, dpi);
    PlaceRows(root, dpi);
}

void ListScroller::PlaceRows(CControlUI& root, int dpi) {
    if (auto* list = dynamic_cast<CListBaseUI*>(&root); list != nullptr && !IsCombo(root)) {
        PlaceList(*list, dpi);
    }
    auto* box = dynamic_cast<CContainerUI*>(&root);
    if (box == nullptr || IsCombo(root)) return;
    for (int i = 0; i < box->GetCount(); ++i) {
        CControlUI* child = box->GetItemAt(i);
        if (child->IsVisibleFlag()) PlaceRows(*child, dpi);
    }
}

void ListScroller::PlaceList(CListBaseUI& list, int dpi) {
    Rect inner = InnerRect(list, dpi);
    int gap = Scale(list.GetChildPadding(), dpi);
    int total = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        CControlUI* row = list.GetItemAt(i);
        if (!row->IsVisibleFlag() || row->GetGeometry().floating) continue;
        int height = list.GetItemHeight(i);
        if (height <= 0) height = kDefaultItemHeight;
        if (total > 0) total += gap;
        total += Scale(height, dpi);
    }
    content_[&list] = total;
    viewport_[&list] = inner.Height();
    int& offset = offsets_[&list];
    offset = std::clamp(offset, 0, std::max(0, total - inner.Height()));
    int y = inner.top - offset;
    for (int i = 0; i < list.GetCount(); ++i) {
        CControlUI* row = list.GetItemAt(i);
        if (!row->IsVisibleFlag() || row->GetGeometry().floating) continue;
        int height = list.GetItemHeight(i);
        if (height <= 0) height = kDefaultItemHeight;
        int h = Scale(height, dpi);
        LayoutTree(*row, Rect{inner.left, y, inner.right, y + h}, dpi);
        y += h + gap;
    }
}

int ListScroller::Offset(const CControlUI& list) const {
    auto it = offsets_.find(&list);
    return it == offsets_.end() ? 0 : it->second;
}

int ListScroller::ContentHeight(const CControlUI& list) const {
    auto it = content_.find(&list);
    return it == content_.end() ? 0 : it->second;
}

bool ListScroller::ScrollBy(const CControlUI& list, int delta) {
    int content = ContentHeight(list);
    auto view = viewport_.find(&list);
    int limit = std::max(0, content - (view == viewport_.end() ? 0 : view->second));
    int& offset = offsets_[&list];
    int next = std::clamp(offset + delta, 0, limit);
    if (next == offset) return false;
    offset = next;
    return true;
}

void ListScroller::Forget(const CControlUI& control) {
    offsets_.erase(&control);
    content_.erase(&control);
    viewport_.erase(&control);
}

CControlUI* HitTest(CControlUI& root, Point point) {
    if (!root.IsVisible() || !root.GetPos().Contains(point)) return nullptr;
    auto* box = dynamic_cast<CContainerUI*>(&root);
    if (box != nullptr && !IsCombo(root) && root.IsMouseChildEnabled()) {
        bool menuItem = root.IsClass("MenuElement");
        for (int i = box->GetCount() - 1; i >= 0; --i) {
            CControlUI* child = box->GetItemAt(i);
            if (menuItem && child->IsClass("MenuElement")) continue;
            if (CControlUI* hit = HitTest(*child, point)) return hit;
        }
    }
    return root.IsMouseEnabled() ? &root : nullptr;
}

CListBaseUI* ListAt(CControlUI& root, Point point) {
    if (!root.IsVisible() || !root.GetPos().Contains(point) || IsCombo(root)) return nullptr;
    if (auto* box = dynamic_cast<CContainerUI*>(&root)) {
        for (int i = box->GetCount() - 1; i >= 0; --i) {
            if (CListBaseUI* inner = ListAt(*box->GetItemAt(i), point)) return inner;
        }
    }
    return dynamic_cast<CListBaseUI*>(&root);
}

bool IsInteractive(const CControlUI& control) {
    return control.IsClass("Button") || control.IsClass("Edit") || control.IsClass("Combo") ||
           control.IsClass("Slider") || control.IsClass("ListElement") || control.IsClass("List") ||
           control.IsClass("ColorPalette");
}

}  // namespace korvan::skin::qt
