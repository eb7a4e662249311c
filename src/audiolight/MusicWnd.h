#pragma once
// MusicWnd: the music style window, a modal pop-up over the main window that edits the four
// audio light styles. A style button chooses the style (and makes it the current one), the
// sliders set its colour levels 0-9, the name fields set the names when they are left (an empty
// name becomes the style's group name). OK closes with the edits; the close button without.
#include <array>
#include <optional>

#include "skin/Window.h"
#include "storage/SharedFiles.h"

namespace korvan::skin {
class CEditUI;
class CSliderUI;
class COptionUI;
class CLabelUI;
}  // namespace korvan::skin

namespace korvan::audiolight {

class MusicWnd final : public skin::WindowImplBase {
  public:
    static constexpr const char* kSkinFile = "XML/music.xml";
    static constexpr int kWidth = 369;
    static constexpr int kHeight = 276;
    // The close results.
    static constexpr skin::UINT kOk = 1;
    static constexpr skin::UINT kCancel = 2;

    explicit MusicWnd(storage::AudioStyles styles);

    std::string_view GetWindowClassName() const override { return "MusicWnd"; }
    std::string GetSkinFile() override { return kSkinFile; }
    void InitWindow() override;
    void Notify(skin::TNotifyUI& msg) override;

    // Builds the window over `parent`, centred on it (not shown yet). False when it cannot be.
    bool CreateOver(skin::WindowHandle parent);
    const storage::AudioStyles& Styles() const { return styles_; }
    std::size_t ChosenStyle() const { return chosen_; }

  private:
    void Choose(std::size_t style);
    void SetLevel(std::size_t channel, int value);
    void CommitName(std::size_t style);
    void ShowColour();

    storage::AudioStyles styles_;
    std::size_t chosen_ = 0;
    std::array<skin::COptionUI*, 4> tabs_{};
    std::array<skin::CEditUI*, 4> names_{};
    std::array<skin::CSliderUI*, 3> sliders_{};
    std::array<skin::CLabelUI*, 3> values_{};
    skin::CControlUI* preview_ = nullptr;
};

// Opens the window modally over `parent` with `styles`; the edited styles when it was closed
// with OK, nothing otherwise.
std::optional<storage::AudioStyles> EditStylesInMusicWnd(skin::WindowHandle parent,
                                                         const storage::AudioStyles& styles);

}  // namespace korvan::audiolight
