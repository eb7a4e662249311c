#include "app/SecondaryWindows.h"

#include <algorithm>

#include "skin/PaintManager.h"

namespace korvan::app {

void SecondaryWindows::Add(skin::WindowHandle window) {
    if (window != 0 && std::find(windows_.begin(), windows_.end(), window) == windows_.end())
        windows_.push_back(window);
}

void SecondaryWindows::Remove(skin::WindowHandle window) {
    std::erase(windows_, window);
}

bool SecondaryWindows::HandleMessage(skin::UINT uMsg, skin::WPARAM wParam) {
    if (uMsg == kMsgSecondaryOpened) {
        Add(static_cast<skin::WindowHandle>(wParam));
    } else if (uMsg == kMsgSecondaryClosed) {
        Remove(static_cast<skin::WindowHandle>(wParam));
    } else {
        return false;
    }
    return true;
}

void SecondaryWindows::SendToAll(skin::UINT uMsg) const {
    skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop();
    if (loop == nullptr) return;
    // A handler may open or close windows: send to a copy.
    const std::vector<skin::WindowHandle> windows = windows_;
    for (skin::WindowHandle window : windows) {
        if (loop->IsWindow(window)) loop->SendMessage(window, uMsg);
    }
}

void SecondaryWindowEntry::Enter(skin::WindowHandle owner, skin::WindowHandle window) {
    Leave();
    skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop();
    if (loop == nullptr || owner == 0 || window == 0) return;
    owner_ = owner;
    window_ = window;
    loop->SendMessage(owner_, kMsgSecondaryOpened, window_);
}

void SecondaryWindowEntry::Leave() {
    if (owner_ == 0) return;
    if (skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop())
        loop->SendMessage(owner_, kMsgSecondaryClosed, window_);
    owner_ = window_ = 0;
}

}  // namespace korvan::app
