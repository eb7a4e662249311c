/*
 * Finds the areas to repaint after a relayout. Each visible control's painted rectangle is
 * recorded, clipped by its ancestors' inner areas, and compared with the record from the last
 * layout, keyed by the control's address.
 */
#include "skin/qt/Damage.h"

#include "skin/Containers.h"
#include "skin/List.h"
#include "skin/Slider.h"
#include "skin/qt/SkinGeometry.h"

namespace korvan::skin::qt {

QRect PaintedRect(const CControlUI& control, int dpi) {
    QRect rect = ToQRect(control.GetPos());
    if (const auto* slider = dynamic_cast<const CSliderUI*>(&control)) {
        // The thumb keeps its height at every value and never leaves the track sideways.
        rect = rect.united(SliderThumbRect(control, slider->GetValue(), dpi));
    }
    return rect;
}

// A new control yields its rect, a moved one yields both its old and new rects, and an unchanged
// one yields nothing. Each matched entry is erased from placed_, so what is left afterwards are
// controls no longer painted.
std::vector<QRect> LayoutDamage::Update(CControlUI& root, int dpi) {
    Placement now;
    now.reserve(placed_.size());
    Record(root, PaintedRect(root, dpi), dpi, now);
    std::vector<QRect> damaged;
    for (const auto& [control, rect] : now) {
        auto was = placed_.find(control);
        if (was == placed_.end()) {
            damaged.push_back(rect);
            continue;
        }
        if (was->second != rect) {
            damaged.push_back(was->second);
            damaged.push_back(rect);
        }
        placed_.erase(was);
    }
    // Whatever is left was painted before and is not any more.
    for (const auto& [control, rect] : placed_) damaged.push_back(rect);
    placed_ = std::move(now);
    return damaged;
}

void LayoutDamage::Record(CControlUI& control, const QRect& clip, int dpi, Placement& out) {
    if (!control.IsVisible()) return;
    QRect rect = PaintedRect(control, dpi).intersected(clip);
    if (rect.isEmpty()) return;
    out.emplace(&control, rect);
    auto* box = dynamic_cast<CContainerUI*>(&control);
    // A combo is a container, but its items are shown only in its drop-down list, so they are not
    // walked.
    if (box == nullptr || dynamic_cast<CComboUI*>(&control) != nullptr) return;
    QRect inner = ToQRect(InnerRect(control, dpi)).intersected(clip);
    if (inner.isEmpty()) return;
    for (int i = 0; i < box->GetCount(); ++i) Record(*box->GetItemAt(i), inner, dpi, out);
}

}  // namespace korvan::skin::qt
