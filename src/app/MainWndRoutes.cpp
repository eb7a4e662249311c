// The main window's handlers of routed notifications and of the messages other programs send:
// the bindings of the routing table, synchronised lighting, game events and the device-list
// reply.
#include <string>

#include "app/ColorSelectWnd.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "devices/mouse/MousePageHandlers.h"
#include "platform/DebugLog.h"

namespace korvan::app {
namespace {

// A mode a game event replaces is remembered only when it is one of these.
constexpr int kFirstRememberedMode = 1;
constexpr int kLastRememberedMode = 20;

}  // namespace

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
    routes_.Bind(R::SyncLighting, [this](skin::TNotifyUI&, int) { OnSyncLighting(); });
    routes_.Bind(R::FunctionTab,
                 [this](skin::TNotifyUI& msg, int function) { OnFunctionTab(msg, function); });
    routes_.Bind(R::ProfileCombo, [this](skin::TNotifyUI&, int) {
        if (SelectedDevice()) SetTimer(kProfileTimer, kProfileDelayMs);
    });
    // The secondary windows, the pages and the panels.
    for (const R route :
         {R::SkinWindow, R::SettingsWindow, R::AudioLightStyles, R::KeyAssignment, R::Lighting,
          R::DeviceSettingAction, R::Profiles, R::MacroEditor, R::ShootData, R::Headset,
          R::MouseSettings, R::KeyboardSettings, R::LiveDpi, R::KeyPictureSelection}) {
        routes_.Bind(route, [this, route](skin::TNotifyUI& msg, int index) {
            ForwardToPages(route, msg, index);
        });
    }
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
    if (auto* mouse = dynamic_cast<devices::CTarnisMouseDevice*>(SelectedDevice())) {
        // The mouse page's own controls.
        mouse->SetScreenSize(screen_.width, screen_.height);
        if (!mouse->HasPageServices()) mouse->SetPageServices(MousePageServices());
        if (mouse->HandlePageNotify(msg)) return;
    }
    IPageHandlers& pages = services_.pages ? *services_.pages : unbuiltPages_;
    const bool window = route == MainRoute::SkinWindow || route == MainRoute::SettingsWindow;
    devices::CTarnisUSBDevice* device = SelectedDevice();
    if (!window && !device) return;
    pages.Handle(route, device, msg, index);
}

devices::mouse::MousePageServices CMainWnd::MousePageServices() {
    devices::mouse::MousePageServices page;
    page.chooseColour = [this](std::uint32_t argb) -> std::optional<std::uint32_t> {
        if (!services_.devices.folders) return std::nullopt;
        ColorRequest request;
        request.color = argb;
        const ColorChoice choice =
            ShowColorSelect(m_pm, PaletteFiles::From(*services_.devices.folders), request);
        if (choice.result != ColorChoice::kConfirmed) return std::nullopt;
        return choice.color;
    };
    page.tell = [this](std::string_view text) {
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

void CMainWnd::OnFunctionTab(skin::TNotifyUI& msg, int function) {
    devices::CTarnisUSBDevice* device = SelectedDevice();
    if (!device) return;
    device->ShowFunction(function);
    // The profile panel follows with the same tab.
    ForwardToPages(MainRoute::FunctionTab, msg, function);
}

void CMainWnd::OnSyncLighting() {
    devices::CTarnisUSBDevice* selected = SelectedDevice();
    if (!selected || !devices_) return;
    IDeviceLighting& lighting = Lighting();
    if (!sync_.Start(*selected, devices_->AllDevices(), lighting, screen_)) {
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
    // Until the lighting panels offer it themselves, the footer does: shown with two devices or
    // more, usable when the selected device runs an effect the others share.
    skin::CControlUI* same = FindControl("deng_same_mode");
    if (!same) return;
    same->SetVisible(devices_ && devices_->Selector().VisibleCount() > 1);
    devices::CTarnisUSBDevice* selected = SelectedDevice();
    const bool shared =
        selected && SharedEffectOf(selected->Product(), LightOf(*selected).lightMode).has_value();
    same->SetEnabled(shared);
    same->SetToolTip(shared ? "deng_same_mode_tip" : "deng_same_mode_unavailable_tip");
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
    devices::CTarnisUSBDevice* device = SelectedDevice();
    if (!device || !device->GetManager()) return;
    skin::TNotifyUI msg;
    msg.sType = std::string(skin::notify::kItemSelect);
    msg.pSender = device->GetManager()->FindSubControlByName(device, "device_profile_combo");
    if (msg.pSender) ForwardToPages(MainRoute::ProfileCombo, msg, -1);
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
