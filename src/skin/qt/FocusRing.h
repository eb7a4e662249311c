#pragma once
// FocusRing draws the keyboard focus of a window: a ring inside the focused control. As on the
// desktops, it shows once the keyboard is used in the window and hides again when the mouse is
// pressed, so a click leaves no ring behind. The ring takes the control's focusbordercolor, or
// the skin's accent.
#include <QObject>
#include <functional>

class QPainter;
class QWidget;

namespace korvan::skin {
class CControlUI;
}

namespace korvan::skin::qt {

class FocusRing final : public QObject {
  public:
    using FocusOf = std::function<CControlUI*()>;
    using Damage = std::function<void(const CControlUI*)>;
    // Watches `host`'s input; `focus` tells the focused control, `damage` repaints one.
    FocusRing(QWidget& host, FocusOf focus, Damage damage);

    // Draws the ring over the painted tree (device pixels at `dpi`).
    void Paint(QPainter& painter, int dpi) const;
    // The control leaves the tree.
    void Forget(const CControlUI& control);
    bool Shown() const { return shown_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Follow();

    FocusOf focus_;
    Damage damage_;
    bool shown_ = false;
    const CControlUI* ringed_ = nullptr;
};

}  // namespace korvan::skin::qt
