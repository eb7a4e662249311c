#pragma once
// CAboutWnd: the about window, with the program's version ("software_ver_label": the text of
// "software_rev_text" followed by the application row's version text). Modal over the main
// window; closes by its button, its close box or Escape.
#include <string>
#include <string_view>

#include "app/SecondaryWindows.h"
#include "skin/Window.h"

namespace korvan::app {

class CAboutWnd final : public skin::WindowImplBase {
  public:
    static constexpr const char* kSkinFile = "XML/AboutWnd.xml";
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 572;

    explicit CAboutWnd(std::string versionText);

    // Builds the window, hidden and centred, over the main window at its DPI.
    bool Open(const skin::WindowImplBase& owner);

    std::string_view GetWindowClassName() const override { return "AboutWnd"; }
    std::string GetSkinFile() override { return kSkinFile; }
    void InitWindow() override;
    void Notify(skin::TNotifyUI& msg) override;
    skin::LRESULT HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& handled) override;

  protected:
    skin::LRESULT OnDestroy(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                            bool& handled) override;

  private:
    void ShowVersion();

    std::string version_;
    skin::WindowHandle owner_ = 0;
    int dpi_ = 96;
    SecondaryWindowEntry entry_;
};

}  // namespace korvan::app
