#pragma once
// CSkinPopup: the small window under the title bar's skin button that changes the main window's
// background: one of the shipped pictures ("skin_image_btn", the picture in its user data), a
// plain colour ("skin_color_btn", its background colour), the user's own picture ("skin_Custom",
// through the file dialog) or the shipped background again ("skin_reset"). Each choice goes to
// the skin observers and into "main.ini". It closes when it loses the focus, on Escape, or when
// the main window closes its popups.
#include <filesystem>
#include <string>
#include <string_view>

#include "app/SkinChoice.h"
#include "skin/Window.h"

namespace korvan::platform {
class IFileDialog;
}

namespace korvan::app {

struct SkinPopupServices {
    SkinObservers* observers = nullptr;
    SkinStore* store = nullptr;
    // Null: no custom picture can be chosen, and its button is not shown.
    platform::IFileDialog* fileDialog = nullptr;
};

// The file dialog's filter: PNG pictures, or any file.
inline constexpr const char* kCustomPictureFilter = "(*.png);;(*.*)";

class CSkinPopup final : public skin::WindowImplBase {
  public:
    static constexpr const char* kSkinFile = "XML/skin.xml";

    explicit CSkinPopup(SkinPopupServices services);

    // Builds and shows the popup at the right edge of `anchor`, below it, at the DPI of `owner`.
    bool Open(const skin::WindowImplBase& owner, const skin::CControlUI& anchor);

    std::string_view GetWindowClassName() const override { return "UISkinFrame"; }
    std::string GetSkinFile() override { return kSkinFile; }
    void InitWindow() override;
    void Notify(skin::TNotifyUI& msg) override;
    skin::LRESULT HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& handled) override;

  private:
    void OnClick(skin::CControlUI& sender);
    void ChooseCustom();
    void Apply(const SkinChange& change);
    void ShowPage(int page);

    SkinPopupServices services_;
    skin::Rect anchor_;  // screen coordinates
    int dpi_ = 96;
    // While a dialog of the popup is up, losing the focus does not close it.
    bool inDialog_ = false;
};

}  // namespace korvan::app
