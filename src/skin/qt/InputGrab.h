#pragma once
// The renderer's keyboard and pointer grab for the macro recorder and key capture: while held,
// the window takes every key and button of the desktop; each key goes out as its set-1 scan code
// (from the X key code, evdev + 8) and each button with its point in the window's skin
// coordinates. Lock keys pass through to the system.
#include <QObject>
#include <QPointer>
#include <functional>

#include "skin/InputGrab.h"

class QWidget;

namespace korvan::skin::qt {

class WindowHost;

class InputGrab final : public QObject, public IInputGrab {
  public:
    // `host` gives the main window's host when a grab starts.
    explicit InputGrab(std::function<WindowHost*()> host);
    ~InputGrab() override;

    bool Grab(IRawInputSink& sink, bool keyboard, bool pointer) override;
    void Release() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<WindowHost*()> host_;
    QPointer<QWidget> widget_;
    IRawInputSink* sink_ = nullptr;
    bool keyboard_ = false;
    bool pointer_ = false;
};

}  // namespace korvan::skin::qt
