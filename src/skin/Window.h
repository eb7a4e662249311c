#pragma once
// Windows. CWindowWnd is a window of the message loop: a handle, a title, a rectangle, shown or
// hidden, closing with a result, modal runs, window timers. WindowImplBase is the skinned window
// the application derives from: it builds its tree from GetSkinFile() (acting as the builder's
// callback), hands notifications to Notify, calls InitWindow before the tree is shown and sends
// "windowinit" once the loop runs. IWindowBackend is how the screen renderer learns about windows
// (and answers questions about the screen); without one, windows live in data only.
#include <memory>
#include <string>
#include <string_view>

#include "skin/DialogBuilder.h"
#include "skin/MessageLoop.h"
#include "skin/Notify.h"
#include "skin/PaintManager.h"

namespace korvan::skin {

class CWindowWnd;
class CTrayIcon;

// Window style bits the program passes through (classic numbering).
namespace style {
inline constexpr std::uint32_t kPopup = 0x80000000;
inline constexpr std::uint32_t kChild = 0x40000000;
inline constexpr std::uint32_t kVisible = 0x10000000;
inline constexpr std::uint32_t kCaption = 0x00C00000;
inline constexpr std::uint32_t kSysMenu = 0x00080000;
inline constexpr std::uint32_t kMinimizeBox = 0x00020000;
inline constexpr std::uint32_t kToolWindowEx = 0x00000080;  // extended style
}  // namespace style

class IWindowBackend {
  public:
    virtual ~IWindowBackend() = default;
    virtual void WindowCreated(CWindowWnd& window) = 0;
    virtual void WindowDestroyed(CWindowWnd& window) = 0;
    // Shown, hidden, moved, resized, retitled, minimised, maximised, restored or raised.
    virtual void WindowChanged(CWindowWnd& window) = 0;
    // Tray icon added, changed or removed.
    virtual void TrayChanged(CTrayIcon& tray) = 0;
    // The work area of the monitor nearest to the window.
    virtual Rect MonitorRect(const CWindowWnd* window) const = 0;
    virtual Point CursorPos() const = 0;
};

// Installs the process-wide backend (null: none). The backend must outlive the windows.
void SetWindowBackend(IWindowBackend* backend);
IWindowBackend* GetWindowBackend();
// Monitor rectangle and cursor position used without a backend (tests set them).
void SetFallbackScreen(Rect monitor, Point cursor = {});
Rect MonitorRectOf(const CWindowWnd* window);
Point CursorPosition();

enum class ShowState { Hidden, Normal, Minimized, Maximized };

class CWindowWnd : public IMessageTarget {
  public:
    CWindowWnd();
    ~CWindowWnd() override;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    // Registers the window with the loop and sends kCreate. Fails (0) when it exists already.
    WindowHandle Create(WindowHandle parent, std::string name, std::uint32_t style,
                        std::uint32_t exStyle, Rect rect);
    WindowHandle Create(WindowHandle parent, std::string name, std::uint32_t style,
                        std::uint32_t exStyle, int x = 0, int y = 0, int cx = 0, int cy = 0) {
        return Create(parent, std::move(name), style, exStyle, Rect{x, y, x + cx, y + cy});
    }
    WindowHandle GetHWND() const { return hwnd_; }
    WindowHandle GetParentHWND() const { return parent_; }
    bool IsWindow() const { return hwnd_ != 0; }
    virtual std::string_view GetWindowClassName() const = 0;
    // The window's control tree, when it has one (skinned windows).
    virtual CPaintManagerUI* GetPaintManager() { return nullptr; }

    const std::string& GetTitle() const { return title_; }
    void SetTitle(std::string title);
    std::uint32_t GetStyle() const { return style_; }
    std::uint32_t GetExStyle() const { return exStyle_; }
    const Rect& GetRect() const { return rect_; }
    // Window (client) coordinates to screen coordinates, e.g. to open a menu under a control.
    Point ClientToScreen(Point client) const {
        return {rect_.left + client.x, rect_.top + client.y};
    }
    Rect ClientToScreen(const Rect& client) const {
        return Rect{rect_.left + client.left, rect_.top + client.top, rect_.left + client.right,
                    rect_.top + client.bottom};
    }
    // Moves and sizes; kMove/kSize reach HandleMessage.
    void SetRect(const Rect& rect);
    void ResizeClient(int cx, int cy);
    void CenterWindow();
    void ShowWindow(bool show = true, bool takeFocus = true);
    bool IsVisible() const { return show_ != ShowState::Hidden; }
    ShowState GetShowState() const { return show_; }
    // Minimise, maximise, restore (as the system commands do).
    void SetShowState(ShowState state);
    bool IsTopMost() const { return topMost_; }
    void SetTopMost(bool topMost);
    bool IsEnabled() const { return enabled_; }
    void EnableWindow(bool enabled);
    int GetIconResource() const { return icon_; }
    void SetIcon(int resourceId);

    // Asks the window to close: kClose (first parameter: the result) is posted; the window's
    // handling may refuse it; otherwise it is destroyed and a modal run ends with the result.
    void Close(UINT result = 0);
    // Destroys at once, without asking.
    void DestroyWindow();
    // Shows the window and runs the loop until it is destroyed; returns its close result.
    // The parent window is disabled meanwhile. -1 when the loop ended first.
    UINT ShowModal();
    bool IsModal() const { return modal_; }

    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Window timers: kTimer with the id as first parameter, every period.
    bool SetTimer(UINT id, UINT elapseMs);
    bool KillTimer(UINT id);

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  protected:
    // The last message of the window; the object may be reused or deleted by its owner after.
    virtual void OnFinalMessage(WindowHandle /*hwnd*/) {}
    void NotifyBackend();

  private:
    void FinishDestroy();

    WindowHandle hwnd_ = 0;
    WindowHandle parent_ = 0;
    std::string title_;
    std::uint32_t style_ = 0;
    std::uint32_t exStyle_ = 0;
    Rect rect_;
    ShowState show_ = ShowState::Hidden;
    bool topMost_ = false;
    bool enabled_ = true;
    bool modal_ = false;
    bool destroyed_ = false;
    int icon_ = 0;
    UINT closeResult_ = 0;
    std::map<UINT, TimerId> timers_;
};

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
  public:
    WindowImplBase();
    ~WindowImplBase() override;

    CPaintManagerUI* GetPaintManager() override { return &m_pm; }
    CPaintManagerUI& PaintManager() { return m_pm; }
    const CPaintManagerUI& PaintManager() const { return m_pm; }
    CControlUI* FindControl(std::string_view name) const { return m_pm.FindControl(name); }

    // The layout file (skin-relative) or XML text the window is built from.
    virtual std::string GetSkinFile() = 0;
    // After the tree is built and attached, before the window is shown.
    virtual void InitWindow() {}
    // Every notification of the window's controls; the default runs the notification pump.
    void Notify(TNotifyUI& msg) override;
    // Messages the window handles itself; set `handled` to stop the default handling.
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    std::unique_ptr<CControlUI> CreateControl(std::string_view className) override;

    // A window whose layout did not build has no tree; this tells why.
    const std::string& BuildError() const { return buildError_; }

  protected:
    virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
    // Return with handled = true to refuse closing.
    virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);

    CPaintManagerUI m_pm;

  private:
    std::string buildError_;
};

}  // namespace korvan::skin
