#pragma once
// CMainWnd: the application's only top-level window. It builds the main layout, owns the tray
// icon and its menu, answers the title-bar buttons, hides to the tray and comes back, brings
// itself forward when another start asks it to, places itself at the DPI its monitor calls for,
// and ends the message loop when it is destroyed. The device selector and pages are filled in by
// the device classes as they are attached.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/AnswerRouter.h"
#include "app/AppMessages.h"
#include "app/AudioLightHost.h"
#include "app/DeviceHost.h"
#include "app/DeviceLighting.h"
#include "app/KeyAssignmentHandlers.h"
#include "app/Language.h"
#include "app/LightingHandlers.h"
#include "app/MacroPageRoutes.h"
#include "app/MainRoutes.h"
#include "app/MessageRelay.h"
#include "app/ProfileActions.h"
#include "app/SecondaryWindows.h"
#include "app/ShellWindows.h"
#include "app/ShootActions.h"
#include "app/SyncLighting.h"
#include "app/UserPrompts.h"
#include "app/WindowPlacement.h"
#include "devices/LightPreview.h"
#include "skin/Menu.h"
#include "skin/TrayIcon.h"
#include "skin/Window.h"

namespace korvan::devices::mouse {
struct MousePageServices;
}

namespace korvan::app {

struct MainWndServices {
    // Outgoing application-wide messages; null sends nothing.
    IAppMessenger* messenger = nullptr;
    // Whether the desktop shows tray icons; null means it does. Without a tray, closing the
    // window ends the program instead of hiding it where nobody could get it back.
    std::function<bool()> trayAvailable;
    // Stay hidden in the tray after start-up; ignored without a tray.
    bool startHidden = false;
    // The device objects' backend and folders; without a backend no device is looked for.
    devices::DeviceContext devices;
    // "Language.config" and the user's settings file; empty: the default language stays.
    std::filesystem::path languageList;
    std::filesystem::path settingsFile;
    // The pages' and panels' handlers of the routed notifications; null: not built yet.
    IPageHandlers* pages = nullptr;
    // Where the key assignment panel tells the user what happened; null: the message box.
    IUserNotices* notices = nullptr;
    // Light changes made from outside a device's page; null: the light state only.
    IDeviceLighting* lighting = nullptr;
    // The palette dialog of the lighting panel's colour button; none: the program's own.
    ColourDialog colourDialog;
    // The link to the audio capture program; none: no recorder is started.
    AudioLinkFactory audioLink;
    // Keyboard and pointer grab of the renderer for the macro recorder and key capture; null:
    // recording is refused with a message.
    skin::IInputGrab* inputGrab = nullptr;
    // The open and save dialogs; null: nothing is imported or exported.
    platform::IFileDialog* fileDialog = nullptr;
    // Questions and notices of the panels; null: the message box over this window.
    panels::IUserPrompts* prompts = nullptr;
};

class CMainWnd final : public skin::WindowImplBase, private ISkinObserver {
  public:
    static constexpr int kIconResource = 107;
    static constexpr const char* kTitle = "KORVAN K7";
    static constexpr const char* kSkinFile = "XML/main.xml";
    static constexpr const char* kTrayMenuFile = "menu.xml";
    static constexpr const char* kDefaultLanguageFile = "lan_cn.xml";
    // Window timers.
    static constexpr skin::UINT kPlaceTimer = 1011;
    static constexpr skin::UINT kTrayMenuTimer = 1032;
    static constexpr skin::UINT kLowerTimer = 1033;  // ends the brief topmost of a raise
    static constexpr skin::UINT kProfileTimer = 1055;
    static constexpr skin::UINT kGameTimer = 1066;
    static constexpr skin::UINT kProfileDelayMs = 400;
    static constexpr skin::UINT kGameRestoreMs = 5000;
    // Window messages of the application's own windows.
    static constexpr skin::UINT kMsgShowSettingProgress = 3072;
    // The device capture thread's first pass is done. It brings the window forward only while
    // the window is on screen: a window started in the tray, or hidden there before the pass
    // ended, stays there.
    static constexpr skin::UINT kMsgFirstCapturePass = 3095;

    CMainWnd(AppMessageIds ids, MainWndServices services);
    ~CMainWnd() override;

    std::string_view GetWindowClassName() const override { return "MainWnd"; }
    std::string GetSkinFile() override { return kSkinFile; }
    void InitWindow() override;
    void Notify(skin::TNotifyUI& msg) override;
    skin::LRESULT HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& handled) override;
    std::unique_ptr<skin::CControlUI> CreateControl(std::string_view className) override;

    // Centres the window at the DPI of its monitor: 144 on a monitor wider than 1500 and taller
    // than 960 pixels, 96 otherwise. Keeps it shown or hidden as it was.
    void PlaceWindow();
    // Sends a close request to every open popup window.
    void ClosePopups();

    bool LightControl() const { return lightControl_; }
    bool WindowActive() const { return windowActive_; }
    int Dpi() const { return dpi_; }
    const skin::CTrayIcon& Tray() const { return tray_; }
    // The tray menu while it is open (null otherwise).
    skin::CMenuWnd* TrayMenu() const;
    // Number of device tabs currently shown in the selector.
    int VisibleTabCount() const;
    // The device side: objects, pages, tabs and the capture thread (null without a backend).
    DeviceHost* Devices() const { return devices_.get(); }
    // The audio light side (null without a recorder).
    AudioLightHost* Audio() const { return audio_.get(); }
    // The device of the selected visible tab, or null.
    devices::CTarnisUSBDevice* SelectedDevice() const;
    // The device whose page holds `control`; the selected device for controls outside the pages.
    devices::CTarnisUSBDevice* DeviceOf(const skin::CControlUI* control) const;
    // Where the handlers ask the user; korvanctl's commands answer through it.
    AnswerRouter& Answers() { return answers_; }
    // Whether a profile chosen in a combo still waits for timer 1055 to be switched to.
    bool ProfileSwitchPending() const { return profileTimerDevice_ != nullptr; }
    SyncLighting& Sync() { return sync_; }
    // The screen size remembered at start-up and on display changes.
    ScreenSize Screen() const { return screen_; }
    // Applies a language of "Language.config" (also message 3089) and tells the open secondary
    // windows.
    void SwitchLanguage(int index);
    static constexpr skin::UINT kMsgApplyLanguage = kMsgLanguageChanged;
    const LanguageSwitch* Language() const { return language_ ? &*language_ : nullptr; }
    const SecondaryWindows& Secondaries() const { return secondaries_; }

    // The settings window ("setbtn": beside the window's right edge; tray menu and 0x0C15:
    // centred), the skin popup under "skinbtn", and the about window.
    void OpenSettingsWindow(bool centred = false);
    void OpenSkinPopup();
    void OpenAbout();
    ShellWindows& Shell() { return *shell_; }
    // Runs once when the window begins to close, before anything is torn down.
    void SetClosingHook(std::function<void()> hook) { closing_ = std::move(hook); }

  protected:
    skin::LRESULT OnDestroy(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                            bool& handled) override;
    // The window manager's close hides to the tray like the title bar's close button.
    skin::LRESULT OnSysCommand(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                               bool& handled) override;

  private:
    void BindRoutes();
    // Hands a notification to the pages and panels with the selected device (none: nothing).
    void ForwardToPages(MainRoute route, skin::TNotifyUI& msg, int index);
    IDeviceLighting& Lighting();
    std::optional<PickedColour> PickColour(std::uint32_t current);
    devices::mouse::MousePageServices MousePageServices();
    void OnWindowInit();
    void OnCloseButton();
    void OnNoDeviceOk();
    void OnVisibleCount(int visible);
    void OnFunctionTab(skin::TNotifyUI& msg, int function);
    // "deng_same_mode" on the page of `source`.
    void OnSyncLighting(devices::CTarnisUSBDevice* source);
    void OnSeveralVisible(bool several);
    void UpdateSyncButton();
    void OnGameEvent(std::uint64_t kind, std::int64_t mode);
    void OnGameTimer();
    void OnProfileTimer();
    void BindPanelRoutes();
    void ReplyDeviceList();
    void StopWorkers();
    void OnTrayMouse(skin::UINT mouseMessage);
    void OnMenuCommand(const skin::MenuCmd& cmd);
    void BuildMacroRoutes();
    void OnMacroNotify(skin::TNotifyUI& msg);
    void OnTimer(skin::UINT id);
    void HideToTray();
    // windowHidden of the keyboard and mouse objects.
    void SetInputDevicesHidden(bool hidden);
    void BringForward();
    void Raise();
    void ShowTrayMenu();
    void UpdateNoDeviceNotice();
    void SetLightControl(bool on, bool broadcast);
    void Broadcast(std::string_view name, std::uint64_t wParam, std::int64_t lParam);
    bool TrayAvailable() const;
    void OnSkinChanged(const SkinChange& change) override;
    void ReadDeviceVersions(UpdateTable& table) const;

    AppMessageIds ids_;
    MainWndServices services_;

    // Title bar.
    skin::CControlUI* closeBtn_ = nullptr;
    skin::CControlUI* maxBtn_ = nullptr;
    skin::CControlUI* restoreBtn_ = nullptr;
    skin::CControlUI* minBtn_ = nullptr;
    skin::CControlUI* skinBtn_ = nullptr;
    skin::CControlUI* gameModeBtn_ = nullptr;
    skin::CControlUI* cloudBtn_ = nullptr;
    skin::CControlUI* smartEyesBtn_ = nullptr;
    skin::CControlUI* setBtn_ = nullptr;

    MainRoutes routes_;
    MsgWndPrompts messageBoxes_{m_pm};
    std::optional<ProfileActions> profileActions_;
    std::optional<ShootActions> shootActions_;
    UnbuiltPageHandlers unbuiltPages_;
    MessageBoxNotices boxNotices_{m_pm};
    AnswerRouter answers_{services_.prompts ? *services_.prompts : messageBoxes_,
                          services_.notices ? *services_.notices : boxNotices_,
                          services_.fileDialog};
    KeyAssignmentHandlers keyAssignment_;
    BasicDeviceLighting basicLighting_;
    LightingHandlers lightHandlers_;
    devices::SteadyTickSource ticks_;
    SyncLighting sync_{ticks_};
    ScreenSize screen_;
    std::unique_ptr<DeviceHost> devices_;
    std::unique_ptr<AudioLightHost> audio_;
    std::optional<LanguageSwitch> language_;
    SecondaryWindows secondaries_;
    std::unique_ptr<ShellWindows> shell_;
    skin::CTrayIcon tray_;
    std::unique_ptr<skin::CMenuWnd> trayMenu_;
    std::unique_ptr<IUserDialogs> dialogs_;
    std::unique_ptr<MacroPageRoutes> macroRoutes_;
    std::unique_ptr<skin::CMenuWnd> macroMenu_;
    std::function<void()> closing_;

    // The device whose profile combo started the profile timer.
    devices::CTarnisUSBDevice* profileTimerDevice_ = nullptr;
    bool lightControl_ = true;
    // Hidden by the no-device notice's button: shown again when a device comes.
    bool hiddenUntilDevice_ = false;
    bool windowActive_ = false;
    bool displayChanged_ = false;
    int dpi_ = 96;
    bool messagesEnabled_ = true;
    bool initialised_ = false;
    bool placedAfterInit_ = false;
    bool placing_ = false;
};

}  // namespace korvan::app
