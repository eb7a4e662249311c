/*
 * Draws a focus ring around the focused skin control only after keyboard use: key presses on the
 * host show it and mouse presses hide it. The filter queues Follow so that it runs after the
 * window has handled the input. Follow reports both the old and the new ringed control to damage_
 * for repainting. Paint draws only while the focused control is still ringed_.
 */
#include "skin/qt/FocusRing.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>

#include "skin/Control.h"
#include "skin/qt/SkinGeometry.h"
#include "skin/qt/SkinPainter.h"

namespace korvan::skin::qt {

namespace {

// The skin's accent, for controls that name no focus colour of their own.
constexpr Color kAccent = 0xFF2EC5FF;

}  // namespace

FocusRing::FocusRing(QWidget& host, FocusOf focus, Damage damage)
    : QObject(&host), focus_(std::move(focus)), damage_(std::move(damage)) {
    host.installEventFilter(this);
}

bool FocusRing::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            shown_ = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            shown_ = false;
            break;
        default:
            return false;
    }
    // After the window has acted on the input: the focus may have moved.
    QMetaObject::invokeMethod(
        this, [this] { Follow(); }, Qt::QueuedConnection);
    return false;
}

void FocusRing::Follow() {
    // When the ring is hidden, now is null, so the old control is damaged and nothing new is
    // ringed. damage_ may receive null.
    const CControlUI* now = shown_ && focus_ ? focus_() : nullptr;
    if (now == ringed_) return;
    damage_(ringed_);
    ringed_ = now;
    damage_(ringed_);
}

void FocusRing::Forget(const CControlUI& control) {
    if (ringed_ == &control) ringed_ = nullptr;
}

void FocusRing::Paint(QPainter& painter, int dpi) const {
    // A focus that moved without input (by code) is followed at the next key.
    CControlUI* focused = focus_ ? focus_() : nullptr;
    if (!shown_ || focused == nullptr || focused != ringed_ || !focused->IsVisible()) return;
    QRect rect = ToQRect(focused->GetPos());
    // At 192 DPI the pen is 4 pixels and the inset is 2 + 2 = 4, so the stroke's outer edge lies 2
    // pixels inside the control.
    double width = std::max(1, 2 * dpi / 96);
    double inset = std::max(1, dpi / 96) + width / 2;
    QRectF ring = QRectF(rect).adjusted(inset, inset, -inset, -inset);
    // A control too small to hold the inset ring gets no ring.
    if (ring.width() <= width || ring.height() <= width) return;
    const Colors& colors = focused->GetColors();
    Color color = (colors.focusBorder >> 24) != 0 ? colors.focusBorder : kAccent;
    // The border round is halved and reduced by the inset, with a floor of 0. Antialiasing is on
    // only when the ring is rounded, which keeps square rings crisp.
    double radius = std::max(0.0, colors.borderRound.cx * dpi / 96 / 2.0 - inset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, radius > 0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ToQColor(color), width));
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

}  // namespace korvan::skin::qt
