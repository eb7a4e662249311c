#pragma once
// SkinToolTip shows a control's tooltip in the skin's looks instead of the system's pale box:
// the "tooltip" style of the window or of res.xml (bkcolor, textcolor, bordercolor,
// bordersize, borderround, font, textpadding) at the window's DPI. It hides when the mouse
// leaves the control, presses a button or types, and when its window loses the mouse.
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "skin/UIDefs.h"

namespace korvan::skin {
class CControlUI;
}

namespace korvan::skin::qt {

// The looks of a tooltip, in 96-DPI units.
struct ToolTipLook {
    Color bk = 0xFF20242C;
    Color text = 0xFFF2F4F8;
    Color border = 0xFF2A303B;
    int borderSize = 1;
    Size round{8, 8};
    int font = -1;
    Rect padding{10, 6, 10, 6};
};

// The "tooltip" style seen from `control`'s window (its own styles first, then res.xml's).
ToolTipLook ReadToolTipLook(const CControlUI& control);

class SkinToolTip final : public QWidget {
    Q_OBJECT

  public:
    // `owner` is the window widget the tooltips belong to.
    explicit SkinToolTip(QWidget& owner);
    ~SkinToolTip() override;

    // Shows `text` for `control` below `globalAt` (logical), for as long as the mouse stays in
    // `area` (global logical), drawn at the window's `dpi`.
    void ShowFor(const CControlUI& control, const QString& text, QPoint globalAt, QRect area,
                 int dpi);
    const QString& Text() const { return text_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<QWidget> owner_;
    QString text_;
    ToolTipLook look_;
    QFont font_;
    QRect area_;
    int dpi_ = 96;
};

}  // namespace korvan::skin::qt
