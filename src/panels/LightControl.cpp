#include "panels/LightControl.h"

#include <stdexcept>

#include "skin/ColorPalette.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/PaintManager.h"
#include "skin/Slider.h"

namespace korvan::panels {
namespace {

constexpr std::uint8_t Red(std::uint32_t c) {
    return static_cast<std::uint8_t>(c >> 16);
}
constexpr std::uint8_t Green(std::uint32_t c) {
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t Blue(std::uint32_t c) {
    return static_cast<std::uint8_t>(c);
}

// The audio colour controls SetAudioLightInfo and GetAudioLightInfo cannot do without.
constexpr std::string_view kAudioControls[] = {"light_combo_audiomodeSelect",
                                               "deng_7audiocolor_check", "audio_BkColor_check",
                                               "audio_FgColor_check", "deng_audiocolordp_btn"};

}  // namespace

bool CLightControlUI::IsClass(std::string_view className) const {
    return className == kClassName || CHorizontalLayoutUI::IsClass(className);
}

skin::CControlUI* CLightControlUI::Find(std::string_view name) const {
    skin::CPaintManagerUI* manager = GetManager();
    return manager ? manager->FindSubControlByName(const_cast<CLightControlUI*>(this), name)
                   : nullptr;
}

void CLightControlUI::SetDeviceKind(int kind) {
    kind_ = kind;
}

void CLightControlUI::FillModes(const std::vector<storage::LightMode>& modes, int brightnessMax,
                                int speedMax) {
    if (auto* combo = dynamic_cast<skin::CComboUI*>(Find("light_combo_modeSelect"))) {
        const int selected = combo->GetCurSel();
        combo->RemoveAll();
        for (const storage::LightMode& mode : modes) {
            combo->AddItem(mode.textKey, mode.textKey, kModeItemHeight);
            skin::CControlUI* item = combo->GetItemAt(combo->GetCount() - 1);
            item->SetTextKey(mode.textKey);
            // Hidden, yet still there to be selected by its number.
            item->SetVisible(mode.visible);
        }
        if (selected >= 0 && selected < combo->GetCount())
            combo->SelectItem(selected, false, false);
    }
    if (auto* slider = dynamic_cast<skin::CSliderUI*>(Find("deng_light_slider")))
        slider->SetRange(0, brightnessMax);
    if (auto* slider = dynamic_cast<skin::CSliderUI*>(Find("deng_speed_slider")))
        slider->SetRange(0, speedMax);
}

void CLightControlUI::FillAreaModes(const std::vector<std::string>& textKeys) {
    auto* combo = dynamic_cast<skin::CComboUI*>(Find("light_combo_ZZCCmodeSelect"));
    if (!combo || textKeys.empty()) return;
    const int selected = combo->GetCurSel();
    combo->RemoveAll();
    for (const std::string& key : textKeys) {
        combo->AddItem(key, key);
        combo->GetItemAt(combo->GetCount() - 1)->SetTextKey(key);
    }
    if (selected >= 0 && selected < combo->GetCount()) combo->SelectItem(selected, false, false);
}

void CLightControlUI::ShowLightInfo(const storage::LightRecord& light) {
    if (auto* combo = dynamic_cast<skin::CComboUI*>(Find("light_combo_modeSelect"));
        combo && light.selectItem < combo->GetCount())
        combo->SelectItem(light.selectItem, false, false);
    if (auto* slider = dynamic_cast<skin::CSliderUI*>(Find("deng_light_slider")))
        slider->SetValue(light.light);
    if (auto* slider = dynamic_cast<skin::CSliderUI*>(Find("deng_speed_slider")))
        slider->SetValue(light.speed);
    ShowColour(light.red, light.green, light.blue);
    SetMultiColour(light.multiColor != 0);
    if (auto* combo = dynamic_cast<skin::CComboUI*>(Find("light_combo_ZZCCmodeSelect"));
        combo && light.zzccLedMode < combo->GetCount())
        combo->SelectItem(light.zzccLedMode, false, false);
    SetOption(light.fx ? "deng_FXL_check" : "deng_FXR_check", true);
    SetOption(light.fx ? "deng_FXR_check" : "deng_FXL_check", false);
    ShowLayout(light.selectItem);
}

void CLightControlUI::ShowColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    SetEditText("deng_edit_R", std::to_string(red));
    SetEditText("deng_edit_G", std::to_string(green));
    SetEditText("deng_edit_B", std::to_string(blue));
    const std::uint32_t colour = PackColour(red, green, blue);
    if (auto* palette = dynamic_cast<skin::CColorPaletteUI*>(Find("deng_Color_Pallet")))
        palette->SetSelectColor(colour);
    if (skin::CControlUI* button = Find("deng_colordp_btn")) button->SetBkColor(colour);
}

void CLightControlUI::SetMultiColour(bool on) {
    SetOption("deng_7color_check", on);
}

void CLightControlUI::SetEditText(std::string_view name, std::string text) {
    if (skin::CControlUI* edit = Find(name)) edit->SetText(std::move(text));
}

std::string CLightControlUI::EditText(std::string_view name) const {
    skin::CControlUI* edit = Find(name);
    return edit ? edit->GetText() : std::string();
}

void CLightControlUI::ShowLayout(int mode) {
    shownMode_ = mode;
    const LightLayout l = LayoutFor(kind_, mode);
    Apply("lighteffect_layout", l.effect);
    Apply("deng_7color_check", l.multi);
    Apply("deng_color_layout", l.colour);
    Apply("colorpallet_layout", l.palette);
    Apply("deng_light_layout", l.bright);
    Apply("deng_speed_layout", l.speed);
    Apply("deng_fx_layout", l.fx);
    Apply("light_color_layout", l.colourLayout);
    Show("deng_speed_layout", l.speedShown);
    Show("light_combo_ZZCCmodeSelectLayout", l.areaShown);
    Show("lightcustom_layout", l.customShown);
    Show("light_combo_AudiomodeSelectLayout", l.audioShown);
    Show("voice_sensitivity_layout", l.sensitivityShown);
    Show("music_setting_layout", l.musicShown);
    if (skin::CControlUI* same = Find("deng_same_mode"); same && l.sameShown != Set::Keep)
        same->SetVisible(l.sameShown == Set::On && sameAvailable_);
    if (l.colourTab >= 0)
        if (auto* tabs = dynamic_cast<skin::CTabLayoutUI*>(Find("light_color_tablayout")))
            tabs->SelectItem(l.colourTab, false);
    if (l.labels) {
        if (skin::CControlUI* fxl = Find("deng_FXL_check"))
            fxl->SetTextKey(std::string(l.labels->fxl));
        if (skin::CControlUI* fxr = Find("deng_FXR_check"))
            fxr->SetTextKey(std::string(l.labels->fxr));
    }
}

void CLightControlUI::Apply(std::string_view name, Set enabled) {
    if (enabled == Set::Keep) return;
    skin::CControlUI* control = Find(name);
    if (!control) return;
    // A group the mode does not use is not shown at all, not only greyed.
    control->SetEnabled(enabled == Set::On);
    control->SetVisible(enabled == Set::On);
}

void CLightControlUI::Show(std::string_view name, Set shown) {
    if (shown == Set::Keep) return;
    skin::CControlUI* control = Find(name);
    // Hidden also where its enable rule would show it.
    if (control && (shown == Set::Off || control->IsEnabledFlag()))
        control->SetVisible(shown == Set::On);
}

void CLightControlUI::SetSameModeAvailable(bool available) {
    sameAvailable_ = available;
    ShowLayout(shownMode_);
}

void CLightControlUI::SelectCustomGroup(int group) {
    auto* combo = dynamic_cast<skin::CComboUI*>(Find("light_combo_custommodeSelect"));
    if (combo && group >= 0 && group < combo->GetCount()) combo->SelectItem(group, false, false);
}

void CLightControlUI::SetAudioLightInfo(const storage::AudioLightRecord& audio) {
    for (const std::string_view name : kAudioControls)
        if (!Find(name)) throw std::runtime_error(" SetAudioLightInfo control is NULL");
    audio_ = audio;
    auto* combo = dynamic_cast<skin::CComboUI*>(Find("light_combo_audiomodeSelect"));
    if (combo && audio.audioMode < combo->GetCount())
        combo->SelectItem(audio.audioMode, false, false);
    const bool foreground = audio.colorTypeFlags == 1;
    SetOption("audio_FgColor_check", foreground);
    SetOption("audio_BkColor_check", !foreground);
    skin::CControlUI* multi = Find("deng_7audiocolor_check");
    multi->SetEnabled(foreground);
    SetOption("deng_7audiocolor_check", foreground && audio.sevenColorFlags != 0);
    ShowAudioColour(foreground ? PackColour(audio.fgColorR, audio.fgColorG, audio.fgColorB)
                               : PackColour(audio.bkColorR, audio.bkColorG, audio.bkColorB));
}

void CLightControlUI::ShowAudioColour(std::uint32_t colour) {
    SetEditText("deng_audioedit_R", std::to_string(Red(colour)));
    SetEditText("deng_audioedit_G", std::to_string(Green(colour)));
    SetEditText("deng_audioedit_B", std::to_string(Blue(colour)));
    if (auto* palette = dynamic_cast<skin::CColorPaletteUI*>(Find("deng_audioColor_Pallet")))
        palette->SetSelectColor(colour);
    if (skin::CControlUI* button = Find("deng_audiocolordp_btn")) button->SetBkColor(colour);
}

storage::AudioLightRecord CLightControlUI::GetAudioLightInfo(bool takeColour) {
    for (const std::string_view name : kAudioControls)
        if (!Find(name)) throw std::runtime_error("GetAudioLightInfo control is NULL");
    storage::AudioLightRecord audio = audio_;
    const int mode = AudioModeSelection();
    if (mode >= 0) audio.audioMode = static_cast<std::uint8_t>(mode);
    audio.sevenColorFlags = OptionSelected("deng_7audiocolor_check") ? 1 : 0;
    // The colour edited is the one whose option the user chose last.
    if (OptionSelected("audio_FgColor_check"))
        audio.colorTypeFlags = 1;
    else if (OptionSelected("audio_BkColor_check"))
        audio.colorTypeFlags = 0;
    if (takeColour) {
        const std::uint32_t colour = Find("deng_audiocolordp_btn")->GetBkColor();
        if (audio.colorTypeFlags == 1) {
            audio.fgColorR = Red(colour);
            audio.fgColorG = Green(colour);
            audio.fgColorB = Blue(colour);
        } else {
            audio.bkColorR = Red(colour);
            audio.bkColorG = Green(colour);
            audio.bkColorB = Blue(colour);
        }
    }
    audio_ = audio;
    return audio;
}

std::uint32_t CLightControlUI::GetLightAudioColor(int n) const {
    skin::CControlUI* button = Find("audiocolor_option_" + std::to_string(n));
    return button ? button->GetBkColor() : 0;
}

std::uint32_t CLightControlUI::PaletteColour() const {
    auto* palette = dynamic_cast<skin::CColorPaletteUI*>(Find("deng_Color_Pallet"));
    return palette ? palette->GetSelectColor() : 0xFF000000u;
}

int CLightControlUI::ComboSelection(std::string_view name) const {
    auto* combo = dynamic_cast<skin::CComboUI*>(Find(name));
    return combo ? combo->GetCurSel() : -1;
}

int CLightControlUI::SliderValue(std::string_view name) const {
    auto* slider = dynamic_cast<skin::CSliderUI*>(Find(name));
    return slider ? slider->GetValue() : 0;
}

bool CLightControlUI::OptionSelected(std::string_view name) const {
    auto* option = dynamic_cast<skin::COptionUI*>(Find(name));
    return option && option->IsSelected();
}

void CLightControlUI::SetOption(std::string_view name, bool on) {
    if (auto* option = dynamic_cast<skin::COptionUI*>(Find(name))) option->Selected(on, false);
}

}  // namespace korvan::panels
