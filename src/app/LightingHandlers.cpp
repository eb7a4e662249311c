#include "app/LightingHandlers.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "app/LightCommit.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "panels/LightControl.h"
#include "platform/DebugLog.h"
#include "skin/ColorPalette.h"
#include "skin/Labels.h"
#include "skin/Slider.h"

namespace korvan::app {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kColourEdits[] = {"deng_edit_R", "deng_edit_G", "deng_edit_B"};
constexpr std::string_view kAudioEdits[] = {"deng_audioedit_R", "deng_audioedit_G",
                                            "deng_audioedit_B"};
// Function types of the page tabs that show the key assignment page: there a key click selects
// the key instead of painting it.
constexpr int kKeyPageTypes[] = {2, 6};

int IndexOf(std::span<const std::string_view> names, std::string_view name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

std::uint8_t Component(std::uint32_t colour, int i) {
    return static_cast<std::uint8_t>(colour >> (16 - 8 * i));
}

std::uint32_t WithComponent(std::uint32_t colour, int i, std::uint8_t value) {
    const int shift = 16 - 8 * i;
    return (colour & ~(0xFFu << shift)) | static_cast<std::uint32_t>(value) << shift | 0xFF000000u;
}

bool IsInside(const skin::CControlUI* control, const skin::CControlUI* page) {
    for (; control; control = control->GetParent())
        if (control == page) return true;
    return false;
}

}  // namespace

std::uint8_t ColourComponent(std::string_view text, bool& rewrite) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool whole = !text.empty() && error == std::errc() && end == text.data() + text.size();
    if (!whole) {
        // Too many digits for a number is as much too large as 300.
        const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        rewrite = true;
        return digits ? 255 : 0;
    }
    rewrite = value > 255;
    return static_cast<std::uint8_t>(std::min(value, 255u));
}

bool LightingHandlers::Handle(MainRoute route, devices::CTarnisUSBDevice& device,
                              skin::TNotifyUI& msg, int index) {
    if (!msg.pSender || route != MainRoute::Lighting) return false;
    Panel* panel = device.LightPanel();
    // Only the page's own controls change its device.
    if (!panel || !IsInside(msg.pSender, &device)) return false;
    const std::string& name = msg.pSender->GetName();
    if (name.starts_with("DPI_color_option_")) return false;  // the mouse's
    auto* kb = dynamic_cast<Keyboard*>(&device);
    namespace n = skin::notify;
    try {
        if (msg.sType == n::kItemSelect) {
            OnItemSelect(device, *panel, name);
            if (kb) OnKeyboardItemSelect(*kb, *panel, name);
        } else if (msg.sType == n::kValueChanged) {
            OnValueChanged(device, *panel, name);
        } else if (msg.sType == n::kSelectChanged) {
            OnSelectChanged(device, *panel, msg);
        } else if (msg.sType == n::kClick) {
            OnClick(device, *panel, msg, index);
            if (kb) OnKeyboardClick(*kb, *panel, name, index);
        } else if (msg.sType == n::kKillFocus) {
            if (IndexOf(kColourEdits, name) >= 0) OnColourEdit(device, *panel, name);
            if (kb && IndexOf(kAudioEdits, name) >= 0) OnAudioEdit(*kb, *panel, name);
        } else if (msg.sType == n::kColorChanged) {
            if (name == "deng_Color_Pallet")
                TakeColour(device, *panel, panel->PaletteColour(), true);
            if (kb && name == "deng_audioColor_Pallet")
                if (auto* palette = dynamic_cast<skin::CColorPaletteUI*>(msg.pSender))
                    TakeAudioColour(*kb, *panel, palette->GetSelectColor());
        } else {
            return false;
        }
    } catch (const std::runtime_error& error) {
        // A page without the audio colours: nothing of them is changed.
        platform::DebugOutput(std::string("lighting: ") + error.what());
    }
    return true;
}

void LightingHandlers::Commit(Device& device, const storage::LightRecord& light) {
    const int result = CommitLight(device, light, screen_ ? screen_() : ScreenSize{});
    const std::string_view refused = LightKindOf(device).refusedText;
    // Unplugged, the profile keeps the change for the next write.
    if (result != devicelink::kResultSuccess && device.CommandChannel().IsOpen() &&
        !refused.empty() && tell_)
        tell_(refused);
}

void LightingHandlers::OnItemSelect(Device& device, Panel& panel, std::string_view name) {
    if (name != "light_combo_modeSelect") return;
    const int mode = panel.ModeSelection();
    if (mode < 0) return;
    storage::LightRecord light = CurrentLight(device);
    device.SetLightSynced(false);
    panel.ShowLayout(mode);
    light.selectItem = static_cast<std::uint8_t>(mode);
    const LightKindRow& kind = LightKindOf(device);
    if (kind.firstVoiceMode >= 0) {
        const bool voice = mode >= kind.firstVoiceMode && mode <= kind.lastVoiceMode;
        light.voiceLedModeSwitch = voice ? 1 : 0;
        if (voice) light.voiceLedMode = static_cast<std::uint8_t>(mode - kind.firstVoiceMode);
    }
    Commit(device, light);
}

void LightingHandlers::OnKeyboardItemSelect(Keyboard& kb, Panel& panel, std::string_view name) {
    storage::LightRecord light = kb.GetLightInfo();
    if (name == "light_combo_ZZCCmodeSelect") {
        const int area = panel.AreaSelection();
        if (area < 0) return;
        light.zzccLedMode = static_cast<std::uint8_t>(area);
        Commit(kb, light);
    } else if (name == "light_combo_custommodeSelect") {
        const int group = panel.CustomGroupSelection();
        if (group < 0) return;
        kb.SetCustomGroup(group);
        light = kb.GetLightInfo();
        light.customGroup = static_cast<std::uint8_t>(group);
        kb.SetLightInfo(light);
        kb.SaveProfile();
        kb.WriteSettings(0, 0);
        kb.LoadCustomGroup();
    } else if (name == "light_combo_audiomodeSelect") {
        StoreAudio(kb, panel.GetAudioLightInfo(true));
    }
}

void LightingHandlers::OnValueChanged(Device& device, Panel& panel, std::string_view name) {
    storage::LightRecord light = CurrentLight(device);
    if (name == "deng_light_slider") {
        light.light = static_cast<std::uint8_t>(panel.Brightness());
    } else if (name == "deng_speed_slider") {
        light.speed = static_cast<std::uint8_t>(panel.Speed());
    } else if (name == "voice_sensitivity" && dynamic_cast<Keyboard*>(&device)) {
        auto* slider = dynamic_cast<skin::CSliderUI*>(panel.Find(name));
        if (!slider) return;
        light.voiceSensitivity = static_cast<std::uint8_t>(std::clamp(slider->GetValue(), 0, 255));
        if (skin::CControlUI* label = panel.Find("voice_sensitivity_value"))
            label->SetText(std::to_string(light.voiceSensitivity));
    } else {
        return;
    }
    device.SetLightSynced(false);
    Commit(device, light);
}

void LightingHandlers::OnSelectChanged(Device& device, Panel& panel, skin::TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    auto* option = dynamic_cast<skin::COptionUI*>(msg.pSender);
    if (!option) return;
    storage::LightRecord light = CurrentLight(device);
    if (name == "deng_7color_check") {
        light.multiColor = option->IsSelected() ? 1 : 0;
    } else if (name == "deng_FXL_check" || name == "deng_FXR_check") {
        // The option that lost the choice reports too: only the chosen one counts.
        if (!option->IsSelected()) return;
        light.fx = name == "deng_FXL_check" ? 1 : 0;
    } else if (name == "deng_7audiocolor_check" || name == "audio_BkColor_check" ||
               name == "audio_FgColor_check") {
        auto* kb = dynamic_cast<Keyboard*>(&device);
        if (!kb) return;
        const storage::AudioLightRecord audio = panel.GetAudioLightInfo(false);
        // The chosen colour's own values and its multicolour rule are shown again.
        panel.SetAudioLightInfo(audio);
        StoreAudio(*kb, audio);
        return;
    } else {
        return;
    }
    device.SetLightSynced(false);
    Commit(device, light);
}

void LightingHandlers::OnClick(Device& device, Panel& panel, skin::TNotifyUI& msg, int) {
    const std::string& name = msg.pSender->GetName();
    if (name.starts_with("color_option_")) {
        TakeColour(device, panel, msg.pSender->GetBkColor(), false);
    } else if (name == "deng_colordp_btn" && dialog_) {
        const std::optional<PickedColour> picked = dialog_(panel.PaletteColour());
        if (!picked) return;
        if (!picked->multiColour) return TakeColour(device, panel, picked->colour, true);
        storage::LightRecord light = CurrentLight(device);
        light.multiColor = 1;
        panel.SetMultiColour(true);
        device.SetLightSynced(false);
        Commit(device, light);
    }
}

void LightingHandlers::OnKeyboardClick(Keyboard& kb, Panel& panel, std::string_view name,
                                       int index) {
    if (name.starts_with("audiocolor_option_")) {
        TakeAudioColour(kb, panel, panel.GetLightAudioColor(index));
    } else if (name == "custom_bright_color_btn" || name == "custom_off_color_btn") {
        const storage::LightRecord light = kb.GetLightInfo();
        if (name == "custom_off_color_btn")
            kb.PaintCustomGroup(0, 0, 0);
        else
            kb.PaintCustomGroup(light.red, light.green, light.blue);
    } else if (name.starts_with("light_") && index >= 0) {
        const int type = kb.GetFunctionType();
        if (std::find(std::begin(kKeyPageTypes), std::end(kKeyPageTypes), type) ==
            std::end(kKeyPageTypes))
            kb.PaintCustomKey(index);
    }
}

void LightingHandlers::OnColourEdit(Device& device, Panel& panel, std::string_view name) {
    bool rewrite = false;
    const std::uint8_t value = ColourComponent(panel.EditText(name), rewrite);
    if (rewrite) panel.SetEditText(name, std::to_string(value));
    const storage::LightRecord light = CurrentLight(device);
    const std::uint32_t before = panels::PackColour(light.red, light.green, light.blue);
    TakeColour(device, panel, WithComponent(before, IndexOf(kColourEdits, name), value), true);
}

void LightingHandlers::TakeColour(Device& device, Panel& panel, std::uint32_t colour, bool unsync) {
    storage::LightRecord light = CurrentLight(device);
    light.red = Component(colour, 0);
    light.green = Component(colour, 1);
    light.blue = Component(colour, 2);
    light.multiColor = 0;
    if (unsync) device.SetLightSynced(false);
    panel.SetMultiColour(false);
    panel.ShowColour(light.red, light.green, light.blue);
    Commit(device, light);
}

void LightingHandlers::OnAudioEdit(Keyboard& kb, Panel& panel, std::string_view name) {
    bool rewrite = false;
    const std::uint8_t value = ColourComponent(panel.EditText(name), rewrite);
    if (rewrite) panel.SetEditText(name, std::to_string(value));
    const storage::AudioLightRecord audio = panel.GetAudioLightInfo(false);
    const bool foreground = audio.colorTypeFlags == 1;
    const std::uint32_t before =
        foreground ? panels::PackColour(audio.fgColorR, audio.fgColorG, audio.fgColorB)
                   : panels::PackColour(audio.bkColorR, audio.bkColorG, audio.bkColorB);
    TakeAudioColour(kb, panel, WithComponent(before, IndexOf(kAudioEdits, name), value));
}

void LightingHandlers::TakeAudioColour(Keyboard& kb, Panel& panel, std::uint32_t colour) {
    storage::AudioLightRecord audio = panel.GetAudioLightInfo(false);
    const bool foreground = audio.colorTypeFlags == 1;
    std::uint8_t* const target[] = {foreground ? &audio.fgColorR : &audio.bkColorR,
                                    foreground ? &audio.fgColorG : &audio.bkColorG,
                                    foreground ? &audio.fgColorB : &audio.bkColorB};
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        changed = changed || *target[i] != Component(colour, i);
        *target[i] = Component(colour, i);
    }
    if (changed) audio.sevenColorFlags = 0;
    panel.SetAudioLightInfo(audio);
    StoreAudio(kb, audio);
}

void LightingHandlers::StoreAudio(Keyboard& kb, const storage::AudioLightRecord& audio) {
    kb.SetAudioLightInfo(audio);
    kb.SaveProfile();
    kb.ApplyProfile();
}

}  // namespace korvan::app
