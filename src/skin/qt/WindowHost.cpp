#include "skin/qt/WindowHost.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <vector>

#include "platform/DebugLog.h"
#include "skin/ColorPalette.h"
#include "skin/Containers.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/Menu.h"
#include "skin/Slider.h"
#include "skin/qt/ComboDropDown.h"
#include "skin/qt/EditOverlay.h"
#include "skin/qt/FocusRing.h"
#include "skin/qt/PopupCloser.h"
#include "skin/qt/QtWindowBackend.h"
#include "skin/qt/SkinPainter.h"
#include "skin/qt/SkinToolTip.h"
#include "skin/qt/SubMenuPopup.h"

namespace korvan::skin::qt {

namespace {

// Window-message key codes of the keys a window may act on by itself.
UINT VirtualKeyOf(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0x70 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Escape:
            return 0x1B;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 0x0D;
        case Qt::Key_Space:
            return 0x20;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 0x09;
        case Qt::Key_Home:
            return 0x24;
        case Qt::Key_End:
            return 0x23;
        case Qt::Key_Backspace:
            return 0x08;
        case Qt::Key_Delete:
            return 0x2E;
        case Qt::Key_Left:
            return 0x25;
        case Qt::Key_Up:
            return 0x26;
        case Qt::Key_Right:
            return 0x27;
        case Qt::Key_Down:
            return 0x28;
        default:
            return 0;
    }
}

unsigned KeyStateOf(Qt::KeyboardModifiers modifiers) {
    unsigned state = 0;
    if (modifiers & Qt::ShiftModifier) state |= keystate::kShift;
    if (modifiers & Qt::ControlModifier) state |= keystate::kControl;
    if (modifiers & Qt::AltModifier) state |= keystate::kAlt;
    return state;
}

// The natural size of a window whose layout gives none (popup menus): its rows stacked.
Size NaturalSize(CControlUI& root, int dpi) {
    auto s = [dpi](int v) { return v * dpi / 96; };
    int width = root.GetFixedWidth();
    int height = root.GetFixedHeight();
    auto* list = dynamic_cast<CListBaseUI*>(&root);
    if (list == nullptr) return Size{s(std::max(width, 1)), s(std::max(height, 1))};
    const Rect& inset = list->GetInset();
    if (height <= 0) {
        height = inset.top + inset.bottom;
        int rows = 0;
        for (int i = 0; i < list->GetCount(); ++i) {
            if (!list->GetItemAt(i)->IsVisibleFlag()) continue;
            int h = list->GetItemHeight(i);
            height += (h > 0 ? h : kDefaultItemHeight) + (rows++ > 0 ? list->GetChildPadding() : 0);
        }
    }
    if (width <= 0) {
        const ListInfo& info = list->GetListInfo();
        QFontMetrics metrics(SkinFont(root, info.font, 96));
        int text = 0;
        for (int i = 0; i < list->GetCount(); ++i) {
            text = std::max(text, metrics.horizontalAdvance(
                                      QString::fromStdString(list->GetItemAt(i)->GetText())));
        }
        width = std::max(120, text + info.textPadding.left + info.textPadding.right + 24 +
                                  inset.left + inset.right);
    }
    return Size{s(width), s(height)};
}

}  // namespace

WindowHost::WindowHost(CWindowWnd& window, IHostServices& services)
    : QWidget(nullptr), window_(&window), services_(services) {
    pm_ = window.GetPaintManager();
    if (pm_ != nullptr) pm_->AddObserver(this);
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    if (IsPopup()) {
        flags |= Qt::Popup | Qt::NoDropShadowWindowHint;
    } else if (window.GetExStyle() & style::kToolWindowEx) {
        flags |= Qt::Tool;
    } else {
        flags |= Qt::Window;
    }
    setWindowFlags(flags);
    setMouseTracking(true);
    // Tooltips also for a window that is not the active one (the first hover after start).
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The painter covers every damaged pixel itself (the window base first).
    setAttribute(Qt::WA_OpaquePaintEvent);
    editor_ = std::make_unique<EditOverlay>(*this);
    focusRing_ = new FocusRing(
        *this, [this] { return pm_ != nullptr ? pm_->GetFocus() : nullptr; },
        [this](const CControlUI* control) { Damage(control); });
    if (IsPopup()) {
        popupCloser_ = std::make_unique<PopupCloser>(*this, [this] {
            hide();
            if (window_ != nullptr) window_->Close(0);
        });
    }
}

WindowHost::~WindowHost() {
    Detach();
}

bool WindowHost::IsPopup() const {
    return window_ != nullptr && dynamic_cast<CMenuWnd*>(window_) != nullptr;
}

void WindowHost::Detach() {
    if (window_ == nullptr) return;
    if (dropDown_) dropDown_->Abandon();
    if (subMenu_) subMenu_->close();
    editor_.reset();
    popupCloser_.reset();
    // A paint manager already destroyed (its window deleted while open) must not be touched.
    if (pm_ != nullptr) {
        for (CPaintManagerUI* live : CPaintManagerUI::AllManagers()) {
            if (live == pm_) {
                pm_->RemoveObserver(this);
                break;
            }
        }
    }
    window_ = nullptr;
    pm_ = nullptr;
    hot_ = pushed_ = dragging_ = nullptr;
    hide();
}

const WindowAttributes& WindowHost::Attributes() {
    if (!attributes_) {
        auto* skinned = dynamic_cast<WindowImplBase*>(window_);
        attributes_ = skinned != nullptr ? ReadWindowAttributes(*skinned) : WindowAttributes{};
    }
    return *attributes_;
}

PaintState WindowHost::MakePaintState(int dpi) {
    PaintState state;
    state.dpi = dpi;
    state.hot = hot_;
    state.pushed = pushed_;
    state.editing = editor_ && editor_->Editor() ? editor_->Target() : nullptr;
    state.scroller = &scroller_;
    state.defaultTextColor = Attributes().defaultTextColor;
    state.defaultDisabledTextColor = Attributes().disabledTextColor;
    if (testAttribute(Qt::WA_TranslucentBackground)) state.windowCorner = Attributes().roundCorner;
    return state;
}

double WindowHost::Ratio() const {
    double ratio = devicePixelRatioF();
    return ratio > 0 ? ratio : 1.0;
}

Point WindowHost::ToSkin(QPointF logical) const {
    double ratio = Ratio();
    return Point{static_cast<int>(std::floor(logical.x() * ratio)),
                 static_cast<int>(std::floor(logical.y() * ratio))};
}

QPoint WindowHost::ToLogical(Point skin) const {
    double ratio = Ratio();
    return QPoint(static_cast<int>(std::lround(skin.x / ratio)),
                  static_cast<int>(std::lround(skin.y / ratio)));
}

QRect WindowHost::ToLogical(const Rect& skin) const {
    return QRect(ToLogical(Point{skin.left, skin.top}), ToLogical(Point{skin.right, skin.bottom}))
        .adjusted(0, 0, -1, -1);
}

QWidget* WindowHost::Editor() const {
    return editor_ ? editor_->Editor() : nullptr;
}

QWidget* WindowHost::DropDown() const {
    return dropDown_.data();
}

SkinToolTip* WindowHost::ToolTip() const {
    return toolTip_.data();
}

SubMenuPopup* WindowHost::SubMenu() const {
    return subMenu_.data();
}

// ---- following the window ----

void WindowHost::SyncWindow() {
    if (window_ == nullptr || applying_) return;
    if (IsPopup()) FitPopup();
    if (window_ == nullptr) return;
    applying_ = true;
    const WindowAttributes& attributes = Attributes();
    if (attributes.roundCorner.cx > 0 && !testAttribute(Qt::WA_TranslucentBackground)) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    setWindowTitle(QString::fromStdString(window_->GetTitle()));
    const Rect& r = window_->GetRect();
    double ratio = Ratio();
    QRect geometry(static_cast<int>(std::lround(r.left / ratio)),
                   static_cast<int>(std::lround(r.top / ratio)),
                   std::max(1, static_cast<int>(std::lround(r.Width() / ratio))),
                   std::max(1, static_cast<int>(std::lround(r.Height() / ratio))));
    if (this->geometry() != geometry) setGeometry(geometry);
    setEnabled(window_->IsEnabled());
    if (window_->GetIconResource() != 0)
        setWindowIcon(services_.IconFor(window_->GetIconResource()));
    if (window_->GetParentHWND() != 0 && windowHandle() == nullptr) create();
    if (QWidget* parent = services_.WidgetOf(window_->GetParentHWND()); parent && windowHandle()) {
        parent->winId();  // makes its native window
        windowHandle()->setTransientParent(parent->windowHandle());
    }
    bool topMost = window_->IsTopMost();
    if (topMost != bool(windowFlags() & Qt::WindowStaysOnTopHint)) SetStaysOnTop(topMost);
    switch (window_->GetShowState()) {
        case ShowState::Hidden:
            hide();
            break;
        case ShowState::Normal:
            if (isMinimized() || isMaximized()) {
                showNormal();
            } else if (!isVisible()) {
                show();
            }
            if (topMost) {
                raise();
                activateWindow();
            }
            break;
        case ShowState::Minimized:
            if (!isMinimized()) showMinimized();
            break;
        case ShowState::Maximized:
            if (!isMaximized()) showMaximized();
            break;
    }
    applying_ = false;
}

void WindowHost::SetStaysOnTop(bool on) {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    QWindow* native = windowHandle();
    if (native == nullptr) {
        setWindowFlags(flags);
        return;
    }
    // Through the widget the flag would recreate the native window (a flicker and a new window
    // id each time the window is brought forward); the native window takes it in place.
    overrideWindowFlags(flags);
    native->setFlags(flags);
}

void WindowHost::FitPopup() {
    CControlUI* root = Root();
    if (root == nullptr || !window_->IsVisible()) return;
    Rect r = window_->GetRect();
    if (!r.Empty()) return;
    Size size = NaturalSize(*root, pm_->GetDPI());
    Rect area = MonitorRectOf(window_);
    Rect fitted{r.left, r.top, r.left + size.cx, r.top + size.cy};
    if (fitted.right > area.right)
        fitted = Rect{r.left - size.cx, fitted.top, r.left, fitted.bottom};
    if (fitted.bottom > area.bottom)
        fitted = Rect{fitted.left, r.top - size.cy, fitted.right, r.top};
    fitted.left = std::max(fitted.left, area.left);
    fitted.top = std::max(fitted.top, area.top);
    fitted.right = fitted.left + size.cx;
    fitted.bottom = fitted.top + size.cy;
    window_->SetRect(fitted);
}

void WindowHost::InvalidateLayout() {
    layoutDirty_ = true;
    update();
}

void WindowHost::EnsureLayout() {
    CControlUI* root = Root();
    if (!layoutDirty_ || root == nullptr) return;
    layoutDirty_ = false;
    relayouting_ = true;
    pm_->Relayout();
    scroller_.PlaceRows(*root, pm_->GetDPI());
    relayouting_ = false;
    for (const QRect& moved : layoutDamage_.Update(*root, pm_->GetDPI())) Damage(moved);
}

void WindowHost::Damage(const CControlUI* control) {
    if (control != nullptr && pm_ != nullptr) Damage(PaintedRect(*control, pm_->GetDPI()));
}

void WindowHost::Damage(const QRect& skin) {
    if (skin.isEmpty()) return;
    update(ToLogical(Rect{skin.left(), skin.top(), skin.right() + 1, skin.bottom() + 1})
               .adjusted(-1, -1, 1, 1));
}

void WindowHost::ScheduleSync() {
    if (syncPending_) return;
    syncPending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { SyncNow(); }, Qt::QueuedConnection);
}

void WindowHost::SyncNow() {
    syncPending_ = false;
    if (window_ == nullptr || pm_ == nullptr) return;
    EnsureLayout();
    editor_->Sync(pm_->GetFocus(), pm_->GetDPI());
}

void WindowHost::OnControlChanged(CControlUI& control, ControlChange change) {
    switch (change) {
        case ControlChange::Invalidated:
            if (dynamic_cast<CEditUI*>(&control) != nullptr) ScheduleSync();
            break;
        case ControlChange::LayoutChanged:
            if (relayouting_) return;
            layoutDirty_ = true;
            ScheduleSync();
            break;
        case ControlChange::VisibilityChanged:
            layoutDirty_ = true;
            ScheduleSync();
            break;
        case ControlChange::Added:
            layoutDirty_ = true;
            // A new control may live where a removed one was: compare nothing with the past.
            layoutDamage_.Forget();
            ScheduleSync();
            break;
        case ControlChange::TextChanged:
            if (editor_) editor_->FollowText(control);
            break;
        case ControlChange::Removed:
            if (hot_ == &control) hot_ = nullptr;
            if (pushed_ == &control) pushed_ = nullptr;
            if (dragging_ == &control) dragging_ = nullptr;
            if (editor_) editor_->Forget(control);
            focusRing_->Forget(control);
            if (dropDown_ && dropDown_->Combo() == &control) dropDown_->Abandon();
            if (subMenu_) subMenu_->close();
            scroller_.Forget(control);
            layoutDirty_ = true;
            Damage(&control);
            ScheduleSync();
            break;
    }
    // Looks of one control repaint its own rectangle; the relayout repaints what moved.
    if (change == ControlChange::Invalidated || change == ControlChange::TextChanged) {
        Damage(&control);
    }
}

// ---- painting ----

void WindowHost::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    double ratio = Ratio();
    painter.scale(1 / ratio, 1 / ratio);
    QRect area(0, 0, static_cast<int>(std::ceil(width() * ratio)),
               static_cast<int>(std::ceil(height() * ratio)));
    CControlUI* root = Root();
    if (root == nullptr) {
        painter.fillRect(area, Qt::black);
        return;
    }
    EnsureLayout();
    const PaintState state = MakePaintState(pm_->GetDPI());
    // Each damaged rectangle is painted under a plain rectangular clip: a clip of many
    // rectangles sends every fill through the span path, which spreads tall fills over Qt's
    // thread pool and wakes it on every frame of an animated preview.
    // The rectangles of one band (same top and bottom) are painted as one: a preview frame
    // damages a row of keys, and one pass over the tree per row costs far less than one per key.
    std::vector<QRect> bands;
    for (const QRect& r : event->region()) {
        if (!bands.empty() && bands.back().top() == r.top() && bands.back().bottom() == r.bottom())
            bands.back() = bands.back().united(r);
        else
            bands.push_back(r);
    }
    for (const QRect& damaged : bands) {
        QRect clip(static_cast<int>(std::floor(damaged.left() * ratio)),
                   static_cast<int>(std::floor(damaged.top() * ratio)),
                   static_cast<int>(std::ceil(damaged.width() * ratio)) + 1,
                   static_cast<int>(std::ceil(damaged.height() * ratio)) + 1);
        clip = clip.intersected(area);
        if (clip.isEmpty()) continue;
        painter.save();
        painter.setClipRect(clip);
        services_.Painter().PaintWindow(painter, *root, state, area, clip);
        painter.restore();
    }
    focusRing_->Paint(painter, pm_->GetDPI());
    if (!painted_) {
        painted_ = true;
        platform::DebugOutput("skin renderer: first frame of '" + window_->GetTitle() + "'");
    }
}

// ---- input ----

bool WindowHost::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        CControlUI* root = Root();
        CControlUI* hit = root != nullptr ? HitTest(*root, ToSkin(help->pos())) : nullptr;
        for (CControlUI* c = hit; c != nullptr; c = c->GetParent()) {
            std::string tip = c->GetToolTip();
            if (!tip.empty()) {
                if (!toolTip_) toolTip_ = new SkinToolTip(*this);
                QRect area = ToLogical(c->GetPos());
                toolTip_->ShowFor(*c, QString::fromStdString(tip), help->globalPos(),
                                  QRect(mapToGlobal(area.topLeft()), area.size()), pm_->GetDPI());
                return true;
            }
        }
        if (toolTip_) toolTip_->hide();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void WindowHost::SetHot(CControlUI* control) {
    if (control == hot_) return;
    QPointer<WindowHost> self(this);
    CControlUI* old = hot_;
    hot_ = control;
    Damage(old);
    Damage(control);
    // Text takes the I-beam; controls asking for a hand get one.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (control != nullptr && control->AcceptsUserInput()) {
        if (dynamic_cast<CEditUI*>(control) != nullptr) {
            shape = Qt::IBeamCursor;
        } else if (control->GetCursor() == "hand") {
            shape = Qt::PointingHandCursor;
        }
    }
    setCursor(shape);
    if (old != nullptr) {
        old->UserHover(false);
        if (!Alive(self)) return;
    }
    if (control != nullptr && hot_ == control) {
        control->UserHover(true);
        if (!Alive(self)) return;
    }
    if (IsPopup() && hot_ == control) {
        if (subMenu_ && subMenu_->Item() != control) subMenu_->close();
        if (control != nullptr && !subMenu_) OpenSubMenu(*control);
    }
}

void WindowHost::SetPushed(CControlUI* control) {
    if (control == pushed_) return;
    Damage(pushed_);
    pushed_ = control;
    Damage(control);
}

bool WindowHost::OpenSubMenu(CControlUI& control) {
    auto* item = dynamic_cast<CMenuElementUI*>(&control);
    if (item == nullptr || !item->HasSubMenu() || !item->AcceptsUserInput() ||
        item->GetOwner() == nullptr) {
        return false;
    }
    if (subMenu_) subMenu_->close();
    subMenu_ =
        new SubMenuPopup(*item, item->GetOwner()->GetListInfo(), *this, services_.Painter(), this);
    const Rect& row = item->GetPos();
    subMenu_->Open(mapToGlobal(ToLogical(Point{row.right, row.top})));
    return true;
}

void WindowHost::mousePressEvent(QMouseEvent* event) {
    Press(event, UIEvent::ButtonDown);
}

void WindowHost::mouseDoubleClickEvent(QMouseEvent* event) {
    Press(event, UIEvent::DoubleClick);
}

void WindowHost::Press(QMouseEvent* event, UIEvent type) {
    CControlUI* root = Root();
    if (root == nullptr) return;
    EnsureLayout();
    Point at = ToSkin(event->position());
    CControlUI* target = HitTest(*root, at);
    QPointer<WindowHost> self(this);
    if (event->button() != Qt::LeftButton) {
        pushed_ = event->button() == Qt::RightButton ? target : nullptr;
        if (pushed_ != nullptr && pushed_->AcceptsUserInput()) {
            pushed_->SendInput(UIEvent::RightButtonDown, at, 0, KeyStateOf(event->modifiers()));
        }
        return;
    }
    if (InCaption(Attributes(), at, pm_->GetClientSize(), pm_->GetDPI()) &&
        (target == nullptr || !IsInteractive(*target))) {
        // The window manager moves the window where it can; otherwise follow the mouse.
        bool system = windowHandle() != nullptr && windowHandle()->startSystemMove();
        if (!system) moveFrom_ = event->globalPosition().toPoint() - pos();
        return;
    }
    SetPushed(target);
    if (target == nullptr || !target->AcceptsUserInput()) return;
    // A press takes the keyboard focus where it can, and from where it was otherwise.
    pm_->SetFocus(target->IsFocusable() && target->IsKeyboardEnabled() ? target : nullptr);
    if (!Alive(self) || pushed_ != target) return;
    if (auto* palette = dynamic_cast<CColorPaletteUI*>(target)) {
        if (auto color = PaletteColorAt(*palette, QPoint(at.x, at.y), pm_->GetDPI())) {
            dragging_ = palette;
            palette->UserChooseColor(*color);
        }
    } else {
        target->SendInput(type, at, 0, KeyStateOf(event->modifiers()));
    }
    if (Alive(self)) SyncNow();
}

void WindowHost::mouseMoveEvent(QMouseEvent* event) {
    if (moveFrom_) {
        move(event->globalPosition().toPoint() - *moveFrom_);
        return;
    }
    CControlUI* root = Root();
    if (root == nullptr) return;
    EnsureLayout();
    Point at = ToSkin(event->position());
    QPointer<WindowHost> self(this);
    if (auto* palette = dynamic_cast<CColorPaletteUI*>(dragging_)) {
        auto color = PaletteColorAt(*palette, QPoint(at.x, at.y), pm_->GetDPI());
        if (color && *color != palette->GetSelectColor()) palette->UserChooseColor(*color);
    } else if (pushed_ != nullptr && (event->buttons() & Qt::LeftButton)) {
        // The control the press landed on follows the mouse until the release.
        pushed_->SendInput(UIEvent::MouseMove, at, 0, KeyStateOf(event->modifiers()));
    } else if (CControlUI* under = HitTest(*root, at); under != nullptr) {
        under->SendInput(UIEvent::MouseMove, at, 0, KeyStateOf(event->modifiers()));
    }
    if (!Alive(self) || Root() == nullptr) return;
    SetHot(HitTest(*Root(), at));
}

void WindowHost::mouseReleaseEvent(QMouseEvent* event) {
    if (moveFrom_) {
        moveFrom_.reset();
        PushWindowRect();
        return;
    }
    CControlUI* root = Root();
    if (root == nullptr) return;
    EnsureLayout();
    Point at = ToSkin(event->position());
    CControlUI* target = HitTest(*root, at);
    CControlUI* pushed = pushed_;
    SetPushed(nullptr);
    QPointer<WindowHost> self(this);
    unsigned keys = KeyStateOf(event->modifiers());
    if (event->button() == Qt::LeftButton && dragging_ != nullptr) {
        dragging_ = nullptr;
    } else if (event->button() == Qt::LeftButton && pushed != nullptr) {
        // Menu items holding items open their sub-menu instead of being chosen.
        if (IsPopup() && pushed == target && OpenSubMenu(*target)) return;
        pushed->SendInput(UIEvent::ButtonUp, at, 0, keys);
        if (!Alive(self)) return;
        // A combo the click opened shows its drop-down.
        if (auto* combo = dynamic_cast<CComboUI*>(pushed);
            combo != nullptr && pm_->IsInTree(combo) && combo->IsDropped() && !dropDown_) {
            OpenDropDown(*combo);
        }
    } else if (event->button() == Qt::RightButton && pushed != nullptr) {
        pushed->SendInput(UIEvent::RightButtonUp, at, 0, keys);
        if (Alive(self) && target == pushed && pm_->IsInTree(target)) target->UserRightClick(at);
    }
    if (Alive(self)) SyncNow();
}

void WindowHost::OpenDropDown(CComboUI& combo) {
    if (dropDown_) dropDown_->close();
    combo.UserDrop(true);
    if (!combo.IsDropped()) return;
    dropDown_ = new ComboDropDown(combo, *this, services_.Painter());
    dropDown_->Open();
}

void WindowHost::wheelEvent(QWheelEvent* event) {
    CControlUI* root = Root();
    if (root == nullptr) return;
    EnsureLayout();
    Point at = ToSkin(event->position());
    CControlUI* target = HitTest(*root, at);
    if (target == nullptr) {
        event->ignore();
        return;
    }
    QPointer<WindowHost> self(this);
    target->SendInput(UIEvent::ScrollWheel, at, 0, KeyStateOf(event->modifiers()),
                      event->angleDelta().y());
    if (!Alive(self) || Root() == nullptr) return;
    EnsureLayout();
    SetHot(HitTest(*Root(), at));
    event->accept();
}

bool WindowHost::focusNextPrevChild(bool) {
    return false;  // Tab belongs to the skin's focus order
}

void WindowHost::keyPressEvent(QKeyEvent* event) {
    if (IsPopup() && event->key() == Qt::Key_Escape && window_ != nullptr) {
        window_->Close(0);
        return;
    }
    UINT key = VirtualKeyOf(event->key());
    if (window_ == nullptr || key == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    QPointer<WindowHost> self(this);
    window_->SendMessage(msg::kKeyDown, key, 0);
    if (!Alive(self) || pm_ == nullptr) return;
    // The focused control (or the window's root) has the key; what it leaves climbs to the
    // window, where Tab moves the focus.
    CControlUI* target = pm_->GetFocus() != nullptr ? pm_->GetFocus() : Root();
    if (target != nullptr) {
        target->SendInput(UIEvent::KeyDown, {}, key, KeyStateOf(event->modifiers()));
    }
    if (Alive(self)) SyncNow();
}

void WindowHost::leaveEvent(QEvent*) {
    if (dragging_ == nullptr) SetHot(nullptr);
}

void WindowHost::closeEvent(QCloseEvent* event) {
    // The skin window decides whether it closes; a popup closed by Qt is already gone.
    if (IsPopup()) {
        event->accept();
    } else {
        event->ignore();
    }
    if (window_ == nullptr) return;
    // As the window manager's close button does elsewhere: a system command the window may
    // take its own way (the main window hides to the tray).
    if (IsPopup())
        window_->Close(0);
    else
        window_->SendMessage(skin::msg::kSysCommand, skin::msg::kScClose);
}

void WindowHost::PushWindowRect() {
    if (window_ == nullptr || applying_) return;
    double ratio = Ratio();
    QRect g = geometry();
    Rect r{static_cast<int>(std::lround(g.x() * ratio)),
           static_cast<int>(std::lround(g.y() * ratio)), 0, 0};
    const Rect& current = window_->GetRect();
    int w = static_cast<int>(std::lround(g.width() * ratio));
    int h = static_cast<int>(std::lround(g.height() * ratio));
    // Rounding through logical pixels must not resize the window by a pixel.
    if (std::abs(w - current.Width()) <= 1) w = current.Width();
    if (std::abs(h - current.Height()) <= 1) h = current.Height();
    r.right = r.left + w;
    r.bottom = r.top + h;
    if (r != current) window_->SetRect(r);
}

void WindowHost::moveEvent(QMoveEvent*) {
    if (isVisible()) PushWindowRect();
}

void WindowHost::resizeEvent(QResizeEvent*) {
    if (isVisible()) PushWindowRect();
    if (window_ != nullptr) ScheduleSync();
}

void WindowHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (screenDpi_ != 0 || windowHandle() == nullptr) return;
    screenDpi_ = ScreenDpi(screen());
    // Moving to a screen of another pixel density is a DPI change for the window.
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* now) {
        int dpi = ScreenDpi(now);
        if (dpi == screenDpi_ || window_ == nullptr) return;
        screenDpi_ = dpi;
        window_->SendMessage(msg::kDpiChanged, static_cast<WPARAM>(dpi | (dpi << 16)), 0);
    });
}

void WindowHost::ScreenGeometryChanged() {
    if (window_ == nullptr) return;
    QScreen* now = screen();
    QSize size = now != nullptr ? now->geometry().size() * now->devicePixelRatio() : QSize();
    window_->SendMessage(
        msg::kDisplayChange, 32,
        static_cast<LPARAM>((size.height() & 0xFFFF) << 16 | (size.width() & 0xFFFF)));
}

void WindowHost::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && window_ != nullptr) {
        window_->SendMessage(msg::kActivate, isActiveWindow() ? 1 : 0, 0);
        return;
    }
    if (event->type() != QEvent::WindowStateChange || applying_ || window_ == nullptr) return;
    ShowState state = ShowState::Normal;
    if (isMinimized())
        state = ShowState::Minimized;
    else if (isMaximized())
        state = ShowState::Maximized;
    if (window_->IsVisible() && window_->GetShowState() != state) window_->SetShowState(state);
}

}  // namespace korvan::skin::qt
