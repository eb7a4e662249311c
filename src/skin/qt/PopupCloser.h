#pragma once
// PopupCloser closes a popup (a menu, a sub-menu, a combo's list) when the user clicks anywhere
// outside it or the program loses the focus to another one. Qt delivers every mouse press to an
// open popup; a popup that ignored the ones outside would stay open and keep the keyboard.
// Popups opened from this one (its child windows) count as inside.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace korvan::skin::qt {

class PopupCloser final : public QObject {
  public:
    // `close` must hide the popup at once (a hidden popup no longer takes the keyboard).
    PopupCloser(QWidget& popup, std::function<void()> close);
    ~PopupCloser() override;
    PopupCloser(const PopupCloser&) = delete;
    PopupCloser& operator=(const PopupCloser&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool Inside(QPoint global) const;
    void Close();

    QPointer<QWidget> popup_;
    std::function<void()> close_;
};

}  // namespace korvan::skin::qt
