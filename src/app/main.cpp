// Entry point of the KORVAN K7 configurator: the Qt application, the skin's message loop and
// window backend on it, then the application's own start-up.
#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Language.h"
#include "app/MainWnd.h"
#include "app/qt/QtFontRegistry.h"
#include "app/qt/TerminationWatch.h"
#include "devices/qt/KeyCapPainter.h"
#include "platform/DebugLog.h"
#include "platform/Folders.h"
#include "platform/hid/CompositeHidBackend.h"
#include "platform/ipc/MessageBus.h"
#include "skin/qt/InputGrab.h"
#include "skin/qt/LogindSleepWatch.h"
#include "skin/qt/QtFileDialog.h"
#include "skin/qt/QtMessageLoop.h"
#include "skin/qt/QtWindowBackend.h"

namespace {

// The program icon (resource 107) at both pixel densities the skin ships.
QIcon ProgramIcon(const std::filesystem::path& skinFolder) {
    QIcon icon;
    for (const char* file : {"common/app_icon.png", "common/app_icon@1.5x.png"}) {
        icon.addFile(QString::fromStdString((skinFolder / file).string()));
    }
    return icon;
}

bool SimulatorRequested() {
    const char* value = std::getenv("KORVAN_DEVSIM");
    return value != nullptr && std::string_view(value) == "1";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvan;
    const app::CommandLine options = app::ParseCommandLine(argc, argv);
    if (options.help || options.version) {
        const std::string text = options.help ? app::UsageText("korvan-k7") : app::VersionText();
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    app::TerminationWatch::BlockSignals();
    platform::InstallDebugSinkFromEnvironment();

    QApplication qt(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(platform::kProductName));
    // Closing the window hides it to the tray; the program ends through the tray menu.
    QApplication::setQuitOnLastWindowClosed(false);

    const platform::SystemFolders folders;
    const QIcon icon = ProgramIcon(folders.ProgramData() / "skin");
    QApplication::setWindowIcon(icon);

    skin::qt::QtMessageLoop loop;
    skin::qt::LogindSleepWatch sleep;
    skin::qt::QtWindowBackend backend;
    backend.FollowSleep(&sleep);
    backend.SetIconProvider(
        [icon](int id) { return id == app::CMainWnd::kIconResource ? icon : QIcon(); });
    skin::SetWindowBackend(&backend);
    devices::qt::RegisterDevicePainters();

    app::QtFontRegistry fonts;
    skin::qt::QtFileDialog fileDialog;
    app::Application* running = nullptr;
    skin::qt::InputGrab inputGrab([&backend, &running]() -> skin::qt::WindowHost* {
        app::CMainWnd* main = running ? running->MainWindow() : nullptr;
        return main ? backend.HostOf(*main) : nullptr;
    });
    app::Application application(app::AppEnvironment{
        .programData = folders.ProgramData(),
        .busFolder = platform::DefaultBusFolder(),
        .loop = &loop,
        .fonts = &fonts,
        .trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); },
        .startHidden = options.minimized,
        .devices = {.backend = platform::MakeHidBackend(options.devsim || SimulatorRequested()),
                    .folders = std::make_shared<platform::SystemFolders>()},
        .languageList = folders.ProgramData() / "DefaultData" / "Language.config",
        .settingsFile = folders.UserConfig() / app::LanguageSwitch::kSettingsFileName,
        .audioRecorder = platform::ExecutableFolder() / "korvan-audiorecord",
        .inputGrab = &inputGrab,
        .fileDialog = &fileDialog});
    running = &application;
    app::TerminationWatch watch([&application] { application.RequestExit(); });

    const int code = application.Run();
    skin::SetWindowBackend(nullptr);
    return code;
}
