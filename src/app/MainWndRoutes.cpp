// The main window's handlers of routed notifications and of the messages other programs send:
// the bindings of the routing table, synchronised lighting, game events and the device-list
// reply.
#include <string>

#include "app/ColorSelectWnd.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "devices/headset/HeadsetDevice.h"
#include "panels/DeviceProfile.h"
#include "panels/LightControl.h"
#include "devices/mouse/MousePageHandlers.h"
#include "platform/DebugLog.h"
#include "storage/SharedFiles.h"
#include "skin/PaintManager.h"

namespace korvan::app {
namespace {

// A mode a game event replaces is remembered only when it is one of these.
constexpr int kFirstRememberedMode = 1;
constexpr int kLastRememberedMode = 20;

constexpr const char* kMacroMenuFile = "XML/Menus/macro_action_menu.xml";

// The macro page's questions: a korvanctl script answers them while it runs (a modal box would
// stop the script), the message box otherwise.
class MessageBoxDialogs final : public IUserDialogs {
  public:
    MessageBoxDialogs(const skin::CPaintManagerUI& owner, AnswerRouter& answers)
        : owner_(owner), answers_(answers) {}
    bool Confirm(std::string_view textKey) override {
        if (answers_.Scripted()) return answers_.Confirm(textKey);
        return ShowMessageBox(owner_, "msg_title_text", std::string(textKey), MsgMode::Confirm) ==
               1;
    }
    void Notice(std::string_view textKey) override {
        if (answers_.Scripted()) return answers_.Tell(textKey);
        ShowMessageBox(owner_, "msg_title_text", std::string(textKey));
    }

  private:
    const skin::CPaintManagerUI& owner_;
    AnswerRouter& answers_;
};

}  // namespace

void CMainWnd::BuildMacroRoutes() {
    dialogs_ = std::make_unique<MessageBoxDialogs>(m_pm, answers_);
    MacroPageRoutes::Context context;
    context.window = this;
    context.grab = services_.inputGrab;
    context.files = services_.fileDialog ? &answers_ : nullptr;
    context.dialogs = dialogs_.get();
    context.now = [] {
        skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop();
        return loop ? loop->Now() : 0;
    };
    // While recording, the device cannot be switched and the profile panel rests.
    context.lockShell = [this](bool locked) {
        for (const char* name : {"device_select_layout", "DeviceProfileItem"})
            if (skin::CControlUI* control = FindControl(name)) control->SetEnabled(!locked);
    };
    macroRoutes_ = std::make_unique<MacroPageRoutes>(std::move(context));
}

void CMainWnd::OnMacroNotify(skin::TNotifyUI& msg) {
    if (!macroRoutes_ || !msg.pSender) return;
    if (msg.sType == skin::notify::kMenu) {
        // The event list's menu, one at a time.
        if (msg.pSender->GetName() != "macro_action" &&
            msg.pSender->GetName() != "macro_action_list")
            return;
        macroMenu_ = std::make_unique<skin::CMenuWnd>();
        if (!macroMenu_->Init(GetHWND(), kMacroMenuFile, msg.ptMouse)) macroMenu_.reset();
        return;
    }
    macroRoutes_->Handle(DeviceOf(msg.pSender), msg);
}

void CMainWnd::BindRoutes() {
    using R = MainRoute;
    routes_.Bind(R::WindowInit, [this](skin::TNotifyUI&, int) { OnWindowInit(); });
    routes_.Bind(R::WindowSize, [this](skin::TNotifyUI& msg, int) {
        // The first size report of the root after initialisation places the window once.
        if (initialised_ && !placedAfterInit_ && !placing_ && msg.pSender &&
            msg.pSender->GetName() == "root") {
            placedAfterInit_ = true;
            PlaceWindow();
        }
    });
    routes_.Bind(R::CloseButton, [this](skin::TNotifyUI&, int) { OnCloseButton(); });
    routes_.Bind(R::MinimiseButton, [this](skin::TNotifyUI&, int) {
        SendMessage(skin::msg::kSysCommand, skin::msg::kScMinimize);
    });
    routes_.Bind(R::MaximiseButton, [this](skin::TNotifyUI&, int) {
        SendMessage(skin::msg::kSysCommand, skin::msg::kScMaximize);
    });
    routes_.Bind(R::RestoreButton, [this](skin::TNotifyUI&, int) {
        SendMessage(skin::msg::kSysCommand, skin::msg::kScRestore);
    });
    routes_.Bind(R::NoDeviceOk, [this](skin::TNotifyUI&, int) { OnNoDeviceOk(); });
    routes_.Bind(R::LightControlSwitch,
                 [this](skin::TNotifyUI&, int) { SetLightControl(!lightControl_, true); });
    routes_.Bind(R::SelectPrevious, [this](skin::TNotifyUI&, int) {
        if (devices_) devices_->Selector().SelectPrevious();
    });
    routes_.Bind(R::SelectNext, [this](skin::TNotifyUI&, int) {
        if (devices_) devices_->Selector().SelectNext();
    });
    routes_.Bind(R::DeviceSelect, [this](skin::TNotifyUI& msg, int) {
        if (devices_ && msg.pSender) devices_->OnTabSelected(*msg.pSender);
    });
    routes_.Bind(R::SyncMark, [this](skin::TNotifyUI& msg, int) {
        if (devices_ && msg.pSender) devices_->OnSyncMarkChanged(*msg.pSender);
    });
    // The button speaks for the device of its page (korvanctl clicks it on pages not shown).
    routes_.Bind(R::SyncLighting,
                 [this](skin::TNotifyUI& msg, int) { OnSyncLighting(DeviceOf(msg.pSender)); });
    routes_.Bind(R::FunctionTab,
                 [this](skin::TNotifyUI& msg, int function) { OnFunctionTab(msg, function); });
    routes_.Bind(R::ProfileCombo, [this](skin::TNotifyUI& msg, int) {
        profileTimerDevice_ = DeviceOf(msg.pSender);
        if (profileTimerDevice_) SetTimer(kProfileTimer, kProfileDelayMs);
    });
    // The headset's audio controls are its own; a refusal is shown over the window, or given
    // to the korvanctl command that worked the control.
    routes_.Bind(R::Headset, [this](skin::TNotifyUI& msg, int index) {
        auto* headset = dynamic_cast<devices::CTarnisHS6533Device*>(DeviceOf(msg.pSender));
        if (!headset) return ForwardToPages(R::Headset, msg, index);
        headset->SetMessageSink([this](std::string_view textKey) { answers_.Tell(textKey); });
        headset->OnPageNotify(msg);
    });
    routes_.Bind(R::SkinWindow, [this](skin::TNotifyUI&, int) { OpenSkinPopup(); });
    routes_.Bind(R::SettingsWindow, [this](skin::TNotifyUI&, int) { OpenSettingsWindow(); });
    // The macro pages are the window's own unless the composition root hands in the pages.
    routes_.Bind(R::MacroEditor, [this](skin::TNotifyUI& msg, int index) {
        if (services_.pages)
            ForwardToPages(MainRoute::MacroEditor, msg, index);
        else
            OnMacroNotify(msg);
    });
    // The pages and the panels.
    for (const R route :
         {R::AudioLightStyles, R::KeyAssignment, R::Lighting, R::DeviceSettingAction, R::Profiles,
          R::ShootData, R::MouseSettings, R::KeyboardSettings, R::LiveDpi,
          R::KeyPictureSelection}) {
        routes_.Bind(route, [this, route](skin::TNotifyUI& msg, int index) {
            ForwardToPages(route, msg, index);
        });
    }
    BindPanelRoutes();
}

void CMainWnd::BindPanelRoutes() {
    panels::IUserPrompts* prompts = &answers_;
    platform::IFileDialog* dialogs = services_.fileDialog ? &answers_ : nullptr;
    std::filesystem::path palette;
    if (services_.devices.folders)
        palette = services_.devices.folders->UserData() / storage::kPaletteFileName;
    profileActions_.emplace(ProfileActionsContext{.prompts = prompts,
                                                  .dialogs = dialogs,
                                                  .screen = [this] { return screen_; },
                                                  .paletteFile = palette});
    shootActions_.emplace(prompts, dialogs);
    routes_.Bind(MainRoute::Profiles, [this](skin::TNotifyUI& msg, int) {
        devices::CTarnisUSBDevice* device = DeviceOf(msg.pSender);
        if (device && msg.pSender) profileActions_->OnClick(*device, msg.pSender->GetName());
    });
    routes_.Bind(MainRoute::ShootData, [this](skin::TNotifyUI& msg, int index) {
        if (devices::CTarnisUSBDevice* device = DeviceOf(msg.pSender))
            shootActions_->Handle(*device, msg, index);
    });
}

void CMainWnd::ForwardToPages(MainRoute route, skin::TNotifyUI& msg, int index) {
    if (audio_) {
        // The music styles and the audio colour levels are the audio link's.
        if (route == MainRoute::AudioLightStyles && msg.pSender &&
            msg.pSender->GetName() == "music_setting_btn") {
            audio_->OpenMusicWnd(GetHWND());
            return;
        }
        if (audio_->OnColourSlider(msg, m_pm)) return;
    }
    // A page's control speaks for the page's device, shown or not (korvanctl drives pages that
    // are not on screen).
    devices::CTarnisUSBDevice* device = DeviceOf(msg.pSender);
    if (auto* mouse = dynamic_cast<devices::CTarnisMouseDevice*>(device)) {
        // The mouse page's own controls.
        mouse->SetScreenSize(screen_.width, screen_.height);
        if (!mouse->HasPageServices()) mouse->SetPageServices(MousePageServices());
        if (mouse->HandlePageNotify(msg)) return;
    }
    IPageHandlers& pages = services_.pages ? *services_.pages : unbuiltPages_;
    if (keyAssignment_.Handle(route, device, msg, index)) return;
    if (!device) return;
    if (lightHandlers_.Handle(route, *device, msg, index)) {
        UpdateSyncButton();  // the mode may have changed whether the effect can be shared
        return;
    }
    pages.Handle(route, device, msg, index);
}

devices::mouse::MousePageServices CMainWnd::MousePageServices() {
    devices::mouse::MousePageServices page;
    page.chooseColour = [this](std::uint32_t argb) -> std::optional<std::uint32_t> {
        // A script never gets a dialog: it names the colour itself.
        if (const ScriptedAnswers* script = answers_.Script()) return script->colour;
        if (!services_.devices.folders) return std::nullopt;
        ColorRequest request;
        request.color = argb;
        const ColorChoice choice =
            ShowColorSelect(m_pm, PaletteFiles::From(*services_.devices.folders), request);
        if (choice.result != ColorChoice::kConfirmed) return std::nullopt;
        return choice.color;
    };
    page.tell = [this](std::string_view text) {
        if (answers_.Script()) return answers_.Tell(text);
        ShowMessageBox(m_pm, "ms_device_name_text", std::string(text));
    };
    return page;
}

IDeviceLighting& CMainWnd::Lighting() {
    return services_.lighting ? *services_.lighting : basicLighting_;
}

devices::CTarnisUSBDevice* CMainWnd::SelectedDevice() const {
    return devices_ ? devices_->SelectedDevice() : nullptr;
}

devices::CTarnisUSBDevice* CMainWnd::DeviceOf(const skin::CControlUI* control) const {
    for (const skin::CControlUI* c = control; c != nullptr; c = c->GetParent()) {
        if (auto* device = dynamic_cast<const devices::CTarnisUSBDevice*>(c))
            return const_cast<devices::CTarnisUSBDevice*>(device);
    }
    return SelectedDevice();
}

void CMainWnd::OnFunctionTab(skin::TNotifyUI& msg, int function) {
    // The tab of a page not on screen switches that page (korvanctl opens the page it works on).
    devices::CTarnisUSBDevice* device = DeviceOf(msg.pSender);
    if (!device) return;
    device->ShowFunction(function);
    if (panels::CDeviceProfileUI* profiles = device->ProfilePanel()) profiles->SelectTab(function);
    // The profile panel follows with the same tab.
    ForwardToPages(MainRoute::FunctionTab, msg, function);
}

void CMainWnd::OnSyncLighting(devices::CTarnisUSBDevice* source) {
    if (!source || !devices_) return;
    IDeviceLighting& lighting = Lighting();
    if (!sync_.Start(*source, devices_->AllDevices(), lighting, screen_)) {
        platform::DebugOutput("app: the selected device's light mode has no shared effect");
        return;
    }
    // The tabs of the synchronised devices show it.
    for (devices::CTarnisUSBDevice* device : devices_->AllDevices())
        if (device->LightSynced())
            if (CDeviceOptionUI* tab = devices_->Selector().TabOf(*device))
                if (tab->IsShown()) tab->SetSyncMarked(true);
}

void CMainWnd::OnSeveralVisible(bool several) {
    UpdateSyncButton();
    if (several || !devices_) return;
    for (devices::CTarnisUSBDevice* device : devices_->AllDevices()) device->SetLightSynced(false);
}

void CMainWnd::UpdateSyncButton() {
    // Each lighting panel offers it with two devices or more, in the modes its table names;
    // usable when its device runs an effect the others share.
    if (!devices_) return;
    const bool several = devices_->Selector().VisibleCount() > 1;
    for (devices::CTarnisUSBDevice* device : devices_->AllDevices()) {
        panels::CLightControlUI* panel = LightPanelOf(*device);
        if (!panel) continue;
        panel->SetSameModeAvailable(several);
        skin::CControlUI* same = panel->Find("deng_same_mode");
        if (!same) continue;
        const bool shared =
            SharedEffectOf(device->Product(), LightOf(*device).lightMode).has_value();
        same->SetEnabled(shared);
        same->SetToolTip(shared ? "deng_same_mode_tip" : "deng_same_mode_unavailable_tip");
    }
}

void CMainWnd::OnGameEvent(std::uint64_t kind, std::int64_t mode) {
    devices::CTarnisUSBDevice* device = SelectedDevice();
    if (!device) return;
    // Another program names the mode: only the device's own modes reach it.
    if (mode < 0 || mode >= device->Facts().lightModes) {
        platform::DebugOutputF("app: game event with light mode %lld ignored",
                               static_cast<long long>(mode));
        return;
    }
    IDeviceLighting& lighting = Lighting();
    device->SetLightSynced(false);
    devices::effects::LightRecord light = LightOf(*device);
    if (kind == 0) {
        const int current = light.lightMode;
        lighting.RememberOldLightMode(
            *device, static_cast<std::uint8_t>(current >= kFirstRememberedMode &&
                                                       current <= kLastRememberedMode
                                                   ? current
                                                   : kFirstRememberedMode));
    }
    light.lightMode = static_cast<std::uint8_t>(mode);
    lighting.Commit(*device, light, screen_);
    UpdateSyncButton();
    platform::DebugOutputF("app: game event: light mode %d for 5 s", light.lightMode);
    SetTimer(kGameTimer, kGameRestoreMs);
}

void CMainWnd::OnGameTimer() {
    KillTimer(kGameTimer);
    devices::CTarnisUSBDevice* device = SelectedDevice();
    if (!device) return;
    IDeviceLighting& lighting = Lighting();
    devices::effects::LightRecord light = LightOf(*device);
    light.lightMode = lighting.OldLightMode(*device);
    lighting.Commit(*device, light, screen_);
    UpdateSyncButton();
    platform::DebugOutputF("app: light mode %d back after the game event", light.lightMode);
}

void CMainWnd::OnProfileTimer() {
    KillTimer(kProfileTimer);
    devices::CTarnisUSBDevice* device =
        profileTimerDevice_ ? std::exchange(profileTimerDevice_, nullptr) : SelectedDevice();
    if (device) profileActions_->SwitchProfile(*device);
}

void CMainWnd::ReplyDeviceList() {
    // No program listening under the name is not an error.
    if (services_.messenger == nullptr) return;
    const platform::BusMessage reply{std::string(kCopyDataMessage), kDeviceListKind, 0,
                                     DeviceListBlock()};
    if (services_.messenger->Send(kWorkToolEndpoint, reply))
        platform::DebugOutput("app: device list sent to WorkTool");
}

}  // namespace korvan::app
