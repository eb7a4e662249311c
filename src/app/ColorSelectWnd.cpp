#include "app/ColorSelectWnd.h"

#include <charconv>
#include <string>

#include "platform/DebugLog.h"
#include "platform/Folders.h"
#include "skin/ColorPalette.h"
#include "skin/Edit.h"
#include "skin/Labels.h"

namespace korvan::app {

namespace {

constexpr std::string_view kPresetPrefix = "color_option_";
constexpr std::string_view kFavouritePrefix = "collect_color_option_";
constexpr const char* kSevenColorImage = "file='common/base1.png'";
constexpr skin::Color kOpaque = 0xFF000000;
// Red, green and blue edits, in that order, with the bit position of their channel.
constexpr const char* kChannelNames[3] = {"color_edit_r", "color_edit_g", "color_edit_b"};
constexpr int kChannelShift[3] = {16, 8, 0};

// The index after `prefix` in a control name, when the whole rest is a decimal number.
std::optional<int> IndexAfter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return std::nullopt;
    int index = 0;
    const char* end = name.data() + name.size();
    auto [at, ec] = std::from_chars(name.data() + prefix.size(), end, index);
    if (ec != std::errc() || at != end || index < 0) return std::nullopt;
    return index;
}

int ChannelOf(skin::Color color, int channel) {
    return static_cast<int>((color >> kChannelShift[channel]) & 0xFF);
}

// A channel edit's value: digits only, empty as 0, above 255 as 255.
int ChannelValue(const std::string& text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') continue;
        value = std::min(256, value * 10 + (c - '0'));
    }
    return std::min(255, value);
}

}  // namespace

PaletteFiles PaletteFiles::From(const platform::IFolders& folders) {
    return PaletteFiles{
        .user = platform::EnsureFolder(folders.UserData()) / storage::kPaletteFileName,
        .defaults = folders.ProgramData() / "DefaultData" / storage::kPaletteFileName};
}

CColorSelectWnd::CColorSelectWnd(PaletteFiles files, ColorRequest request)
    : files_(std::move(files)), request_(request) {}

CColorSelectWnd::~CColorSelectWnd() = default;

bool CColorSelectWnd::Open(const skin::CPaintManagerUI& owner) {
    ownerDpi_ = owner.GetDPI() > 0 ? owner.GetDPI() : 96;
    owner_ = owner.GetPaintWindow();
    return Create(owner_, "ColorSelectWnd", skin::style::kPopup, skin::style::kToolWindowEx) != 0;
}

void CColorSelectWnd::InitWindow() {
    field_ = dynamic_cast<skin::CColorPaletteUI*>(FindControl("Pallet"));
    show_ = FindControl("color_show_btn");
    for (int i = 0; i < 3; ++i)
        channels_[i] = dynamic_cast<skin::CEditUI*>(FindControl(kChannelNames[i]));
    for (const char* name : {"7color", "7color_collect"}) {
        if (skin::CControlUI* seven = FindControl(name))
            seven->SetVisible(request_.offerSevenColor);
    }
    LoadPalette();

    std::optional<skin::Color> start = request_.color;
    if (!start && palette_.presetSelect >= 0 &&
        palette_.presetSelect < static_cast<int>(palette_.presets.size()))
        start = palette_.presets[static_cast<std::size_t>(palette_.presetSelect)];
    if (!start && field_ != nullptr) start = field_->GetSelectColor();
    SetCurrent(start.value_or(color_), nullptr);

    const skin::Size size = m_pm.GetInitSize();
    m_pm.SetDPI(ownerDpi_);
    ResizeClient(size.cx * ownerDpi_ / 96, size.cy * ownerDpi_ / 96);
    CenterWindow();
    entry_.Enter(owner_, GetHWND());
}

void CColorSelectWnd::LoadPalette() {
    palette_ = storage::ReadPalette(files_.user, files_.defaults);
    auto show = [this](std::string_view prefix, std::vector<std::uint32_t>& colors,
                       bool growFromLayout) {
        for (int i = 0;; ++i) {
            auto* button = dynamic_cast<skin::COptionUI*>(
                FindControl(std::string(prefix) + std::to_string(i)));
            if (button == nullptr) break;
            const auto at = static_cast<std::size_t>(i);
            if (at < colors.size()) {
                button->SetBkColor(colors[at] | kOpaque);
            } else if (growFromLayout) {
                // Nothing stored for it: the layout's colour is its colour until the user keeps
                // one.
                colors.push_back(button->GetBkColor());
            }
        }
    };
    show(kPresetPrefix, palette_.presets, false);
    show(kFavouritePrefix, palette_.favourites, true);
    MarkStoredChoices();
}

void CColorSelectWnd::MarkStoredChoices() {
    // Selecting one of a group unmarks the others, the seven-colour choice among them.
    for (const auto& [prefix, index] : {std::pair{kPresetPrefix, palette_.presetSelect},
                                        std::pair{kFavouritePrefix, palette_.favouriteSelect}}) {
        if (auto* option = dynamic_cast<skin::COptionUI*>(
                FindControl(std::string(prefix) + std::to_string(index))))
            option->Selected(true, false);
    }
}

void CColorSelectWnd::Notify(skin::TNotifyUI& msg) {
    if (msg.pSender != nullptr) {
        if (msg.sType == skin::notify::kClick) {
            OnClick(*msg.pSender);
        } else if (msg.sType == skin::notify::kColorChanged && msg.pSender == field_) {
            SetCurrent(field_->GetSelectColor(), field_);
        } else if (auto* edit = dynamic_cast<skin::CEditUI*>(msg.pSender)) {
            if (msg.sType == skin::notify::kTextChanged) OnChannelTyped(*edit);
            if (msg.sType == skin::notify::kKillFocus || msg.sType == skin::notify::kReturn)
                OnChannelLeft(*edit);
        }
    }
    WindowImplBase::Notify(msg);
}

void CColorSelectWnd::OnClick(skin::CControlUI& sender) {
    const std::string& name = sender.GetName();
    if (name == "okbtn") {
        Finish(show_ != nullptr ? ColorChoice::kConfirmed : ColorChoice::kConfirmedWithoutDisplay);
    } else if (name == "closebtn" || name == "laterbtn") {
        Finish(ColorChoice::kClosed);
    } else if (name == "7color" || name == "7color_collect") {
        ChooseSevenColor();
    } else if (name == "collect_btn") {
        const auto at = static_cast<std::size_t>(palette_.favouriteSelect);
        if (sevenColor_ || palette_.favouriteSelect < 0 || at >= palette_.favourites.size()) return;
        palette_.favourites[at] = color_;
        if (skin::CControlUI* slot =
                FindControl(std::string(kFavouritePrefix) + std::to_string(at)))
            slot->SetBkColor(color_);
        SavePalette();
    } else if (auto preset = IndexAfter(name, kPresetPrefix)) {
        if (*preset >= static_cast<int>(palette_.presets.size())) return;
        palette_.presetSelect = *preset;
        SetCurrent(palette_.presets[static_cast<std::size_t>(*preset)], nullptr);
        SavePalette();
    } else if (auto favourite = IndexAfter(name, kFavouritePrefix)) {
        if (*favourite >= static_cast<int>(palette_.favourites.size())) return;
        palette_.favouriteSelect = *favourite;
        SetCurrent(palette_.favourites[static_cast<std::size_t>(*favourite)], nullptr);
        SavePalette();
    }
}

void CColorSelectWnd::OnChannelTyped(skin::CEditUI& edit) {
    int channel = -1;
    for (int i = 0; i < 3; ++i)
        if (channels_[i] == &edit) channel = i;
    if (channel < 0) return;
    const std::string text = edit.GetText();
    const int value = ChannelValue(text);
    // A number above the channel's range is cut to its top at once; the caret stays at the end.
    if (!text.empty() && std::to_string(value) != text && value == 255) edit.SetText("255");
    skin::Color color = color_ & ~(skin::Color{0xFF} << kChannelShift[channel]);
    color |= static_cast<skin::Color>(value) << kChannelShift[channel];
    SetCurrent(color, &edit);
}

void CColorSelectWnd::OnChannelLeft(skin::CEditUI& edit) {
    for (int i = 0; i < 3; ++i) {
        // Empty or "007" reads as the value it stands for.
        if (channels_[i] == &edit) edit.SetText(std::to_string(ChannelOf(color_, i)));
    }
}

void CColorSelectWnd::SetCurrent(skin::Color color, const skin::CControlUI* source) {
    color_ = color | kOpaque;
    if (sevenColor_) {
        sevenColor_ = false;
        MarkStoredChoices();
    }
    if (field_ != nullptr && source != field_) field_->SetSelectColor(color_);
    for (int i = 0; i < 3; ++i) {
        if (channels_[i] != nullptr && channels_[i] != source)
            channels_[i]->SetText(std::to_string(ChannelOf(color_, i)));
    }
    if (show_ != nullptr) {
        show_->SetBkImage("");
        show_->SetBkColor(color_);
    }
    if (skin::CControlUI* collect = FindControl("collect_btn")) collect->SetEnabled(true);
}

void CColorSelectWnd::ChooseSevenColor() {
    if (!request_.offerSevenColor) return;
    sevenColor_ = true;
    if (show_ != nullptr) show_->SetBkImage(kSevenColorImage);
    // The rainbow is no colour that could be kept.
    if (skin::CControlUI* collect = FindControl("collect_btn")) collect->SetEnabled(false);
}

void CColorSelectWnd::SavePalette() {
    const storage::StoreResult saved = storage::WritePalette(files_.user, palette_);
    if (!saved) platform::DebugOutput("palette: not saved: " + saved.Reason());
}

void CColorSelectWnd::Finish(int result) {
    choice_ = ColorChoice{.result = result,
                          .color = result == ColorChoice::kClosed ? 0 : color_,
                          .sevenColor = result != ColorChoice::kClosed && sevenColor_};
    Close(static_cast<skin::UINT>(result));
}

skin::LRESULT CColorSelectWnd::HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam,
                                                   skin::LPARAM lParam, bool& handled) {
    if (uMsg == kMsgLanguageChanged) {
        m_pm.ReloadTexts();
        m_pm.Relayout();
        handled = true;
        return 0;
    }
    if (uMsg == skin::msg::kKeyDown && wParam == skin::vk::kEscape) {
        Finish(ColorChoice::kClosed);
        handled = true;
        return 0;
    }
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
}

skin::LRESULT CColorSelectWnd::OnDestroy(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                         bool& handled) {
    entry_.Leave();
    return WindowImplBase::OnDestroy(uMsg, wParam, lParam, handled);
}

ColorChoice ShowColorSelect(const skin::CPaintManagerUI& owner, const PaletteFiles& files,
                            ColorRequest request) {
    CColorSelectWnd dialog(files, request);
    if (!dialog.Open(owner)) {
        platform::DebugOutput("app: palette dialog not shown: " + dialog.BuildError());
        return {};
    }
    dialog.ShowModal();
    return dialog.Choice();
}

}  // namespace korvan::app
