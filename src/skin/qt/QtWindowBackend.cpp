#include "skin/qt/QtWindowBackend.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <cmath>

#include "skin/TrayIcon.h"

namespace korvan::skin::qt {

namespace {

// Mouse messages of the tray icon not named by the skin.
constexpr UINT kLButtonDblClk = 0x0203;
// Power broadcast events.
constexpr WPARAM kPowerSuspend = 4;
constexpr WPARAM kPowerResumeAutomatic = 18;

QtWindowBackend* InstalledBackend() {
    return dynamic_cast<QtWindowBackend*>(GetWindowBackend());
}

double ScreenRatio(const QScreen* screen) {
    return screen != nullptr && screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
}

Rect ToSkinRect(const QRect& r, double ratio) {
    auto s = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    return Rect{s(r.left()), s(r.top()), s(r.left() + r.width()), s(r.top() + r.height())};
}

QImage RenderWith(SkinPainter& painter, CWindowWnd& window, int dpi, WindowHost* host) {
    CPaintManagerUI* manager = window.GetPaintManager();
    if (manager == nullptr || dpi <= 0) return {};
    CPaintManagerUI& pm = *manager;
    CControlUI* root = pm.GetRoot();
    if (root == nullptr) return {};
    Size client = pm.GetClientSize();
    if (client.cx <= 0 || client.cy <= 0) {
        client = Size{window.GetRect().Width(), window.GetRect().Height()};
    }
    if (client.cx <= 0 || client.cy <= 0) return {};
    int base = pm.GetDPI() > 0 ? pm.GetDPI() : 96;
    int width = static_cast<int>(std::lround(double(client.cx) * dpi / base));
    int height = static_cast<int>(std::lround(double(client.cy) * dpi / base));
    if (width <= 0 || height <= 0) return {};

    ListScroller scroller;
    scroller.Layout(*root, Rect{0, 0, width, height}, dpi);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        PaintState state;
        if (host != nullptr) {
            state = host->MakePaintState(dpi);
            state.windowCorner = host->Attributes().roundCorner;
        } else if (auto* skinned = dynamic_cast<WindowImplBase*>(&window)) {
            WindowAttributes attributes = ReadWindowAttributes(*skinned);
            state.defaultTextColor = attributes.defaultTextColor;
            state.defaultDisabledTextColor = attributes.disabledTextColor;
            state.windowCorner = attributes.roundCorner;
        }
        state.dpi = dpi;
        state.hot = state.pushed = state.editing = nullptr;
        state.scroller = &scroller;
        painter.PaintWindow(p, *root, state, image.rect(), image.rect());
    }
    // Back to the window's own layout.
    if (host != nullptr) {
        host->InvalidateLayout();
        host->EnsureLayout();
    } else {
        pm.Relayout();
    }
    return image;
}

}  // namespace

void QtWindowBackend::HostDeleter::operator()(WindowHost* host) const {
    host->Detach();
    // The host may be inside one of its own event handlers.
    host->deleteLater();
}

QtWindowBackend::QtWindowBackend() : screenWatch_(std::make_unique<QObject>()) {
    if (QGuiApplication::instance() == nullptr) return;
    for (QScreen* screen : QGuiApplication::screens()) WatchScreen(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, screenWatch_.get(), [this](QScreen* s) {
        WatchScreen(s);
        ScreensChanged();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, screenWatch_.get(),
                     [this](QScreen*) { ScreensChanged(); });
}

void QtWindowBackend::WatchScreen(QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, screenWatch_.get(),
                     [this](const QRect&) { ScreensChanged(); });
}

void QtWindowBackend::ScreensChanged() {
    // Handlers may create or destroy windows: visit a copy.
    std::vector<QPointer<WindowHost>> hosts;
    for (const auto& [window, host] : hosts_) hosts.emplace_back(host.get());
    for (const auto& host : hosts) {
        if (host) host->ScreenGeometryChanged();
    }
}

QtWindowBackend::~QtWindowBackend() {
    FollowSleep(nullptr);
    if (GetWindowBackend() == this) SetWindowBackend(nullptr);
    screenWatch_.reset();
    trays_.clear();
    hosts_.clear();
}

void QtWindowBackend::FollowSleep(platform::ISleepWatch* watch) {
    if (sleepWatch_ != nullptr) sleepWatch_->SetListener({});
    sleepWatch_ = watch;
    if (watch == nullptr) return;
    watch->SetListener([this](bool sleeping) {
        // Handlers may create or destroy windows: visit a copy.
        std::vector<QPointer<WindowHost>> hosts;
        for (const auto& [window, host] : hosts_) hosts.emplace_back(host.get());
        for (const auto& host : hosts) {
            if (host && host->Window() != nullptr) {
                host->Window()->SendMessage(msg::kPowerBroadcast,
                                            sleeping ? kPowerSuspend : kPowerResumeAutomatic, 0);
            }
        }
    });
}

void QtWindowBackend::WindowCreated(CWindowWnd& window) {
    if (CPaintManagerUI* pm = window.GetPaintManager(); pm != nullptr && pm->GetDPI() == 96) {
        // Menus and dialogs take the DPI of the window they belong to.
        int dpi = defaultDpi_;
        if (auto* owner = dynamic_cast<WindowHost*>(WidgetOf(window.GetParentHWND()));
            owner != nullptr && owner->Manager() != nullptr) {
            dpi = owner->Manager()->GetDPI();
        }
        if (dpi != 96) pm->SetDPI(dpi);
    }
    hosts_[&window].reset(new WindowHost(window, *this));
}

void QtWindowBackend::WindowDestroyed(CWindowWnd& window) {
    auto it = hosts_.find(&window);
    if (it == hosts_.end()) return;
    hosts_.erase(it);
    // A modal run waiting for this window re-checks on the next round.
    if (IMessageLoop* loop = CPaintManagerUI::GetMessageLoop()) loop->Post([] {});
}

void QtWindowBackend::WindowChanged(CWindowWnd& window) {
    if (WindowHost* host = HostOf(window)) host->SyncWindow();
}

void QtWindowBackend::TrayChanged(CTrayIcon& tray) {
    if (!tray.IsVisible()) {
        trays_.erase(&tray);
        return;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    auto& icon = trays_[&tray];
    if (!icon) {
        icon = std::make_unique<QSystemTrayIcon>();
        CTrayIcon* owner = &tray;
        QObject::connect(icon.get(), &QSystemTrayIcon::activated,
                         [owner](QSystemTrayIcon::ActivationReason reason) {
                             switch (reason) {
                                 case QSystemTrayIcon::Trigger:
                                     owner->UserMouse(msg::kLButtonUp);
                                     break;
                                 case QSystemTrayIcon::Context:
                                     owner->UserMouse(msg::kRButtonUp);
                                     break;
                                 case QSystemTrayIcon::DoubleClick:
                                     owner->UserMouse(kLButtonDblClk);
                                     break;
                                 default:
                                     break;
                             }
                         });
    }
    QIcon picture = IconFor(tray.GetIconId());
    if (picture.isNull()) picture = QGuiApplication::windowIcon();
    icon->setIcon(picture);
    icon->setToolTip(QString::fromStdString(tray.GetTooltipText()));
    icon->show();
}

bool QtWindowBackend::IsTrayIconShown(const CTrayIcon& tray) const {
    auto it = trays_.find(&tray);
    return it != trays_.end() && it->second->isVisible();
}

Rect QtWindowBackend::MonitorRect(const CWindowWnd* window) const {
    QScreen* screen = nullptr;
    if (window != nullptr) {
        if (WindowHost* host = HostOf(*window)) screen = host->screen();
    }
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return Rect{0, 0, 1920, 1080};
    return ToSkinRect(screen->availableGeometry(), ScreenRatio(screen));
}

Point QtWindowBackend::CursorPos() const {
    QPoint at = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(at);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    double ratio = ScreenRatio(screen);
    return Point{static_cast<int>(std::lround(at.x() * ratio)),
                 static_cast<int>(std::lround(at.y() * ratio))};
}

QIcon QtWindowBackend::IconFor(int resourceId) const {
    return icons_ ? icons_(resourceId) : QIcon();
}

QWidget* QtWindowBackend::WidgetOf(WindowHandle window) const {
    if (window == 0) return nullptr;
    for (const auto& [wnd, host] : hosts_) {
        if (host->Window() != nullptr && host->Window()->GetHWND() == window) return host.get();
    }
    return nullptr;
}

WindowHost* QtWindowBackend::HostOf(const CWindowWnd& window) const {
    auto it = hosts_.find(&window);
    return it == hosts_.end() ? nullptr : it->second.get();
}

QImage QtWindowBackend::Render(CWindowWnd& window, int dpi) {
    return RenderWith(painter_, window, dpi, HostOf(window));
}

QImage RenderWindowToImage(CWindowWnd& window, int dpi) {
    if (QtWindowBackend* backend = InstalledBackend()) return backend->Render(window, dpi);
    SkinPainter painter;
    return RenderWith(painter, window, dpi, nullptr);
}

bool SaveWindowPng(CWindowWnd& window, int dpi, const std::filesystem::path& file) {
    QImage image = RenderWindowToImage(window, dpi);
    return !image.isNull() && image.save(QString::fromStdString(file.string()), "PNG");
}

QWidget* WidgetOfWindow(const CWindowWnd& window) {
    QtWindowBackend* backend = InstalledBackend();
    return backend != nullptr ? backend->HostOf(window) : nullptr;
}

QPoint ControlCenter(const CControlUI& control) {
    QtWindowBackend* backend = InstalledBackend();
    CPaintManagerUI* pm = control.GetManager();
    if (backend == nullptr || pm == nullptr) return {};
    auto* host = dynamic_cast<WindowHost*>(backend->WidgetOf(pm->GetPaintWindow()));
    if (host == nullptr) return {};
    host->EnsureLayout();
    const Rect& r = control.GetPos();
    return host->ToLogical(Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

int ScreenDpi(const QScreen* screen) {
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return static_cast<int>(std::lround(96 * ScreenRatio(screen)));
}

}  // namespace korvan::skin::qt
