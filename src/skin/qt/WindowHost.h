#pragma once
// WindowHost is the on-screen side of one skin window: a frameless top-level QWidget that
// mirrors the CWindowWnd (title, rectangle, shown/minimised/maximised, enabled, stacking),
// paints the window's control tree and follows its changes (IControlObserver), and delivers
// mouse, wheel and key input to the controls as events (the control under the mouse, or the
// focused one for keys; unhandled events climb to the parent). Window pixels are the skin's device
// pixels at the paint manager's DPI; the widget's logical pixels are those divided by the
// screen's device pixel ratio. The window's rectangle is what the program sets: the tree is laid
// out at the DPI inside it, and the program sizes the window for its DPI (as it would on a
// system that reports DPI changes to windows).
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "skin/PaintManager.h"
#include "skin/Window.h"
#include "skin/qt/Damage.h"
#include "skin/qt/SkinGeometry.h"
#include "skin/qt/WindowAttributes.h"

namespace korvan::skin {
class CComboUI;
}

namespace korvan::skin::qt {

class SkinPainter;
class EditOverlay;
class ComboDropDown;
class SubMenuPopup;
class PopupCloser;
class SkinToolTip;
class FocusRing;
struct PaintState;

// What a host needs from the renderer around it.
class IHostServices {
  public:
    virtual ~IHostServices() = default;
    virtual SkinPainter& Painter() = 0;
    virtual QIcon IconFor(int resourceId) const = 0;
    virtual QWidget* WidgetOf(WindowHandle window) const = 0;
};

class WindowHost final : public QWidget, public IControlObserver {
    Q_OBJECT

  public:
    WindowHost(CWindowWnd& window, IHostServices& services);
    ~WindowHost() override;

    CWindowWnd* Window() const { return window_; }
    CPaintManagerUI* Manager() const { return pm_; }
    // The window is going away: stop following it. The widget is deleted later by its owner.
    void Detach();
    // Mirrors the window's state onto the widget.
    void SyncWindow();
    // Brings control rectangles up to date with the tree (relayout and list rows).
    void EnsureLayout();
    void InvalidateLayout();
    ListScroller& Scroller() { return scroller_; }
    const WindowAttributes& Attributes();
    PaintState MakePaintState(int dpi);

    // The screen's resolution changed: the window hears kDisplayChange.
    void ScreenGeometryChanged();

    // Conversions between window pixels and the widget's logical coordinates.
    double Ratio() const;
    Point ToSkin(QPointF logical) const;
    QPoint ToLogical(Point skin) const;
    QRect ToLogical(const Rect& skin) const;

    // The native editor over the focused edit, if one is open.
    QWidget* Editor() const;
    // The open combo drop-down, if any.
    QWidget* DropDown() const;
    // The open sub-menu of a menu window, if any.
    SubMenuPopup* SubMenu() const;
    // The window's tooltip once one was shown.
    SkinToolTip* ToolTip() const;

    void OnControlChanged(CControlUI& control, ControlChange change) override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    bool IsPopup() const;
    void ScheduleSync();
    void SyncNow();
    void FitPopup();
    void SetStaysOnTop(bool on);
    void SetHot(CControlUI* control);
    void SetPushed(CControlUI* control);
    // Asks for the control's pixels to be painted again.
    void Damage(const CControlUI* control);
    void Damage(const QRect& skin);
    // A left press (or double click) delivered to the control under the mouse.
    void Press(QMouseEvent* event, UIEvent type);
    void OpenDropDown(CComboUI& combo);
    // Opens the items nested in a menu item beside it; false when it holds none.
    bool OpenSubMenu(CControlUI& item);
    void PushWindowRect();
    CControlUI* Root() const { return pm_ != nullptr ? pm_->GetRoot() : nullptr; }
    // True while the window and this widget still exist after a call into the tree.
    bool Alive(const QPointer<WindowHost>& self) const { return self && window_ != nullptr; }

    CWindowWnd* window_;
    CPaintManagerUI* pm_ = nullptr;
    IHostServices& services_;
    ListScroller scroller_;
    LayoutDamage layoutDamage_;
    std::optional<WindowAttributes> attributes_;
    std::unique_ptr<EditOverlay> editor_;
    std::unique_ptr<PopupCloser> popupCloser_;  // menus only
    QPointer<ComboDropDown> dropDown_;
    QPointer<SubMenuPopup> subMenu_;
    QPointer<SkinToolTip> toolTip_;
    FocusRing* focusRing_ = nullptr;  // a child object
    CControlUI* hot_ = nullptr;
    CControlUI* pushed_ = nullptr;
    CControlUI* dragging_ = nullptr;  // slider or palette held by the mouse
    std::optional<QPoint> moveFrom_;  // caption drag: global press point minus window origin
    bool layoutDirty_ = true;
    bool relayouting_ = false;
    bool syncPending_ = false;
    bool applying_ = false;
    bool painted_ = false;  // the first frame is reported once
    int screenDpi_ = 0;     // of the screen the window is on, once shown
};

}  // namespace korvan::skin::qt
