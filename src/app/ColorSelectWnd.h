#pragma once
// CColorSelectWnd: the palette dialog. The colour field "Pallet", the red, green and blue edits
// and "color_show_btn" show one current colour and follow each other; 20 presets
// ("color_option_"n) and the user's own colours ("collect_color_option_"n) come from the palette
// file and their choice is written back; "collect_btn" keeps the current colour in the chosen
// own-colour slot; "7color" and "7color_collect" pick the seven-colour (rainbow) choice where the
// caller takes it. "okbtn" closes with 1 and the colour (2 when the layout shows no colour),
// "closebtn", "laterbtn" and Escape with 0.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/SecondaryWindows.h"
#include "skin/Window.h"
#include "storage/SharedFiles.h"

namespace korvan::platform {
class IFolders;
}

namespace korvan::skin {
class CColorPaletteUI;
class CEditUI;
}  // namespace korvan::skin

namespace korvan::app {

// The user's palette file and the shipped copy it starts from.
struct PaletteFiles {
    std::filesystem::path user;
    std::filesystem::path defaults;
    // The user data folder is made when missing.
    static PaletteFiles From(const platform::IFolders& folders);
};

inline constexpr const char* kPaletteDialogLayout = "XML/PalletDialog.xml";

struct ColorRequest {
    // The colour to start from; none: the chosen preset's.
    std::optional<skin::Color> color;
    // The caller can use the seven-colour choice; otherwise its buttons are not shown.
    bool offerSevenColor = false;
    // The layout (skin file or XML text); dialogs without "color_show_btn" confirm with 2.
    std::string layout = kPaletteDialogLayout;
};

struct ColorChoice {
    static constexpr int kClosed = 0;
    static constexpr int kConfirmed = 1;
    static constexpr int kConfirmedWithoutDisplay = 2;
    int result = kClosed;
    skin::Color color = 0;  // with kConfirmed: opaque ARGB
    bool sevenColor = false;
};

class CColorSelectWnd final : public skin::WindowImplBase {
  public:
    static constexpr int kPresetButtons = 20;

    CColorSelectWnd(PaletteFiles files, ColorRequest request);
    ~CColorSelectWnd() override;

    // Builds the dialog, hidden, over the window of `owner` and at its DPI; the owner hears of it
    // (kMsgSecondaryOpened) until it closes.
    bool Open(const skin::CPaintManagerUI& owner);
    // What the user chose; valid once the dialog has closed.
    ColorChoice Choice() const { return choice_; }
    skin::Color CurrentColor() const { return color_; }

    std::string_view GetWindowClassName() const override { return "ColorSelectWnd"; }
    std::string GetSkinFile() override { return request_.layout; }
    void InitWindow() override;
    void Notify(skin::TNotifyUI& msg) override;
    skin::LRESULT HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& handled) override;

  protected:
    skin::LRESULT OnDestroy(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                            bool& handled) override;

  private:
    void LoadPalette();
    // Marks the stored preset and own colour as chosen.
    void MarkStoredChoices();
    void OnClick(skin::CControlUI& sender);
    void OnChannelTyped(skin::CEditUI& edit);
    void OnChannelLeft(skin::CEditUI& edit);
    // Makes `color` current and shows it everywhere but in `source`.
    void SetCurrent(skin::Color color, const skin::CControlUI* source);
    void ChooseSevenColor();
    void SavePalette();
    void Finish(int result);

    PaletteFiles files_;
    ColorRequest request_;
    storage::PaletteColors palette_;
    skin::Color color_ = 0xFFFF0000;
    bool sevenColor_ = false;
    ColorChoice choice_;
    int ownerDpi_ = 96;
    skin::WindowHandle owner_ = 0;
    SecondaryWindowEntry entry_;

    skin::CColorPaletteUI* field_ = nullptr;
    skin::CControlUI* show_ = nullptr;
    skin::CEditUI* channels_[3] = {nullptr, nullptr, nullptr};
};

// Opens the palette dialog over `owner` and waits for the user.
ColorChoice ShowColorSelect(const skin::CPaintManagerUI& owner, const PaletteFiles& files,
                            ColorRequest request = {});

}  // namespace korvan::app
