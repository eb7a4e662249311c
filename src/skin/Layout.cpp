#include "skin/Layout.h"

#include <algorithm>
#include <vector>

#include "skin/Containers.h"
#include "skin/List.h"

namespace korvan::skin {

namespace {

struct Scaler {
    int dpi;
    int operator()(int v) const { return v * dpi / 96; }
    Rect operator()(const Rect& r) const {
        return Rect{(*this)(r.left), (*this)(r.top), (*this)(r.right), (*this)(r.bottom)};
    }
};

Rect Deflate(const Rect& r, const Rect& by) {
    Rect out{r.left + by.left, r.top + by.top, r.right - by.right, r.bottom - by.bottom};
    if (out.right < out.left) out.right = out.left;
    if (out.bottom < out.top) out.bottom = out.top;
    return out;
}

// Width or height along one axis, clamped by the control's limits.
int Clamp(int v, int min, int max) {
    return std::max(min, std::min(v, std::max(min, max)));
}

void Place(CControlUI& control, const Rect& rect, const Scaler& s);

void PlaceFloat(CControlUI& child, const Rect& parent, const Scaler& s) {
    const Geometry& g = child.GetGeometry();
    Rect fp = s(g.floatPos);
    int cx = g.fixedWidth > 0 ? s(g.fixedWidth) : fp.Width();
    int cy = g.fixedHeight > 0 ? s(g.fixedHeight) : fp.Height();
    Rect r{parent.left + fp.left, parent.top + fp.top, 0, 0};
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
    Place(child, r, s);
}

// Flow along the vertical (vertical = true) or horizontal axis.
void Flow(CContainerUI& box, const Rect& inner, bool vertical, const Scaler& s) {
    std::vector<CControlUI*> flow;
    for (int i = 0; i < box.GetCount(); ++i) {
        CControlUI* child = box.GetItemAt(i);
        if (!child->IsVisibleFlag()) continue;
        if (child->GetGeometry().floating) {
            PlaceFloat(*child, inner, s);
        } else {
            flow.push_back(child);
        }
    }
    bool scrolls = vertical ? box.HasVScrollBar() : box.HasHScrollBar();
    if (flow.empty()) {
        box.SetScrollExtent(Size{}, Size{inner.Width(), inner.Height()}, s.dpi);
        return;
    }
    int gap = s(box.GetChildPadding());
    int avail = vertical ? inner.Height() : inner.Width();
    int used = gap * static_cast<int>(flow.size() - 1);
    int flexible = 0;
    std::vector<int> main(flow.size(), -1);
    for (std::size_t i = 0; i < flow.size(); ++i) {
        const Geometry& g = flow[i]->GetGeometry();
        Rect pad = s(g.padding);
        used += vertical ? pad.top + pad.bottom : pad.left + pad.right;
        int fixed = vertical ? g.fixedHeight : g.fixedWidth;
        if (fixed > 0) {
            main[i] = vertical ? Clamp(s(fixed), s(g.minHeight), s(g.maxHeight))
                               : Clamp(s(fixed), s(g.minWidth), s(g.maxWidth));
            used += main[i];
        } else {
            ++flexible;
        }
    }
    int remaining = std::max(avail - used, 0);
    int share = flexible > 0 ? remaining / flexible : 0;
    int lastFlexible = -1;
    for (std::size_t i = 0; i < flow.size(); ++i) {
        if (main[i] >= 0) continue;
        const Geometry& g = flow[i]->GetGeometry();
        main[i] = vertical ? Clamp(share, s(g.minHeight), s(g.maxHeight))
                           : Clamp(share, s(g.minWidth), s(g.maxWidth));
        lastFlexible = static_cast<int>(i);
    }
    // The last flexible child takes the rounding rest.
    if (lastFlexible >= 0 && flexible > 0) {
        const Geometry& g = flow[static_cast<std::size_t>(lastFlexible)]->GetGeometry();
        int rest = remaining - share * flexible;
        int& m = main[static_cast<std::size_t>(lastFlexible)];
        m = vertical ? Clamp(m + rest, s(g.minHeight), s(g.maxHeight))
                     : Clamp(m + rest, s(g.minWidth), s(g.maxWidth));
    }
    int content = gap * static_cast<int>(flow.size() - 1);
    for (std::size_t i = 0; i < flow.size(); ++i) {
        Rect pad = s(flow[i]->GetGeometry().padding);
        content += main[i] + (vertical ? pad.top + pad.bottom : pad.left + pad.right);
    }
    Size view{inner.Width(), inner.Height()};
    box.SetScrollExtent(vertical ? Size{0, content} : Size{content, 0}, view, s.dpi);
    int offset = scrolls ? (vertical ? box.GetScrollPos().cy : box.GetScrollPos().cx) : 0;
    int cursor = (vertical ? inner.top : inner.left) - offset;
    for (std::size_t i = 0; i < flow.size(); ++i) {
        const Geometry& g = flow[i]->GetGeometry();
        Rect pad = s(g.padding);
        Rect r;
        if (vertical) {
            int cross = g.fixedWidth > 0 ? s(g.fixedWidth) : inner.Width() - pad.left - pad.right;
            cross = Clamp(cross, s(g.minWidth), s(g.maxWidth));
            r.top = cursor + pad.top;
            r.bottom = r.top + main[i];
            r.left = inner.left + pad.left;
            r.right = r.left + std::max(cross, 0);
            cursor = r.bottom + pad.bottom + gap;
        } else {
            int cross =
                g.fixedHeight > 0 ? s(g.fixedHeight) : inner.Height() - pad.top - pad.bottom;
            cross = Clamp(cross, s(g.minHeight), s(g.maxHeight));
            r.left = cursor + pad.left;
            r.right = r.left + main[i];
            r.top = inner.top + pad.top;
            r.bottom = r.top + std::max(cross, 0);
            cursor = r.right + pad.right + gap;
        }
        Place(*flow[i], r, s);
    }
}

// Plain containers and tab pages: each child fills the area (or keeps its fixed size).
void Stack(CContainerUI& box, const Rect& inner, const Scaler& s, int only) {
    for (int i = 0; i < box.GetCount(); ++i) {
        CControlUI* child = box.GetItemAt(i);
        if (only >= 0 && i != only) continue;
        if (!child->IsVisibleFlag()) continue;
        const Geometry& g = child->GetGeometry();
        if (g.floating) {
            PlaceFloat(*child, inner, s);
            continue;
        }
        Rect r = Deflate(inner, s(g.padding));
        if (g.fixedWidth > 0) r.right = r.left + s(g.fixedWidth);
        if (g.fixedHeight > 0) r.bottom = r.top + s(g.fixedHeight);
        Place(*child, r, s);
    }
}

// List rows: stacked at their item heights under the scroll position. Only the rows in view
// have their insides laid out, so a long list costs little more than a short one.
void PlaceRows(CListBaseUI& list, const Rect& inner, const Scaler& s) {
    int gap = s(list.GetChildPadding());
    int total = 0;
    int count = list.GetCount();
    std::vector<int> heights(static_cast<std::size_t>(count), -1);
    for (int i = 0; i < count; ++i) {
        CControlUI* row = list.GetItemAt(i);
        if (!row->IsVisibleFlag()) continue;
        if (row->GetGeometry().floating) {
            PlaceFloat(*row, inner, s);
            continue;
        }
        int height = list.GetItemHeight(i);
        int h = s(height > 0 ? height : CListBaseUI::kDefaultItemHeight);
        heights[static_cast<std::size_t>(i)] = h;
        if (total > 0) total += gap;
        total += h;
    }
    list.SetScrollExtent(Size{0, total}, Size{inner.Width(), inner.Height()}, s.dpi);
    int y = inner.top - list.GetScrollPos().cy;
    for (int i = 0; i < count; ++i) {
        int h = heights[static_cast<std::size_t>(i)];
        if (h < 0) continue;
        CControlUI* row = list.GetItemAt(i);
        Rect r{inner.left, y, inner.right, y + h};
        if (r.bottom > inner.top && r.top < inner.bottom) {
            Place(*row, r, s);
        } else {
            row->SetPos(r);
        }
        y += h + gap;
    }
}

void Place(CControlUI& control, const Rect& rect, const Scaler& s) {
    control.SetPos(rect);
    auto* box = dynamic_cast<CContainerUI*>(&control);
    if (box == nullptr) return;
    Rect inner = Deflate(rect, s(box->GetInset()));
    auto* list = dynamic_cast<CListBaseUI*>(box);
    if (list != nullptr && !list->IsClass("Combo")) {
        PlaceRows(*list, inner, s);
    } else if (list != nullptr) {
        return;  // a combo's items show in its drop-down
    } else if (auto* tab = dynamic_cast<CTabLayoutUI*>(box)) {
        Stack(*box, inner, s, tab->GetCurSel());
    } else if (box->IsClass("VerticalLayout")) {
        Flow(*box, inner, true, s);
    } else if (box->IsClass("HorizontalLayout")) {
        Flow(*box, inner, false, s);
    } else {
        Stack(*box, inner, s, -1);
    }
}

}  // namespace

void LayoutTree(CControlUI& root, const Rect& area, int dpi) {
    Place(root, area, Scaler{dpi > 0 ? dpi : 96});
}

}  // namespace korvan::skin
