#include "app/AboutWnd.h"

#include "skin/ResourceManager.h"

namespace korvan::app {

CAboutWnd::CAboutWnd(std::string versionText) : version_(std::move(versionText)) {}

bool CAboutWnd::Open(const skin::WindowImplBase& owner) {
    dpi_ = owner.PaintManager().GetDPI() > 0 ? owner.PaintManager().GetDPI() : 96;
    owner_ = owner.GetHWND();
    return Create(owner_, "AboutWnd", skin::style::kPopup, skin::style::kToolWindowEx) != 0;
}

void CAboutWnd::InitWindow() {
    ShowVersion();
    if (skin::CControlUI* ok = FindControl("about_ok_btn")) m_pm.SetFocus(ok, true);
    m_pm.SetDPI(dpi_);
    ResizeClient(kWidth * dpi_ / 96, kHeight * dpi_ / 96);
    CenterWindow();
    entry_.Enter(owner_, GetHWND());
}

void CAboutWnd::ShowVersion() {
    skin::CControlUI* label = FindControl("software_ver_label");
    if (label == nullptr) return;
    const auto prefix = skin::CResourceManager::GetInstance().Translate("software_rev_text");
    label->SetText(prefix.value_or("") + version_);
}

void CAboutWnd::Notify(skin::TNotifyUI& msg) {
    if (msg.sType == skin::notify::kClick && msg.pSender != nullptr) {
        const std::string& name = msg.pSender->GetName();
        if (name == "closebtn" || name == "about_ok_btn") {
            Close(0);
            return;
        }
    }
    WindowImplBase::Notify(msg);
}

skin::LRESULT CAboutWnd::HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam,
                                             skin::LPARAM lParam, bool& handled) {
    if (uMsg == kMsgLanguageChanged) {
        m_pm.ReloadTexts();
        ShowVersion();
        m_pm.Relayout();
    } else if (uMsg == skin::msg::kKeyDown && wParam == skin::vk::kEscape) {
        Close(0);
    } else {
        return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
    }
    handled = true;
    return 0;
}

skin::LRESULT CAboutWnd::OnDestroy(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                   bool& handled) {
    entry_.Leave();
    return WindowImplBase::OnDestroy(uMsg, wParam, lParam, handled);
}

}  // namespace korvan::app
