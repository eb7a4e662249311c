#pragma once
// ComboDropDown is the open list of a skin combo: a popup below (or above) the combo showing its
// items with the combo's item colours and fonts, scrolled by the wheel. Choosing a row is the
// user's choice ("itemselect"); closing it in any way ends the combo's dropped state.
#include <QPointer>
#include <QWidget>

#include "skin/qt/PopupCloser.h"

namespace korvan::skin {
class CComboUI;
class CControlUI;
}  // namespace korvan::skin

namespace korvan::skin::qt {

class WindowHost;
class SkinPainter;

class ComboDropDown final : public QWidget {
    Q_OBJECT

  public:
    ComboDropDown(CComboUI& combo, WindowHost& host, SkinPainter& painter);
    ~ComboDropDown() override;

    // Places the list by the combo and shows it.
    void Open();
    CComboUI* Combo() const { return combo_; }
    // The combo leaves the tree: close without touching it.
    void Abandon();
    // Row of an item in the popup's logical coordinates (empty when scrolled away).
    QRect RowRect(int index) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    struct Row {
        int index;
        int top;  // window pixels from the list's top
        int height;
    };
    void BuildRows();
    int RowAt(QPointF logical) const;
    int Dpi() const;

    CComboUI* combo_;
    QPointer<WindowHost> host_;
    SkinPainter& painter_;
    std::vector<Row> rows_;
    int contentHeight_ = 0;
    int offset_ = 0;
    int hot_ = -1;
    int insetTop_ = 0;
    int insetBottom_ = 0;
    PopupCloser closer_{*this, [this] { close(); }};
};

}  // namespace korvan::skin::qt
