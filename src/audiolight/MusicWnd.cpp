#include "audiolight/MusicWnd.h"

#include <algorithm>
#include <string>

#include "audiolight/AudioStyleBook.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/Slider.h"

namespace korvan::audiolight {
namespace {

// A pop-up with a caption: the same window style as the program's other dialogs.
constexpr std::uint32_t kPopupStyle = 0x96C80000;

constexpr std::array<const char*, 3> kSliderNames = {"audio_r_slider", "audio_g_slider",
                                                     "audio_b_slider"};
constexpr std::array<const char*, 3> kValueNames = {"audio_r_value", "audio_g_value",
                                                    "audio_b_value"};

// A style's index in a control name ending in 1-4.
std::optional<std::size_t> IndexAfter(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const char digit = name.back();
    if (digit < '1' || digit > '4') return std::nullopt;
    return static_cast<std::size_t>(digit - '1');
}

std::uint8_t ChannelLevel(int level) {
    return static_cast<std::uint8_t>(std::clamp(level, 0, kMaxStyleLevel) * 255 / kMaxStyleLevel);
}

}  // namespace

MusicWnd::MusicWnd(storage::AudioStyles styles) : styles_(std::move(styles)) {
    chosen_ = styles_.current < kStyleCount ? styles_.current : 0;
}

bool MusicWnd::CreateOver(skin::WindowHandle parent) {
    if (Create(parent, "MusicWnd", kPopupStyle, 0, 0, 0, kWidth, kHeight) == 0) return false;
    CenterWindow();
    return true;
}

void MusicWnd::InitWindow() {
    for (std::size_t i = 0; i < kStyleCount; ++i) {
        const std::string n = std::to_string(i + 1);
        tabs_[i] = dynamic_cast<skin::COptionUI*>(FindControl("audio_select_tab" + n));
        names_[i] = dynamic_cast<skin::CEditUI*>(FindControl("audio_edit_name" + n));
        if (names_[i] != nullptr) names_[i]->SetText(styles_.names[i]);
    }
    for (std::size_t c = 0; c < 3; ++c) {
        sliders_[c] = dynamic_cast<skin::CSliderUI*>(FindControl(kSliderNames[c]));
        values_[c] = dynamic_cast<skin::CLabelUI*>(FindControl(kValueNames[c]));
        if (sliders_[c] != nullptr) sliders_[c]->SetRange(0, kMaxStyleLevel);
    }
    preview_ = FindControl("audio_colour_preview");
    if (tabs_[chosen_] != nullptr) tabs_[chosen_]->Selected(true, false);
    ShowColour();
}

void MusicWnd::Notify(skin::TNotifyUI& msg) {
    const std::string name = msg.pSender != nullptr ? msg.pSender->GetName() : std::string();
    if (msg.sType == skin::notify::kClick && name == "okbtn") {
        // A name being typed when OK is pressed counts as left.
        if (skin::CControlUI* focus = m_pm.GetFocus()) {
            if (auto style = IndexAfter(focus->GetName(), "audio_edit_name")) CommitName(*style);
        }
        Close(kOk);
    } else if (msg.sType == skin::notify::kClick && name == "closebtn") {
        Close(kCancel);
    } else if (msg.sType == skin::notify::kSelectChanged) {
        if (auto style = IndexAfter(name, "audio_select_tab")) Choose(*style);
    } else if (msg.sType == skin::notify::kValueChanged ||
               msg.sType == skin::notify::kMoveValueChanged) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (name == kSliderNames[c] && sliders_[c] != nullptr)
                SetLevel(c, sliders_[c]->GetValue());
        }
    } else if (msg.sType == skin::notify::kKillFocus) {
        if (auto style = IndexAfter(name, "audio_edit_name")) CommitName(*style);
    }
    WindowImplBase::Notify(msg);
}

void MusicWnd::Choose(std::size_t style) {
    chosen_ = style;
    styles_.current = static_cast<std::uint8_t>(style);
    ShowColour();
}

void MusicWnd::SetLevel(std::size_t channel, int value) {
    styles_.levels[chosen_ * 3 + channel] =
        static_cast<std::uint8_t>(std::clamp(value, 0, kMaxStyleLevel));
    ShowColour();
}

void MusicWnd::CommitName(std::size_t style) {
    if (names_[style] == nullptr) return;
    styles_.names[style] = StyleNameOnEdit(style, names_[style]->GetText());
    if (names_[style]->GetText() != styles_.names[style])
        names_[style]->SetText(styles_.names[style]);
}

void MusicWnd::ShowColour() {
    std::array<int, 3> levels{};
    for (std::size_t c = 0; c < 3; ++c) {
        levels[c] = std::min<int>(styles_.levels[chosen_ * 3 + c], kMaxStyleLevel);
        if (sliders_[c] != nullptr) sliders_[c]->SetValue(levels[c]);
        if (values_[c] != nullptr) values_[c]->SetText(std::to_string(levels[c]));
    }
    if (preview_ != nullptr) {
        preview_->SetBkColor(0xFF000000u | std::uint32_t{ChannelLevel(levels[0])} << 16 |
                             std::uint32_t{ChannelLevel(levels[1])} << 8 | ChannelLevel(levels[2]));
    }
}

std::optional<storage::AudioStyles> EditStylesInMusicWnd(skin::WindowHandle parent,
                                                         const storage::AudioStyles& styles) {
    MusicWnd window(styles);
    if (!window.CreateOver(parent)) return std::nullopt;
    if (window.ShowModal() != MusicWnd::kOk) return std::nullopt;
    return window.Styles();
}

}  // namespace korvan::audiolight
