#pragma once
// SubMenuPopup shows the items nested in a menu item (a sub-menu) beside it, with the menu's
// item looks. Choosing one is a click on that item, which the menu window reports to its owner
// as for any other item; items holding items of their own open a further sub-menu. Moving the
// mouse back over the menu below closes it.
#include <QPointer>
#include <QWidget>
#include <vector>

namespace korvan::skin {
class CControlUI;
class CMenuElementUI;
struct ListInfo;
}  // namespace korvan::skin

namespace korvan::skin::qt {

class WindowHost;
class SkinPainter;

class SubMenuPopup final : public QWidget {
    Q_OBJECT

  public:
    // `parent` is the widget the menu item is shown in (the menu or another sub-menu).
    SubMenuPopup(CMenuElementUI& item, const ListInfo& info, WindowHost& host, SkinPainter& painter,
                 QWidget* parent);
    ~SubMenuPopup() override;

    // Shows the sub-menu with its top-left corner at `at` (global logical coordinates).
    void Open(QPoint at);
    const CMenuElementUI* Item() const { return item_; }
    // Row of a nested item in the popup's logical coordinates.
    QRect RowRect(const CControlUI& row) const;
    SubMenuPopup* Child() const { return child_.data(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    struct Row {
        CControlUI* control;
        int top;  // window pixels
        int height;
    };
    CControlUI* RowAt(QPointF logical) const;
    void SetHot(CControlUI* row);
    int Dpi() const;

    CMenuElementUI* item_;
    const ListInfo& info_;
    QPointer<WindowHost> host_;
    SkinPainter& painter_;
    std::vector<Row> rows_;
    int width_ = 0;
    int height_ = 0;
    CControlUI* hot_ = nullptr;
    QPointer<SubMenuPopup> child_;
};

}  // namespace korvan::skin::qt
