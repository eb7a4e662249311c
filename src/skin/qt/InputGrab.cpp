#include "skin/qt/InputGrab.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "skin/qt/WindowHost.h"

namespace korvan::skin::qt {
namespace {

// X11 key codes are evdev codes + 8.
constexpr unsigned kXKeyCodeOffset = 8;

std::optional<RawButton> ButtonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return RawButton::Left;
        case Qt::RightButton:
            return RawButton::Right;
        case Qt::MiddleButton:
            return RawButton::Middle;
        case Qt::BackButton:
            return RawButton::Back;
        case Qt::ForwardButton:
            return RawButton::Forward;
        default:
            return std::nullopt;
    }
}

}  // namespace

InputGrab::InputGrab(std::function<WindowHost*()> host) : host_(std::move(host)) {}

InputGrab::~InputGrab() {
    Release();
}

bool InputGrab::Grab(IRawInputSink& sink, bool keyboard, bool pointer) {
    Release();
    WindowHost* host = host_ ? host_() : nullptr;
    if (host == nullptr) return false;
    widget_ = host;
    sink_ = &sink;
    keyboard_ = keyboard;
    pointer_ = pointer;
    if (keyboard_) widget_->grabKeyboard();
    if (pointer_) widget_->grabMouse();
    qApp->installEventFilter(this);
    return true;
}

void InputGrab::Release() {
    if (sink_ == nullptr) return;
    qApp->removeEventFilter(this);
    if (widget_) {
        if (keyboard_) widget_->releaseKeyboard();
        if (pointer_) widget_->releaseMouse();
    }
    sink_ = nullptr;
    widget_.clear();
}

bool InputGrab::eventFilter(QObject* watched, QEvent* event) {
    if (sink_ == nullptr) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Under the grab the window gets the keys; parents may see a passed-on one again.
            if (!keyboard_ || watched != widget_.data()) break;
            auto* key = static_cast<QKeyEvent*>(event);
            const quint32 native = key->nativeScanCode();
            const std::optional<ScanCode> scan =
                native > kXKeyCodeOffset ? ScanCodeOfEvdev(native - kXKeyCodeOffset) : std::nullopt;
            if (scan) sink_->OnRawKey({event->type() == QEvent::KeyPress, *scan});
            // The lock keys also reach the system; every other key stays with the recorder.
            return !(scan && IsLockKey(*scan));
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            // Under the grab the window gets the buttons; parents see the same event again.
            if (!pointer_ || watched != widget_.data()) break;
            auto* mouse = static_cast<QMouseEvent*>(event);
            const std::optional<RawButton> button = ButtonOf(mouse->button());
            if (!button || !widget_) return false;
            auto* host = static_cast<WindowHost*>(widget_.data());
            const QPointF local = host->mapFromGlobal(mouse->globalPosition());
            IRawInputSink* sink = sink_;
            sink->OnRawPointer(
                {*button, event->type() == QEvent::MouseButtonPress, host->ToSkin(local)});
            // A click on the stop button still reaches it, so that the recording can end.
            return false;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace korvan::skin::qt
