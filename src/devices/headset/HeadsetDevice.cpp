#include "devices/headset/HeadsetDevice.h"

#include <charconv>

#include "devices/headset/AudioChipLibrary.h"
#include "platform/DebugLog.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/PaintManager.h"
#include "skin/Slider.h"

namespace korvan::devices {

namespace {

using headset::Word;

constexpr std::string_view kDuplicateNameText = "message_text_5";
constexpr int kVoiceEffects = 4;
// The page's function tabs: "deng_Op_tab" and "6533_voice_Op_tab".
constexpr int kLightingTab = 1;
constexpr int kEqualiserTab = 6;
// Sent every 50 ms from the window's thread: a report that cannot go at once is dropped.
constexpr std::chrono::milliseconds kLedReportTimeout{20};

// The number after `prefix` in a control's name, or none.
std::optional<int> NumberAfter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::string Numbered(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

}  // namespace

CTarnisHS6533Device::CTarnisHS6533Device(DeviceContext context)
    : CTarnisMousePadDevice(catalog::Product::Headset, std::move(context),
                            std::make_unique<storage::CHs6533Profiledata>()),
      controls_(audio_, Profile()) {}

CTarnisHS6533Device::~CTarnisHS6533Device() {
    // The light thread and the listener call into this object.
    Shutdown();
}

storage::CHs6533Profiledata& CTarnisHS6533Device::Profile() {
    return static_cast<storage::CHs6533Profiledata&>(ProfileData());
}

template <typename T>
T* CTarnisHS6533Device::Control(std::string_view name) const {
    skin::CPaintManagerUI* manager = GetManager();
    if (!manager) return nullptr;
    return dynamic_cast<T*>(
        manager->FindSubControlByName(const_cast<CTarnisHS6533Device*>(this), name));
}

void CTarnisHS6533Device::BindKeyButtons() {
    CTarnisMousePadDevice::BindKeyButtons();
    StartAudio();
}

void CTarnisHS6533Device::StartAudio() {
    if (audioStarted_) return;
    audioStarted_ = true;
    std::unique_ptr<IAudioChip> chip;
    if (chipSource_) {
        chip = chipSource_();
    } else if (Context().folders) {
        auto loaded =
            AudioChipLibrary::Load(AudioChipLibraryPath(Context().folders->ProgramData()));
        if (!loaded.library) platform::DebugOutput("headset: " + loaded.refusal);
        chip = std::move(loaded.library);
    }
    audio_ = HeadsetAudio(std::move(chip));
    audioMessages_ = audio_.Start();
    for (const std::string_view message : audioMessages_) Tell(message);
    if (!audio_.Ready()) return;
    audio_.ApplyStartupDefaults();
    controls_.ReadAudioState();
}

void CTarnisHS6533Device::Tell(std::string_view textKey) {
    platform::DebugOutput(std::string(textKey));
    if (messages_) messages_(textKey);
}

void CTarnisHS6533Device::ListenOnCommandCollection() {
    // The headset has no separate event collection: its events come on the command one, which
    // no listener row of the interface table covers.
    devicelink::HidDevice& endpoint = CommandChannel().wired();
    if (!CommandChannel().IsOpen() || !endpoint.IsOpen() || endpoint.path().empty()) return;
    // Opened afresh: after a replug the old handle is dead.
    DetachListener(Route::Cable);
    AttachListener(Route::Cable, endpoint.path());
}

void CTarnisHS6533Device::LoadFromDevice() {
    ListenOnCommandCollection();
    LoadProfile();
    controls_.ReadAudioState();
    RefreshLightPanel();
    pageLoaded_ = true;
    StartLightThread();
}

int CTarnisHS6533Device::LoadProfile() {
    const int loaded = CTarnisMousePadDevice::LoadProfile();
    controls_.LoadFromProfile();
    return loaded;
}

void CTarnisHS6533Device::RefreshLightPanel() {
    CTarnisMousePadDevice::RefreshLightPanel();
    ShowAudio();
}

void CTarnisHS6533Device::ShowAvailability() {
    // Controls the audio library cannot serve are not shown; a line says why.
    const bool ready = audio_.Ready();
    if (auto* panel = Control<skin::CControlUI>("Voice6533ControlItem")) panel->SetVisible(ready);
    if (auto* panel = Control<skin::CControlUI>("MagicControlItem"))
        panel->SetVisible(ready && audio_.VoiceChangerSupported());
    if (auto* row = Control<skin::CControlUI>("mic_layout")) row->SetVisible(audio_.HasInput());
    if (auto* row = Control<skin::CControlUI>("monitor_layout"))
        row->SetVisible(ready && controls_.MonitorAvailable());
    if (auto* note = Control<skin::CControlUI>("audio_missing_label")) note->SetVisible(!ready);
    // Without the equaliser the lighting is all the tabs could show.
    for (const char* name : {"deng_Op_tab", "6533_voice_Op_tab"})
        if (auto* tab = Control<skin::CControlUI>(name)) tab->SetVisible(ready);
    if (!ready && GetFunctionType() == kEqualiserTab) {
        ShowFunction(kLightingTab);
        if (auto* tab = Control<skin::COptionUI>("deng_Op_tab")) tab->Selected(true, false);
    }
}

void CTarnisHS6533Device::ShowAudio() {
    ShowAvailability();
    ShowVoiceChanger();
    const auto& words = controls_.Words();
    if (auto* option = Control<skin::COptionUI>("6533_MicIn_option"))
        option->Selected(words[Word::MicInSelect] != 0, false);
    if (auto* slider = Control<skin::CSliderUI>("6533_MicIn_slider"))
        slider->SetValue(words[Word::MicInValue]);
    if (auto* option = Control<skin::COptionUI>("6533_MicMoniter_option"))
        option->Selected(words[Word::MicMoniterSelect] != 0, false);
    if (auto* slider = Control<skin::CSliderUI>("6533_MicMoniter_slider"))
        slider->SetValue(words[Word::MicMoniterValue]);
    if (auto* combo = Control<skin::CComboUI>("custom_eq_name_combo")) {
        combo->RemoveAll();
        for (const std::string& name : controls_.UserEqualiserNames()) combo->AddItem(name);
    }
    ShowEqualiser();
}

void CTarnisHS6533Device::ShowVoiceChanger() {
    const auto& words = controls_.Words();
    const bool on = words[Word::MagicEnable] != 0;
    if (auto* option = Control<skin::COptionUI>("magic_enable_option")) option->Selected(on, false);
    if (auto* layout = Control<skin::CControlUI>("magic_option_layout")) layout->SetEnabled(on);
    for (int n = 1; n <= kVoiceEffects; ++n)
        if (auto* option = Control<skin::COptionUI>(Numbered("magic_option_", n)))
            option->Selected(n == words[Word::MagicType], false);
}

void CTarnisHS6533Device::ShowEqualiser() {
    const int type = controls_.WordOf(Word::EqType);
    for (int n = 1; n <= headset::kCustomEq; ++n)
        if (auto* option = Control<skin::COptionUI>(Numbered("6533_eq_option_", n)))
            option->Selected(n == type, false);
    if (auto* layout = Control<skin::CControlUI>("custom_eq_option_layout"))
        layout->SetEnabled(type == headset::kCustomEq);
    const auto selection = controls_.Selection();
    if (auto* combo = Control<skin::CComboUI>("custom_eq_name_combo"))
        combo->SelectItem(selection ? static_cast<int>(*selection) : -1, false, false);
    // Deleting needs a selected equaliser.
    if (auto* remove = Control<skin::CControlUI>("hs_EQ_btn_delete"))
        remove->SetEnabled(selection.has_value());
    const auto& bands = controls_.BandValues();
    for (int i = 0; i < headset::kBandCount; ++i)
        if (auto* slider = Control<skin::CSliderUI>(Numbered("6533_eq_hz_slider_", i)))
            slider->SetValue(bands[static_cast<std::size_t>(i)]);
}

void CTarnisHS6533Device::OnPageNotify(skin::TNotifyUI& msg) {
    if (!msg.pSender) return;
    const std::string& name = msg.pSender->GetName();
    const auto* option = dynamic_cast<skin::COptionUI*>(msg.pSender);
    const auto* slider = dynamic_cast<skin::CSliderUI*>(msg.pSender);
    if (msg.sType == skin::notify::kValueChanged && slider) {
        if (name == "6533_MicIn_slider") {
            controls_.SetMicLevel(slider->GetValue());
        } else if (name == "6533_MicMoniter_slider") {
            controls_.SetMonitorLevel(slider->GetValue());
        } else if (const auto band = NumberAfter(name, "6533_eq_hz_slider_")) {
            const bool wasCustom = controls_.WordOf(Word::EqType) == headset::kCustomEq;
            controls_.MoveBand(*band, slider->GetValue());
            if (!wasCustom) ShowEqualiser();
        }
        return;
    }
    if (msg.sType == skin::notify::kSelectChanged && option) {
        if (name == "6533_MicIn_option") {
            controls_.ToggleMic();
        } else if (name == "6533_MicMoniter_option") {
            controls_.ToggleMonitor();
        } else if (name == "magic_enable_option") {
            controls_.SetVoiceChanger(option->IsSelected());
        } else if (const auto effect = NumberAfter(name, "magic_option_")) {
            if (option->IsSelected()) controls_.SetVoiceEffect(*effect);
        } else if (const auto type = NumberAfter(name, "6533_eq_option_")) {
            if (option->IsSelected()) controls_.ChooseEqualiser(*type);
            ShowEqualiser();
            return;
        }
        // The options show what the headset took: a refused write puts them back.
        const auto& words = controls_.Words();
        if (name == "6533_MicIn_option")
            Control<skin::COptionUI>(name)->Selected(words[Word::MicInSelect] != 0, false);
        if (name == "6533_MicMoniter_option")
            Control<skin::COptionUI>(name)->Selected(words[Word::MicMoniterSelect] != 0, false);
        if (name.starts_with("magic_")) ShowVoiceChanger();
        return;
    }
    if (msg.sType == skin::notify::kItemSelect && name == "custom_eq_name_combo") {
        const int selected = static_cast<skin::CComboUI*>(msg.pSender)->GetCurSel();
        if (selected >= 0) controls_.ApplyUserEqualiser(static_cast<std::size_t>(selected));
        ShowEqualiser();
        return;
    }
    if (msg.sType == skin::notify::kClick && name == "hs_EQ_btn_save") {
        auto* edit = Control<skin::CControlUI>("custom_eq_name_edit");
        const std::string newName = edit ? edit->GetText() : std::string();
        const headset::SaveResult result = controls_.SaveUserEqualiser(newName);
        if (result == headset::SaveResult::DuplicateName) Tell(kDuplicateNameText);
        if (result == headset::SaveResult::Saved) ShowAudio();
        return;
    }
    if (msg.sType == skin::notify::kClick && name == "hs_EQ_btn_delete") {
        controls_.DeleteUserEqualiser();
        ShowAudio();
    }
}

void CTarnisHS6533Device::RenderLights() {
    if (!SoftwareLightControl()) return;
    // Off screen the reports go on, the picture waits.
    if (PageOnScreen() && IsVisible()) CTarnisMousePadDevice::RenderLights();
    std::vector<effects::LedColour> leds;
    {
        std::lock_guard guard(LedLock());
        leds = LedColours();
    }
    devicelink::HidDevice& endpoint = CommandChannel().wired();
    if (!CommandChannel().IsOpen() || !endpoint.IsOpen()) {
        lastReports_.reset();  // a headset that comes back shows nothing until it is sent again
        return;
    }
    const auto reports = headset::BuildLedReports(leds);
    // The drivers keep what they were sent: a frame that did not change is not sent again.
    if (lastReports_ == reports) return;
    std::lock_guard guard(CommandChannel().exchangeLock());
    bool allSent = true;
    for (const headset::HeadsetLedReport& report : reports) {
        std::size_t written = 0;
        const bool sent =
            endpoint.Write(report.data(), report.size(), written, kLedReportTimeout) == 1;
        ++(sent ? reportsSent_ : reportsFailed_);
        allSent = allSent && sent;
    }
    if (allSent)
        lastReports_ = reports;
    else
        lastReports_.reset();
}

}  // namespace korvan::devices
