#include "skin/TrayIcon.h"

#include "skin/PaintManager.h"
#include "skin/Window.h"

namespace korvan::skin {

CTrayIcon::~CTrayIcon() {
    DeleteTrayIcon();
}

void CTrayIcon::Report() {
    if (IWindowBackend* backend = GetWindowBackend()) backend->TrayChanged(*this);
}

void CTrayIcon::CreateTrayIcon(WindowHandle window, int iconId, std::string tooltip, UINT message) {
    window_ = window;
    iconId_ = iconId;
    tooltip_ = std::move(tooltip);
    message_ = message;
    visible_ = true;
    Report();
}

void CTrayIcon::DeleteTrayIcon() {
    if (!visible_) return;
    visible_ = false;
    Report();
}

void CTrayIcon::SetTooltipText(std::string tooltip) {
    tooltip_ = std::move(tooltip);
    if (visible_) Report();
}

bool CTrayIcon::UserMouse(UINT mouseMessage) {
    if (!visible_) return false;
    IMessageLoop* loop = CPaintManagerUI::GetMessageLoop();
    return loop != nullptr &&
           loop->PostMessage(window_, message_, static_cast<WPARAM>(iconId_), mouseMessage);
}

}  // namespace korvan::skin
