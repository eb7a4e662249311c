#include "app/MainWnd.h"

#include <algorithm>
#include <array>
#include <utility>

#include "devices/DeviceBase.h"
#include "panels/DeviceHook.h"
#include "panels/PanelNames.h"
#include "app/ColorSelectWnd.h"
#include "app/MsgWnd.h"
#include "platform/DebugLog.h"
#include "platform/Folders.h"
#include "skin/Containers.h"
#include "skin/DialogBuilder.h"
#include "skin/ResourceManager.h"

namespace korvan::app {

namespace {

using skin::LPARAM;
using skin::LRESULT;
using skin::UINT;
using skin::WPARAM;

}  // namespace

CMainWnd::CMainWnd(AppMessageIds ids, MainWndServices services)
    : ids_(ids),
      services_(std::move(services)),
      keyAssignment_(answers_, [this](bool on) {
          SendMessage(KeyAssignmentHandlers::kMsgKeyCapture, on ? 1 : 0);
      }) {
    if (!services_.languageList.empty())
        language_.emplace(services_.languageList, services_.settingsFile, &m_pm);
    if (services_.devices.backend) {
        devices_ = std::make_unique<DeviceHost>(
            m_pm, *this, services_.devices,
            SelectorHooks{.onSeveralVisible = [this](bool several) { OnSeveralVisible(several); },
                          .beforeLosingSelection = [this] { ClosePopups(); },
                          .onVisibleCount = [this](int visible) { OnVisibleCount(visible); }});
        devices_->SetLoadedHook([this](devices::CTarnisUSBDevice&) { UpdateSyncButton(); });
    }
    const std::shared_ptr<const platform::IFolders>& folders = services_.devices.folders;
    shell_ = std::make_unique<ShellWindows>(
        *this, ShellWindowsServices{
                   .userData = folders ? platform::EnsureFolder(folders->UserData())
                                       : std::filesystem::path(),
                   .fileDialog = services_.fileDialog,
                   .updaterMessage = ids_.updater,
                   .languageIndex = [this] { return language_ ? language_->Current() : -1; },
                   .languages =
                       [this] {
                           return language_ ? language_->Languages()
                                            : std::vector<storage::LanguageEntry>{};
                       },
                   .readDeviceVersions = [this](UpdateTable& table) { ReadDeviceVersions(table); },
                   .today = {},
                   .audioCapture =
                       [this] {
                           if (!audio_) return AudioCaptureStatus::None;
                           return audio_->Link().RecorderCannotStart()
                                      ? AudioCaptureStatus::CannotStart
                                      : AudioCaptureStatus::Ready;
                       }});
    if (devices_) devices_->SetCloseSettingsWindow([this] { shell_->CloseSettingsWindow(); });
    lightHandlers_.SetColourDialog(
        services_.colourDialog ? services_.colourDialog
                               : [this](std::uint32_t current) { return PickColour(current); });
    lightHandlers_.SetScreen([this] { return screen_; });
    lightHandlers_.SetTell([this](std::string_view textKey) {
        ShowMessageBox(m_pm, "msg_title_text", std::string(textKey));
    });
    BuildMacroRoutes();
    BindRoutes();
}

CMainWnd::~CMainWnd() = default;

std::optional<PickedColour> CMainWnd::PickColour(std::uint32_t current) {
    if (!services_.devices.folders) return std::nullopt;
    const ColorChoice choice = ShowColorSelect(m_pm, PaletteFiles::From(*services_.devices.folders),
                                               {.color = current, .offerSevenColor = true});
    if (choice.result == ColorChoice::kClosed) return std::nullopt;
    return PickedColour{choice.color, choice.sevenColor};
}

std::unique_ptr<skin::CControlUI> CMainWnd::CreateControl(std::string_view className) {
    if (devices_) {
        if (auto device = devices_->CreateControl(className)) return device;
    }
    if (const auto layout = panels::SubLayoutFile(className)) {
        skin::CDialogBuilder builder;
        auto sub = builder.Create(*layout, this, &m_pm);
        if (!sub) platform::DebugOutput("app: " + builder.GetLastError());
        return sub;
    }
    return nullptr;  // the factory knows the rest
}

void CMainWnd::InitWindow() {
    platform::DebugOutput("InitWindow");
    skin::CResourceManager::GetInstance().LoadLanguage(kDefaultLanguageFile);
    m_pm.ReloadTexts();
    closeBtn_ = FindControl("closebtn");
    maxBtn_ = FindControl("maxbtn");
    restoreBtn_ = FindControl("restorebtn");
    minBtn_ = FindControl("minbtn");
    skinBtn_ = FindControl("skinbtn");
    gameModeBtn_ = FindControl("gamemodebtn");
    cloudBtn_ = FindControl("cloudbtn");
    smartEyesBtn_ = FindControl("smarteyesbtn");
    setBtn_ = FindControl("setbtn");
    shell_->Observers().Add(this);
    SetIcon(kIconResource);
    tray_.CreateTrayIcon(GetHWND(), kIconResource, kTitle);
}

void CMainWnd::Notify(skin::TNotifyUI& msg) {
    if (msg.sType != skin::notify::kTimer) {
        const std::string sender = msg.pSender != nullptr ? msg.pSender->GetName() : std::string();
        platform::DebugOutput("notify: " + msg.sType + " " + sender);
    }
    if (routes_.Route(msg) == MainRoutes::Result::Swallowed) return;
    WindowImplBase::Notify(msg);
}

void CMainWnd::OnWindowInit() {
    // The application takes control of device lighting.
    Broadcast(kLightControlChangedMessage, 1, 1);
    if (language_) SwitchLanguage(language_->ReadStoredLanguage(DesktopLocale()));
    shell_->ApplyStoredSkin();
    if (devices_) devices_->Start(GetHWND(), kMsgFirstCapturePass);
    audio_ = AudioLightHost::Start(services_.audioLink, devices_.get());
    UpdateNoDeviceNotice();
    const skin::Rect monitor = skin::MonitorRectOf(this);
    screen_ = {monitor.Width(), monitor.Height()};
    // Placed before it is first shown, so it never appears at its creation size in a corner.
    PlaceWindow();
    ShowWindow(!(services_.startHidden && TrayAvailable()));
    // Started hidden in the tray, the window never changed state: tell the previews.
    if (devices_) devices_->SetWindowOnScreen(IsVisible());
    sync_.StartThread();
    SetTimer(kPlaceTimer, 100);
    initialised_ = true;
}

void CMainWnd::OnCloseButton() {
    if (!TrayAvailable()) {
        ClosePopups();
        Close(0);
        return;
    }
    HideToTray();
}

void CMainWnd::OnNoDeviceOk() {
    // Without a tray a hidden window could not be found again: dismiss just the notice.
    if (TrayAvailable()) {
        HideToTray();
        hiddenUntilDevice_ = true;
    } else if (skin::CControlUI* notice = FindControl("No_device_Link")) {
        notice->SetVisible(false);
    }
}

void CMainWnd::OnVisibleCount(int visible) {
    // The window hidden by the notice's button comes back with the first device.
    if (visible == 0 || !hiddenUntilDevice_) return;
    hiddenUntilDevice_ = false;
    if (!IsVisible()) BringForward();
}

void CMainWnd::HideToTray() {
    ClosePopups();
    ShowWindow(false);
    SetInputDevicesHidden(true);
}

void CMainWnd::SetInputDevicesHidden(bool hidden) {
    // The keyboard and the mouse pages rest their work while nobody sees them.
    if (!devices_) return;
    for (devices::CTarnisUSBDevice* device : devices_->AllDevices())
        if (device->Product() == catalog::Product::Keyboard ||
            device->Product() == catalog::Product::Mouse)
            device->SetWindowHidden(hidden);
}

LRESULT CMainWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    if (devices_ && devices_->HandleMessage(uMsg, wParam, lParam)) {
        // Interfaces found and lost, devices behind the receiver on- and offline.
    } else if (uMsg == kMsgApplyLanguage) {
        SwitchLanguage(static_cast<int>(wParam));
    } else if (secondaries_.HandleMessage(uMsg, wParam)) {
        // A dialog opened or closed over the window.
    } else if (shell_->HandleMessage(uMsg, wParam, lParam)) {
        // Settings window requests and the updater's messages.
    } else if (uMsg == skin::msg::kTrayIcon) {
        OnTrayMouse(static_cast<UINT>(lParam));
    } else if (uMsg == skin::msg::kMenuClick) {
        if (const skin::MenuCmd* cmd = skin::MenuCmdFrom(wParam)) OnMenuCommand(*cmd);
    } else if (uMsg == skin::msg::kTimer) {
        OnTimer(static_cast<UINT>(wParam));
    } else if (uMsg == skin::msg::kShowWindow || uMsg == skin::msg::kSize) {
        // Off screen nothing is painted: the device previews pause until the window is back.
        if (devices_)
            devices_->SetWindowOnScreen(IsVisible() &&
                                        GetShowState() != skin::ShowState::Minimized);
        handled = false;
    } else if (uMsg == skin::msg::kActivate) {
        windowActive_ = wParam != 0;
        if (devices_) devices_->SetWindowActiveAll(windowActive_);
    } else if (uMsg == skin::msg::kKeyDown || uMsg == skin::msg::kSysKeyDown) {
        // Swallowed: keys never close or move the window.
    } else if (uMsg == skin::msg::kDisplayChange) {
        platform::DebugOutput("显示器分辨率发生变化");
        displayChanged_ = true;
        ScreenSizeFromDisplayChange(lParam, screen_);
        PlaceWindow();
    } else if (uMsg == skin::msg::kDpiChanged) {
        platform::DebugOutput("界面 DPI 发生变化");
        int dpi = skin::LoWord(wParam);
        if (dpi > 0) {
            dpi_ = dpi;
            m_pm.SetDPI(dpi);
            ResizeClient(WindowPlacement::kWidth * dpi / 96, WindowPlacement::kHeight * dpi / 96);
            CenterWindow();
            m_pm.Relayout();
        }
    } else if (uMsg == skin::msg::kPowerBroadcast) {
        // Asleep, the devices run their own lighting; awake, the application takes it back.
        if (wParam == 18) {
            messagesEnabled_ = true;
            if (devices_) devices_->SetLightControlAll(lightControl_);
        }
        if (wParam == 4) {
            messagesEnabled_ = false;
            if (devices_) devices_->SetLightControlAll(false);
        }
    } else if (ids_.product != 0 && uMsg == ids_.product) {
        BringForward();
    } else if (uMsg == kMsgFirstCapturePass) {
        if (devices_) devices_->OnFirstPass();
        if (IsVisible()) BringForward();
        else UpdateNoDeviceNotice();
    } else if (ids_.setLightControl != 0 && uMsg == ids_.setLightControl) {
        if (wParam == 1 && (lParam == 0 || lParam == 1)) SetLightControl(lParam == 1, false);
    } else if (ids_.deviceListQuery != 0 && uMsg == ids_.deviceListQuery) {
        ReplyDeviceList();
    } else if (std::find(ids_.game.begin(), ids_.game.end(), uMsg) != ids_.game.end() &&
               uMsg != 0) {
        OnGameEvent(wParam, lParam);
    } else if (uMsg != 0 && uMsg == panels::KeyMessageOfMode(panels::kHookSingleKey)) {
        // A key captured for the key assignment panel.
        if (lParam != 0) {
            const auto& record = *reinterpret_cast<const panels::KeyHookRecord*>(lParam);
            keyAssignment_.OnHookKey(SelectedDevice(), static_cast<unsigned>(wParam),
                                     static_cast<std::uint8_t>(record.scanCode),
                                     (record.flags & 1u) != 0);
        }
    } else if (macroRoutes_ && (messagesEnabled_ || uMsg == MacroPageRoutes::kMsgSingleKeyHook) &&
               macroRoutes_->HandleMessage(SelectedDevice(), uMsg, wParam, lParam)) {
        // Recorded input for the macro page of the selected device; key capture on and off.
    } else if (uMsg == kMsgShowSettingProgress) {
        if (skin::CControlUI* progress = FindControl("setting_progress"))
            progress->SetVisible(true);
    } else {
        handled = false;
    }
    if (handled) return 0;
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
}

void CMainWnd::OnTrayMouse(UINT mouseMessage) {
    if (mouseMessage == skin::msg::kRButtonUp) {
        SetTimer(kTrayMenuTimer, 10);
        return;
    }
    if (mouseMessage != skin::msg::kLButtonUp) return;
    UpdateNoDeviceNotice();
    ClosePopups();
    if (IsVisible() && GetShowState() != skin::ShowState::Minimized) {
        ShowWindow(false);
        SetInputDevicesHidden(true);
        return;
    }
    PlaceWindow();
    SendMessage(skin::msg::kSysCommand, skin::msg::kScRestore);
    Raise();
    SetInputDevicesHidden(false);
    m_pm.Relayout();
}

void CMainWnd::OnMenuCommand(const skin::MenuCmd& cmd) {
    if (cmd.name == "exit") {
        ClosePopups();
        Close(0);
    } else if (cmd.name == "setwnd_menu") {
        OpenSettingsWindow(true);
    } else if (cmd.name == "about_menu") {
        OpenAbout();
    }
    // Other items belong to the settings and about windows and the macro editor.
    if (macroRoutes_ && macroMenu_) macroRoutes_->OnMenuCommand(SelectedDevice(), cmd.name);
}

void CMainWnd::OnTimer(UINT id) {
    switch (id) {
        case kPlaceTimer:
            KillTimer(kPlaceTimer);
            PlaceWindow();
            break;
        case kTrayMenuTimer:
            KillTimer(kTrayMenuTimer);
            ShowTrayMenu();
            break;
        case kLowerTimer:
            KillTimer(kLowerTimer);
            SetTopMost(false);
            break;
        case kProfileTimer:
            OnProfileTimer();
            break;
        case kGameTimer:
            OnGameTimer();
            break;
        default:
            break;
    }
}

void CMainWnd::ShowTrayMenu() {
    if (trayMenu_ && trayMenu_->IsWindow()) trayMenu_->Close(0);
    trayMenu_ = std::make_unique<skin::CMenuWnd>();
    if (!trayMenu_->Init(GetHWND(), kTrayMenuFile, skin::CursorPosition())) trayMenu_.reset();
}

skin::CMenuWnd* CMainWnd::TrayMenu() const {
    return trayMenu_ && trayMenu_->IsWindow() ? trayMenu_.get() : nullptr;
}

void CMainWnd::BringForward() {
    platform::DebugOutput("app: brought forward");
    hiddenUntilDevice_ = false;
    UpdateNoDeviceNotice();
    SetInputDevicesHidden(false);
    SendMessage(skin::msg::kSysCommand, skin::msg::kScRestore);
    Raise();
}

void CMainWnd::Raise() {
    // Topmost for a moment lifts the window above others without keeping it there.
    SetTopMost(true);
    SetTimer(kLowerTimer, 10);
}

void CMainWnd::PlaceWindow() {
    // Size reports caused by the placement itself do not place again.
    placing_ = true;
    const bool shown = IsVisible() && GetShowState() != skin::ShowState::Minimized;
    if (GetShowState() == skin::ShowState::Minimized) SetShowState(skin::ShowState::Normal);
    const WindowPlacement placement = WindowPlacement::For(skin::MonitorRectOf(this));
    const auto managers = skin::CPaintManagerUI::AllManagers();
    for (skin::CPaintManagerUI* pm : managers) pm->SetDPI(96);
    SetRect(placement.initial);
    for (skin::CPaintManagerUI* pm : managers) pm->SetDPI(placement.dpi);
    dpi_ = placement.dpi;
    SetRect(placement.placed);
    ShowWindow(shown);
    placing_ = false;
}

void CMainWnd::ClosePopups() {
    if (trayMenu_ && trayMenu_->IsWindow()) trayMenu_->Close(0);
    shell_->ClosePopups();
}

void CMainWnd::OpenSettingsWindow(bool centred) {
    shell_->OpenSettingsWindow(centred);
}

void CMainWnd::OpenSkinPopup() {
    if (skinBtn_ != nullptr) shell_->OpenSkinPopup(*skinBtn_);
}

void CMainWnd::OpenAbout() {
    shell_->OpenAbout();
}

void CMainWnd::ReadDeviceVersions(UpdateTable& table) const {
    for (catalog::Product product : catalog::kProducts) {
        std::uint16_t version = 0;
        if (devices::CTarnisUSBDevice* device = devices_ ? devices_->Device(product) : nullptr) {
            // The receiver reports its own release, not the device's: only the cable counts.
            devicelink::HidDevice& cable = device->CommandChannel().wired();
            if (cable.IsOpen()) version = cable.attributes().versionNumber;
        }
        table.SetDeviceVersion(product, version);
    }
}

void CMainWnd::OnSkinChanged(const SkinChange& change) {
    skin::CControlUI* root = FindControl("root");
    if (root == nullptr) return;
    if (change.isColor) {
        root->SetBkImage({});
        root->SetBkColor(change.color);
    } else {
        root->SetBkColor(0);
        root->SetBkImage(BackgroundImageOf(change));
    }
}

int CMainWnd::VisibleTabCount() const {
    auto* selector = dynamic_cast<skin::CContainerUI*>(FindControl("device_select_layout"));
    if (selector == nullptr) return 0;
    int visible = 0;
    for (int i = 0; i < selector->GetCount(); ++i) {
        if (selector->GetItemAt(i)->IsVisibleFlag()) ++visible;
    }
    return visible;
}

void CMainWnd::UpdateNoDeviceNotice() {
    if (skin::CControlUI* notice = FindControl("No_device_Link")) {
        notice->SetVisible(VisibleTabCount() == 0);
    }
}

void CMainWnd::SetLightControl(bool on, bool broadcast) {
    lightControl_ = on;
    if (broadcast) Broadcast(kLightControlChangedMessage, 1, on ? 1 : 0);
    if (skin::CControlUI* status = FindControl("control_light_status")) {
        status->SetTextKey(on ? "控制灯光" : "不控制灯光");
    }
    if (devices_) devices_->SetLightControlAll(on);
}

void CMainWnd::SwitchLanguage(int index) {
    if (!language_ || !language_->SwitchLanguage(index)) return;
    m_pm.Relayout();
    secondaries_.SendToAll(kMsgLanguageChanged);
}

LRESULT CMainWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if ((wParam & 0xFFF0) == skin::msg::kScClose && TrayAvailable()) {
        HideToTray();
        handled = true;
        return 0;
    }
    return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, handled);
}

LRESULT CMainWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
    platform::DebugOutput("退出测试");
    if (closing_) std::exchange(closing_, nullptr)();
    ShowWindow(false);
    StopWorkers();
    audio_.reset();
    for (const UINT timer : {kPlaceTimer, kTrayMenuTimer, kLowerTimer, kProfileTimer, kGameTimer})
        KillTimer(timer);
    if (trayMenu_ && trayMenu_->IsWindow()) trayMenu_->DestroyWindow();
    tray_.DeleteTrayIcon();
    if (skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop()) loop->Quit(0);
    return WindowImplBase::OnDestroy(uMsg, wParam, lParam, handled);
}

void CMainWnd::StopWorkers() {
    // Every thread hears its stop at once; then each is waited for in turn.
    sync_.StopEvent().Set();
    if (devices_) devices_->Stop();
    const bool inTime = sync_.StopThread() != platform::WorkerThread::StopResult::TimedOut;
    platform::DebugOutput(inTime ? "所有对象处于激发状态\n" : "所有对象处于非激发状态，超时\n");
}

void CMainWnd::Broadcast(std::string_view name, std::uint64_t wParam, std::int64_t lParam) {
    if (services_.messenger != nullptr) services_.messenger->Broadcast(name, wParam, lParam);
}

bool CMainWnd::TrayAvailable() const {
    return !services_.trayAvailable || services_.trayAvailable();
}

}  // namespace korvan::app
