#include "skin/qt/SkinGeometry.h"

#include <QColor>
#include <algorithm>
#include <cmath>

#include "skin/AttributeValues.h"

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

QRect ToQRect(const Rect& r) {
    return QRect(QPoint(r.left, r.top), QSize(r.Width(), r.Height()));
}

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

// ---- shared geometry of sliders and palettes ----

QRect SliderThumbRect(const CControlUI& slider, int value, int dpi) {
    const auto& progress = static_cast<const CProgressUI&>(slider);
    QRect rect = ToQRect(slider.GetPos());
    Size size{0, 0};
    if (auto text = slider.GetCustomAttribute("thumbsize"))
        size = ParseSize(*text).value_or(Size{});
    int cx = size.cx > 0 ? Scale(size.cx, dpi) : std::min(rect.width(), rect.height());
    int cy = size.cy > 0 ? Scale(size.cy, dpi) : std::min(rect.width(), rect.height());
    int span = std::max(1, progress.GetMaxValue() - progress.GetMinValue());
    double ratio = std::clamp(double(value - progress.GetMinValue()) / span, 0.0, 1.0);
    if (progress.IsHorizontal()) {
        int x = rect.left() + static_cast<int>(std::lround((rect.width() - cx) * ratio));
        return QRect(x, rect.center().y() - cy / 2 + (rect.height() % 2 == 0 ? 1 : 0), cx, cy);
    }
    int y = rect.bottom() + 1 - cy - static_cast<int>(std::lround((rect.height() - cy) * ratio));
    return QRect(rect.center().x() - cx / 2, y, cx, cy);
}

int SliderValueAt(const CControlUI& slider, QPoint point, int dpi) {
    const auto& progress = static_cast<const CProgressUI&>(slider);
    QRect rect = ToQRect(slider.GetPos());
    QRect thumb = SliderThumbRect(slider, progress.GetMinValue(), dpi);
    double ratio;
    if (progress.IsHorizontal()) {
        int travel = std::max(1, rect.width() - thumb.width());
        ratio = double(point.x() - rect.left() - thumb.width() / 2) / travel;
    } else {
        int travel = std::max(1, rect.height() - thumb.height());
        ratio = double(rect.bottom() - point.y() - thumb.height() / 2) / travel;
    }
    ratio = std::clamp(ratio, 0.0, 1.0);
    int span = progress.GetMaxValue() - progress.GetMinValue();
    int value = progress.GetMinValue() + static_cast<int>(std::lround(ratio * span));
    if (const auto* s = dynamic_cast<const CSliderUI*>(&slider); s && s->GetChangeStep() > 1) {
        int step = s->GetChangeStep();
        int steps = static_cast<int>(std::lround(double(value - progress.GetMinValue()) / step));
        value = std::min(progress.GetMaxValue(), progress.GetMinValue() + steps * step);
    }
    return value;
}

QRect PaletteField(const CControlUI& palette, int dpi) {
    QRect rect = ToQRect(palette.GetPos());
    int bar =
        Scale(ParseInt(palette.GetCustomAttribute("barheight").value_or("12")).value_or(12), dpi);
    int gap = Scale(6, dpi);
    return QRect(rect.left(), rect.top(), rect.width(), std::max(0, rect.height() - bar - gap));
}

QRect PaletteBar(const CControlUI& palette, int dpi) {
    QRect rect = ToQRect(palette.GetPos());
    int bar =
        Scale(ParseInt(palette.GetCustomAttribute("barheight").value_or("12")).value_or(12), dpi);
    bar = std::min(bar, rect.height());
    return QRect(rect.left(), rect.bottom() + 1 - bar, rect.width(), bar);
}

std::optional<Color> PaletteColorAt(const CControlUI& palette, QPoint point, int dpi) {
    const auto& control = static_cast<const CColorPaletteUI&>(palette);
    QColor current = QColor::fromRgba(control.GetSelectColor()).toHsv();
    QRect field = PaletteField(palette, dpi);
    QRect bar = PaletteBar(palette, dpi);
    auto fraction = [](int v, int from, int length) {
        return std::clamp(double(v - from) / std::max(1, length - 1), 0.0, 1.0);
    };
    QColor picked;
    if (field.contains(point)) {
        int hue =
            static_cast<int>(std::lround(fraction(point.x(), field.left(), field.width()) * 359));
        int sat = static_cast<int>(
            std::lround((1 - fraction(point.y(), field.top(), field.height())) * 255));
        int value = current.value() > 0 ? current.value() : 255;
        picked = QColor::fromHsv(hue, sat, value);
    } else if (bar.contains(point)) {
        int value =
            static_cast<int>(std::lround((1 - fraction(point.x(), bar.left(), bar.width())) * 255));
        picked = QColor::fromHsv(std::max(0, current.hsvHue()), current.hsvSaturation(), value);
    } else {
        return std::nullopt;
    }
    return static_cast<Color>(picked.rgb());
}

}  // namespace korvan::skin::qt
