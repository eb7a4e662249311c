#pragma once
// Application: the program's start-up and teardown around the main window. It loads the private
// fonts, makes sure only one instance runs (a second start signals the first and ends), points
// the skin at its files, registers the custom controls and the application-wide messages,
// creates the main window, runs the message loop and releases everything in reverse order. Each
// step writes a debugger line, so the order can be observed.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/MainWnd.h"
#include "app/PrivateFonts.h"
#include "devices/DeviceBase.h"
#include "platform/FileDialog.h"
#include "skin/InputGrab.h"
#include "skin/MessageLoop.h"

namespace korvan::app {

struct AppEnvironment {
    // The shipped data folder (Font/, skin/, DefaultData/).
    std::filesystem::path programData;
    // Where the single-instance lock and the bus endpoints live.
    std::filesystem::path busFolder;
    skin::IMessageLoop* loop = nullptr;
    IFontRegistry* fonts = nullptr;
    std::function<bool()> trayAvailable;
    // Start hidden in the tray (when there is one).
    bool startHidden = false;
    // What the device objects are built with; no backend: no devices are looked for.
    devices::DeviceContext devices;
    // "Language.config" and the user's settings file (see MainWndServices).
    std::filesystem::path languageList;
    std::filesystem::path settingsFile;
    // The audio capture program; empty: none is started.
    std::filesystem::path audioRecorder;
    // The renderer's input grab (macro recording, key capture) ; null: none.
    skin::IInputGrab* inputGrab = nullptr;
    // The open and save dialogs; null: nothing is imported or exported.
    platform::IFileDialog* fileDialog = nullptr;
};

class Application {
  public:
    static constexpr int kExitFolderRefused = 1;

    explicit Application(AppEnvironment env);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the whole program; the exit code is 0 on every way out but one: a bus folder that is
    // not this user's private folder is refused with a message on stderr and kExitFolderRefused.
    int Run();
    // Asks the running program to end as the tray menu's "exit" does. Any thread.
    void RequestExit();
    // The main window while the loop runs (UI thread).
    CMainWnd* MainWindow() const { return mainWnd_.get(); }

  private:
    AudioLinkFactory AudioLink() const;

    AppEnvironment env_;
    std::unique_ptr<CMainWnd> mainWnd_;
    std::atomic<bool> running_{false};
};

}  // namespace korvan::app
