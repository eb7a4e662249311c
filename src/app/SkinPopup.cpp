#include "app/SkinPopup.h"

#include "app/MsgWnd.h"
#include "app/PictureCheck.h"
#include "platform/DebugLog.h"
#include "platform/FileDialog.h"
#include "skin/Containers.h"
#include "skin/Labels.h"
#include "skin/ResourceManager.h"

namespace korvan::app {

CSkinPopup::CSkinPopup(SkinPopupServices services) : services_(services) {}

bool CSkinPopup::Open(const skin::WindowImplBase& owner, const skin::CControlUI& anchor) {
    dpi_ = owner.PaintManager().GetDPI() > 0 ? owner.PaintManager().GetDPI() : 96;
    anchor_ = owner.ClientToScreen(anchor.GetPos());
    if (Create(owner.GetHWND(), "skinframe", skin::style::kPopup, skin::style::kToolWindowEx) == 0)
        return false;
    ShowWindow(true);
    return true;
}

void CSkinPopup::InitWindow() {
    if (skin::CControlUI* custom = FindControl("skin_Custom"))
        custom->SetVisible(services_.fileDialog != nullptr);
    ShowPage(0);
    const skin::Size size = m_pm.GetInitSize();
    m_pm.SetDPI(dpi_);
    const int width = size.cx * dpi_ / 96;
    const int height = size.cy * dpi_ / 96;
    SetRect(
        skin::Rect{anchor_.right - width, anchor_.bottom, anchor_.right, anchor_.bottom + height});
}

void CSkinPopup::Notify(skin::TNotifyUI& msg) {
    if (msg.sType == skin::notify::kClick && msg.pSender != nullptr) OnClick(*msg.pSender);
    WindowImplBase::Notify(msg);
}

void CSkinPopup::OnClick(skin::CControlUI& sender) {
    const std::string& name = sender.GetName();
    if (name == "skin_image_btn") {
        const std::string image = sender.GetUserData();
        if (image.empty()) return;
        Apply(SkinChange{.image = image});
        if (services_.store != nullptr) services_.store->SavePicture(image);
    } else if (name == "skin_color_btn") {
        const skin::Color color = sender.GetBkColor() | 0xFF000000;
        Apply(SkinChange{.isColor = true, .color = color});
        if (services_.store != nullptr) services_.store->SaveColor(color);
    } else if (name == "skin_image") {
        ShowPage(0);
    } else if (name == "skin_color") {
        ShowPage(1);
    } else if (name == "skin_reset") {
        Apply(SkinChange{.image = kDefaultBackground});
        if (services_.store != nullptr) services_.store->SaveReset();
    } else if (name == "skin_Custom") {
        ChooseCustom();
    } else if (name == "closebtn") {
        Close(0);
    }
}

void CSkinPopup::ChooseCustom() {
    if (services_.fileDialog == nullptr || services_.store == nullptr) return;
    inDialog_ = true;
    const std::string title =
        skin::CResourceManager::GetInstance().Translate("skin_custom_title").value_or("");
    const std::optional<std::filesystem::path> chosen =
        services_.fileDialog->ChooseOpen(title, kCustomPictureFilter);
    std::optional<std::filesystem::path> copy;
    if (chosen) {
        copy = AdoptPicture(*chosen, services_.store->Folder());
        if (!copy) ShowMessageBox(m_pm, "skin_custom_refused_title", "skin_custom_refused_text");
    }
    inDialog_ = false;
    if (!copy) return;
    skin::CResourceManager::GetInstance().SetUserImage(kCustomBackground, *copy);
    Apply(SkinChange{.image = kCustomBackground});
    services_.store->SaveCustom(*copy);
}

void CSkinPopup::Apply(const SkinChange& change) {
    if (services_.observers != nullptr) services_.observers->Notify(change);
}

void CSkinPopup::ShowPage(int page) {
    if (auto* tabs = dynamic_cast<skin::CTabLayoutUI*>(FindControl("skin_tab")))
        tabs->SelectItem(page, false);
    if (auto* option =
            dynamic_cast<skin::COptionUI*>(FindControl(page == 0 ? "skin_image" : "skin_color")))
        option->Selected(true, false);
}

skin::LRESULT CSkinPopup::HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam,
                                              skin::LPARAM lParam, bool& handled) {
    const bool lostFocus = uMsg == skin::msg::kActivate && wParam == 0 && !inDialog_;
    const bool escape = uMsg == skin::msg::kKeyDown && wParam == skin::vk::kEscape;
    if (lostFocus || escape) {
        Close(0);
        handled = true;
        return 0;
    }
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
}

}  // namespace korvan::app
