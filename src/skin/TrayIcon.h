#pragma once
// CTrayIcon: the program's icon in the system tray. It carries an icon resource and a tooltip;
// mouse actions on it reach its window as the tray message (first parameter: icon id, second:
// the mouse message, e.g. msg::kLButtonUp, msg::kRButtonUp).
#include <string>

#include "skin/UIDefs.h"

namespace korvan::skin {

class CTrayIcon {
  public:
    CTrayIcon() = default;
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    void CreateTrayIcon(WindowHandle window, int iconId, std::string tooltip,
                        UINT message = msg::kTrayIcon);
    void DeleteTrayIcon();
    bool IsVisible() const { return visible_; }
    void SetTooltipText(std::string tooltip);
    const std::string& GetTooltipText() const { return tooltip_; }
    int GetIconId() const { return iconId_; }
    WindowHandle GetWindow() const { return window_; }
    UINT GetMessage() const { return message_; }
    // A mouse action on the icon: posts the tray message to the window.
    bool UserMouse(UINT mouseMessage);

  private:
    void Report();
    WindowHandle window_ = 0;
    int iconId_ = 0;
    std::string tooltip_;
    UINT message_ = msg::kTrayIcon;
    bool visible_ = false;
};

}  // namespace korvan::skin
