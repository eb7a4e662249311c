#include "app/Application.h"

#include <cstdio>

#include "app/AppMessages.h"
#include "app/ControlRegistration.h"
#include "app/MessageRelay.h"
#include "app/control/ControlServer.h"
#include "app/control/DeviceState.h"
#include "platform/DebugLog.h"
#include "platform/ipc/PrivateFolder.h"
#include "platform/ipc/SingleInstance.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"

namespace korvan::app {

namespace {

// Window style of the main window: popup, visible, clip siblings and children, caption, system
// menu and minimise box.
constexpr std::uint32_t kMainWindowStyle = 0x96CA0000;
constexpr int kMainWidth = 800;
constexpr int kMainHeight = 572;
const std::string kProductName(kProductMessage);
// How long korvanctl's first commands wait for the devices attached at start-up.
constexpr std::chrono::milliseconds kStartPatience{5000};

}  // namespace

Application::Application(AppEnvironment env) : env_(std::move(env)) {}

Application::~Application() = default;

int Application::Run() {
    using platform::DebugOutput;
    std::unique_ptr<PrivateFonts> fonts;
    if (env_.fonts != nullptr) {
        fonts = std::make_unique<PrivateFonts>(*env_.fonts, env_.programData);
        platform::DebugOutputF("app: fonts loaded (%zu)", fonts->LoadedCount());
    }

    platform::DebugOutputF("软件标示：%d", static_cast<int>(RegisterProductMessage()));

    // Before any lock, endpoint or broadcast: a folder another user made must not fake a running
    // instance or take what the program sends.
    if (const platform::FolderCheck folder = platform::PreparePrivateFolder(env_.busFolder);
        !folder) {
        std::fprintf(stderr, "korvan-k7: %s\n", folder.problem.c_str());
        DebugOutput("app: bus folder refused: " + folder.problem);
        fonts.reset();
        DebugOutput("app: fonts removed");
        return kExitFolderRefused;
    }

    auto instance = platform::SingleInstanceLock::Acquire(env_.busFolder, kProductName);
    if (!instance.lock && !instance.heldElsewhere)
        DebugOutput("app: single-instance lock unavailable; running without it");
    if (instance.heldElsewhere) {
        DebugOutput("app: another instance runs");
        platform::BroadcastBusMessage(env_.busFolder, platform::BusMessage{kProductName, 0, 1, {}});
        fonts.reset();
        DebugOutput("app: fonts removed");
        return 0;
    }

    skin::CPaintManagerUI::SetMessageLoop(env_.loop);
    auto& resources = skin::CResourceManager::GetInstance();
    resources.SetResourcePath(env_.programData / "skin");
    if (!resources.LoadResource("res.xml")) DebugOutput("app: res.xml did not load");
    DebugOutput("app: skin resources ready");

    RegisterCustomControls(skin::CControlFactory::GetInstance());
    DebugOutput("app: controls registered");

    const AppMessageIds ids = RegisterAppMessages();
    DebugOutput("app: messages registered");

    BusMessenger messenger(env_.busFolder, kProductName);
    mainWnd_ = std::make_unique<CMainWnd>(ids, MainWndServices{.messenger = &messenger,
                                                               .trayAvailable = env_.trayAvailable,
                                                               .startHidden = env_.startHidden,
                                                               .devices = env_.devices,
                                                               .languageList = env_.languageList,
                                                               .settingsFile = env_.settingsFile,
                                                               .audioLink = AudioLink(),
                                                               .inputGrab = env_.inputGrab,
                                                               .fileDialog = env_.fileDialog});
    if (mainWnd_->Create(0, CMainWnd::kTitle, kMainWindowStyle, 0, 0, 0, kMainWidth, kMainHeight) ==
        0) {
        DebugOutput("app: main window not created: " + mainWnd_->BuildError());
    } else {
        mainWnd_->SetIcon(CMainWnd::kIconResource);
        mainWnd_->CenterWindow();
        DebugOutput("app: main window created");
        // Other starts and programs reach the window from here on.
        auto endpoint =
            OpenRelayEndpoint(env_.busFolder, kProductName, *env_.loop, mainWnd_->GetHWND());
        DebugOutput(endpoint ? "app: listening" : "app: bus endpoint unavailable");
        // korvanctl's requests.
        control::ControlServer control(*mainWnd_, *env_.loop, env_.busFolder,
                                       control::AllCommands());
        DebugOutput(control.Listen() ? "app: korvanctl endpoint ready"
                                     : "app: korvanctl endpoint unavailable");
        DeviceHost* devices = mainWnd_->Devices();
        if (devices) {
            control.SetReadiness([devices] { return devices->Settled(); }, kStartPatience);
            devices->SetEventHook([&control](const devices::DeviceEvent& event) {
                Json::Value entry = control::EventEntry(event);
                std::string line = control::EventLine(entry);
                control.Publish(std::move(entry), std::move(line));
            });
        }
        mainWnd_->SetClosingHook([&control] { control.Close(); });
        running_ = true;
        env_.loop->Run();
        running_ = false;
        mainWnd_->SetClosingHook(nullptr);
        if (devices) devices->SetEventHook({});
        endpoint.reset();
        DebugOutput("app: message loop ended");
    }

    mainWnd_.reset();
    DebugOutput("app: main window deleted");
    resources.Reset();
    skin::CPaintManagerUI::SetMessageLoop(nullptr);
    DebugOutput("app: skin resources released");
    instance.lock.reset();
    DebugOutput("app: instance lock released");
    fonts.reset();
    DebugOutput("app: fonts removed");
    return 0;
}

AudioLinkFactory Application::AudioLink() const {
    if (env_.audioRecorder.empty() || !env_.devices.folders) return {};
    return SystemAudioLink(env_.busFolder, env_.audioRecorder, env_.devices.folders);
}

void Application::RequestExit() {
    skin::IMessageLoop* loop = env_.loop;
    if (loop == nullptr) return;
    loop->Post([this] {
        if (mainWnd_ && mainWnd_->IsWindow()) {
            mainWnd_->ClosePopups();
            mainWnd_->Close(0);
        } else if (running_) {
            env_.loop->Quit(0);
        }
    });
}

}  // namespace korvan::app
