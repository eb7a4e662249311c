#pragma once
// QtWindowBackend is the skin's window backend on Qt: every skin window gets a WindowHost (a
// real top-level widget), tray icons become QSystemTrayIcons whose clicks reach the owner window
// as the tray message (without a system tray they stay silent), and screen questions (work
// area, cursor) are answered in window pixels. Install it with skin::SetWindowBackend before
// windows are created; it must outlive them.
//
// RenderWindowToImage draws a window's tree into an image at any DPI (screenshots); the
// helpers below it let tests and tools find where a control is on screen.
#include <QIcon>
#include <QImage>
#include <QPoint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "platform/SleepWatch.h"
#include "skin/Window.h"
#include "skin/qt/SkinPainter.h"
#include "skin/qt/WindowHost.h"

class QSystemTrayIcon;

namespace korvan::skin::qt {

class QtWindowBackend final : public IWindowBackend, public IHostServices {
  public:
    QtWindowBackend();
    ~QtWindowBackend() override;
    QtWindowBackend(const QtWindowBackend&) = delete;
    QtWindowBackend& operator=(const QtWindowBackend&) = delete;

    // IWindowBackend
    void WindowCreated(CWindowWnd& window) override;
    void WindowDestroyed(CWindowWnd& window) override;
    void WindowChanged(CWindowWnd& window) override;
    void TrayChanged(CTrayIcon& tray) override;
    Rect MonitorRect(const CWindowWnd* window) const override;
    Point CursorPos() const override;

    // IHostServices
    SkinPainter& Painter() override { return painter_; }
    QIcon IconFor(int resourceId) const override;
    QWidget* WidgetOf(WindowHandle window) const override;

    // The DPI every new skin window starts with (its paint manager's DPI when still 96),
    // e.g. ScreenDpi(). Menus and dialogs then match the main window.
    void SetDefaultDpi(int dpi) { defaultDpi_ = dpi > 0 ? dpi : 96; }
    int GetDefaultDpi() const { return defaultDpi_; }
    // Icons of windows and tray icons by resource id (the application's pictures).
    void SetIconProvider(std::function<QIcon(int)> provider) { icons_ = std::move(provider); }

    WindowHost* HostOf(const CWindowWnd& window) const;
    // Whether the tray icon is on screen (false without a system tray).
    bool IsTrayIconShown(const CTrayIcon& tray) const;
    // The window's tree drawn at `dpi` (see RenderWindowToImage).
    QImage Render(CWindowWnd& window, int dpi);
    // Suspend and resume reach every window as the power broadcast (4 suspend, 18 resume).
    // The watch must outlive the backend or be replaced first; null stops following it.
    void FollowSleep(platform::ISleepWatch* watch);

  private:
    struct HostDeleter {
        void operator()(WindowHost* host) const;
    };
    void WatchScreen(QScreen* screen);
    void ScreensChanged();

    std::unique_ptr<QObject> screenWatch_;  // context of the screen connections
    std::map<const CWindowWnd*, std::unique_ptr<WindowHost, HostDeleter>> hosts_;
    std::map<const CTrayIcon*, std::unique_ptr<QSystemTrayIcon>> trays_;
    SkinPainter painter_;
    std::function<QIcon(int)> icons_;
    platform::ISleepWatch* sleepWatch_ = nullptr;
    int defaultDpi_ = 96;
};

// The window's tree drawn into an image at `dpi`: the window's size at 96 DPI scaled by
// dpi / 96, whatever DPI the window shows at. Uses the installed Qt backend's painter when
// there is one. A null image for a window without a tree.
QImage RenderWindowToImage(CWindowWnd& window, int dpi);
bool SaveWindowPng(CWindowWnd& window, int dpi, const std::filesystem::path& file);

// The widget showing a window, or null.
QWidget* WidgetOfWindow(const CWindowWnd& window);
// The centre of a control in its window widget's logical coordinates (layout brought up to
// date first); for driving the real widgets with mouse events.
QPoint ControlCenter(const CControlUI& control);
// A DPI matching a screen: 96 times its device pixel ratio.
int ScreenDpi(const QScreen* screen = nullptr);

}  // namespace korvan::skin::qt
