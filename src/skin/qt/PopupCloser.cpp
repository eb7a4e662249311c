#include "skin/qt/PopupCloser.h"

#include <QGuiApplication>
#include <QMouseEvent>

namespace korvan::skin::qt {

namespace {

bool ContainsShown(const QWidget& widget, QPoint global) {
    if (!widget.isVisible()) return false;
    if (widget.isWindow() && widget.frameGeometry().contains(global)) return true;
    for (const QObject* child : widget.children()) {
        const auto* inner = qobject_cast<const QWidget*>(child);
        if (inner != nullptr && inner->isWindow() && ContainsShown(*inner, global)) return true;
    }
    return false;
}

}  // namespace

PopupCloser::PopupCloser(QWidget& popup, std::function<void()> close)
    : popup_(&popup), close_(std::move(close)) {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive) Close();
    });
}

PopupCloser::~PopupCloser() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool PopupCloser::Inside(QPoint global) const {
    return popup_ && ContainsShown(*popup_, global);
}

void PopupCloser::Close() {
    if (!popup_ || !popup_->isVisible() || !close_) return;
    close_();
}

bool PopupCloser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::NonClientAreaMouseButtonPress) {
        return false;
    }
    if (!popup_ || !popup_->isVisible() || !watched->isWidgetType()) return false;
    auto* press = static_cast<QMouseEvent*>(event);
    if (Inside(press->globalPosition().toPoint())) return false;
    // Qt hands presses outside to the popup itself: that one is used up by closing.
    auto* receiver = static_cast<QWidget*>(watched);
    bool toPopup = receiver->window()->windowType() == Qt::Popup;
    Close();
    return toPopup;
}

}  // namespace korvan::skin::qt
