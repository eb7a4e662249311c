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
}

int ListScroller::Offset(const CControlUI& list) const {
    const auto* box = dynamic_cast<const CContainerUI*>(&list);
    return box != nullptr ? box->GetScrollPos().cy : 0;
}

int ListScroller::ContentHeight(const CControlUI& list) const {
    const auto* box = dynamic_cast<const CContainerUI*>(&list);
    return box != nullptr ? box->GetContentSize().cy : 0;
}

bool ListScroller::ScrollBy(CControlUI& list, int delta) {
    auto* box = dynamic_cast<CContainerUI*>(&list);
    if (box == nullptr) return false;
    Size before = box->GetScrollPos();
    box->SetScrollPos(Size{before.cx, before.cy + delta});
    return box->GetScrollPos() != before;
}

CControlUI* HitTest(CControlUI& root, Point point) {
    if (!root.IsVisible() || !root.GetPos().Contains(point)) return nullptr;
    auto* box = dynamic_cast<CContainerUI*>(&root);
    // A scroll bar lies over the children.
    if (box != nullptr && root.IsMouseEnabled() && box->HitsScrollBar(point)) return &root;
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
    const auto* s = dynamic_cast<const CSliderUI*>(&slider);
    return s != nullptr ? ToQRect(s->ThumbRect(value, dpi)) : QRect();
}

int SliderValueAt(const CControlUI& slider, QPoint point, int dpi) {
    const auto* s = dynamic_cast<const CSliderUI*>(&slider);
    return s != nullptr ? s->ValueAt(Point{point.x(), point.y()}, dpi) : 0;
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
