#include "skin/Window.h"

#include <mutex>

#include "platform/DebugLog.h"

namespace korvan::skin {

namespace {

struct ScreenState {
    std::mutex mutex;
    IWindowBackend* backend = nullptr;
    Rect monitor{0, 0, 1920, 1080};
    Point cursor;
};

ScreenState& Screen() {
    static ScreenState state;
    return state;
}

LPARAM PackSize(int cx, int cy) {
    return static_cast<LPARAM>((static_cast<std::uint32_t>(cy & 0xFFFF) << 16) |
                               static_cast<std::uint32_t>(cx & 0xFFFF));
}

}  // namespace

void SetWindowBackend(IWindowBackend* backend) {
    std::lock_guard lock(Screen().mutex);
    Screen().backend = backend;
}

IWindowBackend* GetWindowBackend() {
    std::lock_guard lock(Screen().mutex);
    return Screen().backend;
}

void SetFallbackScreen(Rect monitor, Point cursor) {
    std::lock_guard lock(Screen().mutex);
    Screen().monitor = monitor;
    Screen().cursor = cursor;
}

Rect MonitorRectOf(const CWindowWnd* window) {
    if (IWindowBackend* backend = GetWindowBackend()) return backend->MonitorRect(window);
    std::lock_guard lock(Screen().mutex);
    return Screen().monitor;
}

Point CursorPosition() {
    if (IWindowBackend* backend = GetWindowBackend()) return backend->CursorPos();
    std::lock_guard lock(Screen().mutex);
    return Screen().cursor;
}

// ---- CWindowWnd ----

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
    // The owner deletes a window that is still open: it leaves the loop without further calls
    // into the (partly destroyed) derived object.
    if (hwnd_ == 0) return;
    IMessageLoop* loop = CPaintManagerUI::GetMessageLoop();
    if (loop != nullptr) {
        for (const auto& [id, timer] : timers_) loop->KillTimer(timer);
        loop->UnregisterWindow(hwnd_);
    }
    if (IWindowBackend* backend = GetWindowBackend()) backend->WindowDestroyed(*this);
}

void CWindowWnd::NotifyBackend() {
    if (IWindowBackend* backend = GetWindowBackend()) backend->WindowChanged(*this);
}

WindowHandle CWindowWnd::Create(WindowHandle parent, std::string name, std::uint32_t style,
                                std::uint32_t exStyle, Rect rect) {
    IMessageLoop* loop = CPaintManagerUI::GetMessageLoop();
    if (loop == nullptr) {
        platform::DebugOutput("skin: window created before a message loop was set");
        return 0;
    }
    if (hwnd_ != 0) return 0;
    hwnd_ = loop->RegisterWindow(this);
    parent_ = parent;
    title_ = std::move(name);
    style_ = style;
    exStyle_ = exStyle;
    rect_ = rect;
    show_ = ShowState::Hidden;
    closeResult_ = 0;
    if (IWindowBackend* backend = GetWindowBackend()) backend->WindowCreated(*this);
    if (HandleMessage(msg::kCreate, 0, 0) == -1) {
        DestroyWindow();
        return 0;
    }
    if (hwnd_ != 0 && (style & style::kVisible) != 0) ShowWindow(true);
    return hwnd_;
}

void CWindowWnd::SetTitle(std::string title) {
    title_ = std::move(title);
    NotifyBackend();
}

void CWindowWnd::SetRect(const Rect& rect) {
    rect_ = rect;
    if (hwnd_ == 0) return;
    HandleMessage(msg::kMove, 0, PackSize(rect.left, rect.top));
    HandleMessage(msg::kSize, 0, PackSize(rect.Width(), rect.Height()));
    NotifyBackend();
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    SetRect(Rect{rect_.left, rect_.top, rect_.left + cx, rect_.top + cy});
}

void CWindowWnd::CenterWindow() {
    Rect area = MonitorRectOf(this);
    int cx = rect_.Width(), cy = rect_.Height();
    int x = area.left + (area.Width() - cx) / 2;
    int y = area.top + (area.Height() - cy) / 2;
    SetRect(Rect{x, y, x + cx, y + cy});
}

void CWindowWnd::ShowWindow(bool show, bool /*takeFocus*/) {
    if (hwnd_ == 0) return;
    ShowState next =
        show ? (show_ == ShowState::Hidden ? ShowState::Normal : show_) : ShowState::Hidden;
    if (next == show_) return;
    show_ = next;
    HandleMessage(msg::kShowWindow, show ? 1 : 0, 0);
    NotifyBackend();
}

void CWindowWnd::SetShowState(ShowState state) {
    if (hwnd_ == 0 || state == show_) return;
    show_ = state;
    // As a system tells its windows: minimised (1), maximised (2) or restored (0).
    if (state != ShowState::Hidden) {
        const WPARAM kind = state == ShowState::Minimized   ? 1
                            : state == ShowState::Maximized ? 2
                                                            : 0;
        HandleMessage(msg::kSize, kind, PackSize(rect_.Width(), rect_.Height()));
    }
    NotifyBackend();
}

void CWindowWnd::SetTopMost(bool topMost) {
    topMost_ = topMost;
    NotifyBackend();
}

void CWindowWnd::EnableWindow(bool enabled) {
    enabled_ = enabled;
    NotifyBackend();
}

void CWindowWnd::SetIcon(int resourceId) {
    icon_ = resourceId;
    NotifyBackend();
}

void CWindowWnd::Close(UINT result) {
    if (hwnd_ == 0) return;
    PostMessage(msg::kClose, result, 0);
}

void CWindowWnd::DestroyWindow() {
    if (hwnd_ == 0) return;
    WindowHandle old = hwnd_;
    HandleMessage(msg::kDestroy, 0, 0);
    if (IMessageLoop* loop = CPaintManagerUI::GetMessageLoop()) {
        for (const auto& [id, timer] : timers_) loop->KillTimer(timer);
        loop->UnregisterWindow(old);
    }
    timers_.clear();
    show_ = ShowState::Hidden;
    if (IWindowBackend* backend = GetWindowBackend()) backend->WindowDestroyed(*this);
    hwnd_ = 0;
    OnFinalMessage(old);
}

UINT CWindowWnd::ShowModal() {
    IMessageLoop* loop = CPaintManagerUI::GetMessageLoop();
    if (hwnd_ == 0 || loop == nullptr) return static_cast<UINT>(-1);
    modal_ = true;
    if (parent_ != 0) loop->SendMessage(parent_, msg::kModalState, 1, 0);
    ShowWindow(true);
    NotifyBackend();
    bool ended = loop->RunUntil([this] { return hwnd_ == 0; });
    if (parent_ != 0) loop->SendMessage(parent_, msg::kModalState, 0, 0);
    modal_ = false;
    if (!ended) {
        platform::DebugOutput("skin: modal window left without a result");
        return static_cast<UINT>(-1);
    }
    return closeResult_;
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    IMessageLoop* loop = CPaintManagerUI::GetMessageLoop();
    return loop != nullptr ? loop->SendMessage(hwnd_, uMsg, wParam, lParam) : 0;
}

bool CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    IMessageLoop* loop = CPaintManagerUI::GetMessageLoop();
    return loop != nullptr && loop->PostMessage(hwnd_, uMsg, wParam, lParam);
}

bool CWindowWnd::SetTimer(UINT id, UINT elapseMs) {
    IMessageLoop* loop = CPaintManagerUI::GetMessageLoop();
    if (loop == nullptr || hwnd_ == 0) return false;
    KillTimer(id);
    WindowHandle window = hwnd_;
    timers_[id] = loop->SetTimer(
        elapseMs, [loop, window, id] { loop->SendMessage(window, msg::kTimer, id, 0); });
    return true;
}

bool CWindowWnd::KillTimer(UINT id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    if (IMessageLoop* loop = CPaintManagerUI::GetMessageLoop()) loop->KillTimer(it->second);
    timers_.erase(it);
    return true;
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM /*lParam*/) {
    switch (uMsg) {
        case msg::kClose:
            closeResult_ = static_cast<UINT>(wParam);
            DestroyWindow();
            return 0;
        case msg::kModalState:
            enabled_ = wParam == 0;
            NotifyBackend();
            return 0;
        default:
            return 0;
    }
}

// ---- WindowImplBase ----

WindowImplBase::WindowImplBase() = default;

WindowImplBase::~WindowImplBase() {
    m_pm.RemoveNotifier(this);
}

void WindowImplBase::Notify(TNotifyUI& msg) {
    NotifyPump(msg);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::MessageHandler(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

std::unique_ptr<CControlUI> WindowImplBase::CreateControl(std::string_view) {
    return nullptr;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (m_pm.PreMessageHandler(uMsg, wParam, lParam, result)) return result;
    bool handled = true;
    switch (uMsg) {
        case msg::kCreate:
            result = OnCreate(uMsg, wParam, lParam, handled);
            break;
        case msg::kClose:
            result = OnClose(uMsg, wParam, lParam, handled);
            break;
        case msg::kDestroy:
            result = OnDestroy(uMsg, wParam, lParam, handled);
            break;
        case msg::kSize:
            result = OnSize(uMsg, wParam, lParam, handled);
            break;
        case msg::kSysCommand:
            result = OnSysCommand(uMsg, wParam, lParam, handled);
            break;
        default:
            handled = false;
    }
    if (handled) return result;
    handled = false;
    result = HandleCustomMessage(uMsg, wParam, lParam, handled);
    if (handled) return result;
    if (m_pm.MessageHandler(uMsg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
    handled = true;
    m_pm.Init(GetHWND(), std::string(GetWindowClassName()));
    CDialogBuilder builder;
    auto root = builder.Create(GetSkinFile(), this, &m_pm);
    if (!root) {
        buildError_ = builder.GetLastError();
        return -1;
    }
    m_pm.AttachDialog(std::move(root));
    Size init = m_pm.GetInitSize();
    Rect rect = GetRect();
    if (rect.Empty() && init.cx > 0 && init.cy > 0) {
        rect.right = rect.left + init.cx;
        rect.bottom = rect.top + init.cy;
    }
    SetRect(rect);  // the first size: nobody listens yet
    m_pm.AddNotifier(this);
    InitWindow();
    if (IsWindow()) m_pm.SendNotify(m_pm.GetRoot(), notify::kWindowInit, 0, 0, true);
    return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
    m_pm.RemoveAllTimers();
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM lParam, bool& handled) {
    m_pm.SetClientSize(Size{LoWord(static_cast<std::uintptr_t>(lParam)),
                            HiWord(static_cast<std::uintptr_t>(lParam))});
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM wParam, LPARAM, bool& handled) {
    switch (wParam & 0xFFF0) {
        case msg::kScMinimize:
            SetShowState(ShowState::Minimized);
            break;
        case msg::kScMaximize:
            SetShowState(ShowState::Maximized);
            break;
        case msg::kScRestore:
            if (!IsVisible()) ShowWindow(true);
            SetShowState(ShowState::Normal);
            break;
        case msg::kScClose:
            Close(0);
            break;
        default:
            handled = false;
            return 0;
    }
    handled = true;
    return 0;
}

}  // namespace korvan::skin
