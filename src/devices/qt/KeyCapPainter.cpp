#include "devices/qt/KeyCapPainter.h"

#include <QPainterPath>

#include "devices/DeviceKeyButton.h"
#include "skin/qt/SkinGeometry.h"
#include "skin/qt/SkinPainter.h"

namespace korvan::devices::qt {
namespace {

constexpr std::size_t kOutlineLimit = 256;

int Scale(int v, int dpi) {
    return v * dpi / 96;
}

bool Opaque(skin::Color c) {
    return (c >> 24) == 0xFF;
}

// The solid colour the picture lies on: the first ancestor that paints an opaque colour, as
// long as nothing between paints anything of its own.
std::optional<skin::Color> Backdrop(const skin::CControlUI& control) {
    for (const skin::CControlUI* c = control.GetParent(); c != nullptr; c = c->GetParent()) {
        const skin::Colors& colors = c->GetColors();
        if (!c->GetBkImage().empty() || (colors.bk2 >> 24) != 0) return std::nullopt;
        if (Opaque(c->GetBkColor())) return c->GetBkColor();
        if ((c->GetBkColor() >> 24) != 0) return std::nullopt;
    }
    return std::nullopt;
}

// Whether another visible control of the picture reaches into the control's rectangle (the
// LEDs of a tight ring): the quick look paints its corners and would cut into them.
bool TouchesSibling(const skin::CControlUI& control) {
    auto* parent = dynamic_cast<skin::CContainerUI*>(control.GetParent());
    if (parent == nullptr) return false;
    const QRect rect = skin::qt::ToQRect(control.GetPos());
    for (int i = 0; i < parent->GetCount(); ++i) {
        const skin::CControlUI* other = parent->GetItemAt(i);
        if (other != &control && other->IsVisible() &&
            skin::qt::ToQRect(other->GetPos()).intersects(rect)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool CKeyCapPainter::Paint(QPainter& painter, skin::CControlUI& control,
                           const skin::qt::PaintState& state, skin::qt::SkinPainter& skin) {
    auto* button = dynamic_cast<CDeviceKeyButtonUI*>(&control);
    if (button == nullptr) return false;
    if (!button->IsMouseEnabled()) return PaintLight(painter, control, state);
    // Hover, press, focus and selection take the standard look with its outline.
    if (button->IsSelected() || state.hot == &control || state.pushed == &control ||
        control.IsFocused() || !control.IsEnabled()) {
        return false;
    }
    // A LED of a ring or a bar is a light that also takes clicks: at rest it is painted as
    // a light (lit or not, it shows its outline), unless its neighbours come too close.
    const skin::Colors& colors = control.GetColors();
    if ((control.GetBkColor() >> 24) != 0 ||
        (colors.borderSize > 0 && (colors.border >> 24) != 0)) {
        if (TouchesSibling(control) || !PaintLight(painter, control, state)) return false;
        if (!control.GetText().empty()) skin.PaintText(painter, *button, colors.text, state);
        return true;
    }
    // A key at rest shows only its name.
    skin.PaintText(painter, *button, colors.text, state);
    return true;
}

bool CKeyCapPainter::PaintLight(QPainter& painter, skin::CControlUI& light,
                                const skin::qt::PaintState& state) {
    const skin::Colors& colors = light.GetColors();
    const auto backdrop = Backdrop(light);
    if (!backdrop || colors.borderSize <= 0 || !Opaque(colors.border) ||
        colors.borderRound.cx != colors.borderRound.cy || !light.GetBkImage().empty()) {
        return false;
    }
    const QRect rect = skin::qt::ToQRect(light.GetPos());
    const skin::Color bk = light.GetBkColor();
    if ((bk >> 24) != 0) painter.fillRect(rect, QColor::fromRgba(bk));
    std::lock_guard guard(mutex_);
    painter.drawImage(
        rect.topLeft(),
        Outline({rect.width(), rect.height(), Scale(colors.borderRound.cx, state.dpi),
                 std::max(1, Scale(colors.borderSize, state.dpi)), colors.border, *backdrop}));
    return true;
}

const QImage& CKeyCapPainter::Outline(const Key& key) {
    if (auto it = outlines_.find(key); it != outlines_.end()) return it->second;
    if (outlines_.size() >= kOutlineLimit) outlines_.clear();
    const auto [w, h, round, width, border, behind] = key;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // What lies outside the rounded corners shows the colour behind the picture.
    QPainterPath outside;
    outside.addRect(QRectF(0, 0, w, h));
    QPainterPath inside;
    inside.addRoundedRect(QRectF(0, 0, w, h), round / 2.0, round / 2.0);
    p.fillPath(outside.subtracted(inside), QColor::fromRgba(behind));
    // The outline as the standard look strokes it.
    const double half = width / 2.0;
    p.setPen(QPen(QColor::fromRgba(border), width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(half, half, w - width, h - width), round / 2.0, round / 2.0);
    p.end();
    return outlines_.emplace(key, std::move(image)).first->second;
}

void RegisterDevicePainters() {
    skin::qt::ControlPainterRegistry::GetInstance().Register<CKeyCapPainter>(
        std::string(CDeviceKeyButtonUI::kClassName));
}

}  // namespace korvan::devices::qt
