#pragma once
// Popup menus built from XML: <Menu> holding <MenuElement name=".." text=".."/> items (nested
// <MenuElement>s make sub-menus). The chosen item reaches the owner window as kMenuClick with a
// MenuCmd (the item's name, text, user data) whose pointer is the first parameter, valid during
// the call; the menu then closes. One menu per CMenuWnd; closing it before choosing sends nothing.
#include <memory>
#include <string>

#include "skin/List.h"
#include "skin/Window.h"

namespace korvan::skin {

struct MenuCmd {
    std::string name;
    std::string text;
    std::string userData;
    bool checked = false;
};

// Reads the MenuCmd of a kMenuClick message.
inline const MenuCmd* MenuCmdFrom(WPARAM wParam) {
    return reinterpret_cast<const MenuCmd*>(wParam);
}

class CMenuElementUI : public CListContainerElementUI {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;
    bool IsChecked() const { return checked_; }
    void SetChecked(bool checked) { checked_ = checked; }
    // Items with child items open a sub-menu instead of being chosen.
    bool HasSubMenu() const;
    bool Activate() override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    bool checked_ = false;
};

class CMenuUI : public CListUI {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;
};

class CMenuWnd : public WindowImplBase {
  public:
    CMenuWnd();
    // Builds the menu from `source` (skin file or XML text) and shows it at `at` for `owner`.
    // False (and a log line) when the layout does not build.
    bool Init(WindowHandle owner, std::string source, Point at);
    WindowHandle GetOwner() const { return owner_; }
    // The user chose the item of that name (anywhere in the menu); false when there is none or
    // it is disabled.
    bool UserChoose(std::string_view itemName);
    CMenuElementUI* FindItem(std::string_view itemName) const;

    std::string_view GetWindowClassName() const override { return "MenuWnd"; }
    std::string GetSkinFile() override { return source_; }
    void Notify(TNotifyUI& msg) override;

  private:
    WindowHandle owner_ = 0;
    std::string source_;
};

}  // namespace korvan::skin
