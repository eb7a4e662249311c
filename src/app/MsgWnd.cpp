#include "app/MsgWnd.h"

#include <algorithm>

#include "platform/DebugLog.h"

namespace korvan::app {

namespace {

void ApplyText(skin::CControlUI* control, const MsgText& text) {
    if (control == nullptr || text.value.empty()) return;  // the layout's default stays
    if (text.isKey)
        control->SetTextKey(text.value);
    else
        control->SetText(text.value);
}

}  // namespace

int MsgWndDpi(int ownerDpi) {
    if (std::find(kMsgWndDpis.begin(), kMsgWndDpis.end(), ownerDpi) != kMsgWndDpis.end())
        return ownerDpi;
    platform::DebugOutput("MSG_WND DPI SET ERROR");
    return 96;
}

CMsgWnd::CMsgWnd(MsgText title, MsgText text, MsgMode mode)
    : title_(std::move(title)), text_(std::move(text)), mode_(mode) {}

bool CMsgWnd::Open(const skin::CPaintManagerUI& owner) {
    dpi_ = MsgWndDpi(owner.GetDPI());
    return Create(owner.GetPaintWindow(), "MsgWnd", skin::style::kPopup,
                  skin::style::kToolWindowEx) != 0;
}

void CMsgWnd::InitWindow() {
    ApplyText(FindControl("MessageTitle"), title_);
    ApplyText(FindControl("MessageText"), text_);
    if (skin::CControlUI* cancel = FindControl("cancel_btn"))
        cancel->SetVisible(mode_ == MsgMode::Confirm);
    // The answer is a key press away, and the focus shows which one.
    if (skin::CControlUI* confirm = FindControl("confirm_btn")) m_pm.SetFocus(confirm, true);
    const skin::Size size = m_pm.GetInitSize();
    m_pm.SetDPI(dpi_);
    ResizeClient(size.cx * dpi_ / 96, size.cy * dpi_ / 96);
    CenterWindow();
}

void CMsgWnd::Notify(skin::TNotifyUI& msg) {
    if (msg.sType == skin::notify::kClick && msg.pSender != nullptr) {
        const std::string& name = msg.pSender->GetName();
        if (name == "confirm_btn") {
            Close(kConfirmed);
            return;
        }
        if (name == "cancel_btn" || name == "closebtn") {
            Close(kDismissed);
            return;
        }
    }
    WindowImplBase::Notify(msg);
}

skin::LRESULT CMsgWnd::HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam,
                                           skin::LPARAM lParam, bool& handled) {
    if (uMsg == skin::msg::kKeyDown && wParam == skin::vk::kEscape) {
        Close(kDismissed);
        handled = true;
        return 0;
    }
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
}

int ShowMessageBox(const skin::CPaintManagerUI& owner, MsgText title, MsgText text, MsgMode mode) {
    CMsgWnd box(std::move(title), std::move(text), mode);
    if (!box.Open(owner)) {
        platform::DebugOutput("app: message box not shown: " + box.BuildError());
        return 0;
    }
    const skin::UINT result = box.ShowModal();
    return result == CMsgWnd::kConfirmed ? 1 : 0;
}

}  // namespace korvan::app
