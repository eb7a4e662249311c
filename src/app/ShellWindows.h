#pragma once
// The main window's secondary windows of the shell: the settings window (with the update table
// and the state an update run shares), the skin popup with the background choice and its
// observers, and the about window. The main window calls Open* from its buttons, tray menu and
// messages, forwards the messages below, and registers as a skin observer.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/AboutWnd.h"
#include "app/SettingsWnd.h"
#include "app/SkinChoice.h"
#include "app/SkinPopup.h"
#include "app/UpdateTable.h"

namespace korvan::platform {
class IFileDialog;
}

namespace korvan::app {

struct ShellWindowsServices {
    // The user data folder ("main.ini", "updatetime.config", the user's picture); empty: nothing
    // is stored.
    std::filesystem::path userData;
    platform::IFileDialog* fileDialog = nullptr;
    // The updater's registered message (0: none).
    skin::UINT updaterMessage = 0;
    // The current language index and the languages of "Language.config".
    std::function<int()> languageIndex;
    std::function<std::vector<storage::LanguageEntry>()> languages;
    // Fills the device rows' installed versions just before the settings window opens.
    std::function<void(UpdateTable&)> readDeviceVersions;
    std::function<std::tm()> today;
    // What the settings window's audio line says, asked when it opens.
    std::function<AudioCaptureStatus()> audioCapture;
};

class ShellWindows {
  public:
    ShellWindows(skin::WindowImplBase& mainWindow, ShellWindowsServices services);
    ~ShellWindows();
    ShellWindows(const ShellWindows&) = delete;
    ShellWindows& operator=(const ShellWindows&) = delete;

    // Applies the background kept in "main.ini", if any, to the observers.
    void ApplyStoredSkin();

    // Modal; does nothing while one is open.
    void OpenSettingsWindow(bool centred);
    void OpenSkinPopup(const skin::CControlUI& anchor);
    void OpenAbout();
    // Asks each open window to close.
    void ClosePopups();
    // Asks the settings window to close (refused while an update is under way).
    void CloseSettingsWindow();

    // 0x0C15 (open the settings window, centred), 0x0C16 (clear the settings button's badge) and
    // the updater's message (to the open settings window). False for any other message.
    bool HandleMessage(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam);

    SkinObservers& Observers() { return observers_; }
    UpdateTable& Updates() { return updates_; }
    UpdateSession& Session() { return session_; }
    CSettingsWnd* Settings() const { return settings_; }
    CSkinPopup* SkinPopup() const;
    CAboutWnd* About() const { return about_; }

  private:
    skin::WindowImplBase& main_;
    ShellWindowsServices services_;
    UpdateTable updates_;
    UpdateSession session_;
    SkinObservers observers_;
    std::optional<SkinStore> store_;
    CSettingsWnd* settings_ = nullptr;  // while its modal run lasts
    CAboutWnd* about_ = nullptr;
    std::unique_ptr<CSkinPopup> popup_;
};

}  // namespace korvan::app
