/*
 * Menu items, the menu list and the popup window that shows them. CMenuWnd::Init builds the layout
 * named by source_ and shows it. A click on an item without child items sends "itemclick" to the
 * window's Notify, which packs the item's name, text, user data and check mark into a MenuCmd,
 * closes the window and sends kMenuClick to the owner.
 */
#include "skin/Menu.h"

#include "platform/DebugLog.h"

namespace korvan::skin {

std::string_view CMenuElementUI::GetClass() const {
    return "MenuElement";
}
bool CMenuElementUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "MenuElement") || CListContainerElementUI::IsClass(c);
}

// Looks only at direct children, so any MenuElement among them marks the item as a sub-menu
// holder.
bool CMenuElementUI::HasSubMenu() const {
    for (int i = 0; i < GetCount(); ++i) {
        if (GetItemAt(i)->IsClass("MenuElement")) return true;
    }
    return false;
}

bool CMenuElementUI::Activate() {
    // Sub-menu holders send nothing here and report the activation as not taken.
    if (!CControlUI::Activate() || HasSubMenu()) return false;
    Notify(notify::kItemClick);
    return true;
}

bool CMenuElementUI::SetAttribute(std::string_view name, std::string_view value) {
    // Only the exact words "true" and "false" are accepted; anything else is reported and the mark
    // keeps its old value. The attribute still counts as handled.
    if (name == "checked") {
        if (auto b = value == "true" ? std::optional(true)
                                     : (value == "false" ? std::optional(false) : std::nullopt)) {
            checked_ = *b;
        } else {
            ReportBadAttribute(*this, name, value);
        }
        return true;
    }
    return CListContainerElementUI::SetAttribute(name, value);
}

std::string_view CMenuUI::GetClass() const {
    return "Menu";
}
bool CMenuUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "Menu") || CListUI::IsClass(c);
}

CMenuWnd::CMenuWnd() = default;

bool CMenuWnd::Init(WindowHandle owner, std::string source, Point at) {
    owner_ = owner;
    source_ = std::move(source);
    // The window starts as a zero-size rectangle at `at`; a return of 0 means the layout did not
    // build.
    if (Create(owner, "menu", style::kPopup, style::kToolWindowEx, Rect{at.x, at.y, at.x, at.y}) ==
        0) {
        platform::DebugOutput("skin: menu did not build: " + BuildError());
        return false;
    }
    ShowWindow(true);
    return true;
}

CMenuElementUI* CMenuWnd::FindItem(std::string_view itemName) const {
    CControlUI* found = m_pm.FindControl(itemName);
    // A control with that name that is not a menu element counts as not found.
    return found != nullptr && found->IsClass("MenuElement") ? static_cast<CMenuElementUI*>(found)
                                                             : nullptr;
}

bool CMenuWnd::UserChoose(std::string_view itemName) {
    CMenuElementUI* item = FindItem(itemName);
    return item != nullptr && item->UserClick();
}

void CMenuWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == notify::kItemClick && msg.pSender != nullptr &&
        msg.pSender->IsClass("MenuElement")) {
        auto* item = static_cast<CMenuElementUI*>(msg.pSender);
        // The values are copied, and the owner saved, before DestroyWindow, so nothing read after
        // it comes from the menu. SendMessage returns only after the owner handles the message, so
        // &cmd stays valid for that call.
        MenuCmd cmd{item->GetName(), item->GetText(), item->GetUserData(), item->IsChecked()};
        WindowHandle owner = owner_;
        // Closed before the owner hears of it, so the owner may open another menu at once.
        DestroyWindow();
        // Without a message loop the menu still closes, but the owner hears nothing.
        if (IMessageLoop* loop = CPaintManagerUI::GetMessageLoop()) {
            loop->SendMessage(owner, msg::kMenuClick, reinterpret_cast<WPARAM>(&cmd), 0);
        }
        return;
    }
    WindowImplBase::Notify(msg);
}

}  // namespace korvan::skin
