#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "AppTestSupport.h"
#include "app/Application.h"
#include "platform/DebugLog.h"
#include "platform/Event.h"
#include "platform/ipc/MessageBus.h"
#include "platform/ipc/SingleInstance.h"

namespace korvan::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

class FakeFontRegistry : public IFontRegistry {
  public:
    int AddFont(const std::vector<char>& content) override {
        if (content.size() < 4) return -1;  // too short for any font
        live.insert(next);
        ++added;
        return next++;
    }
    void RemoveFont(int handle) override { live.erase(handle); }
    std::set<int> live;
    int added = 0;
    int next = 0;
};

class ApplicationTest : public test::SkinStateTest {
  protected:
    ApplicationTest() {
        busFolder = std::filesystem::temp_directory_path() /
                    ("korvan-app-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(busFolder);
        std::filesystem::create_directories(busFolder);
        std::filesystem::permissions(busFolder, std::filesystem::perms::owner_all);
    }
    ~ApplicationTest() override { std::filesystem::remove_all(busFolder); }

    AppEnvironment Env(const std::filesystem::path& data) {
        return AppEnvironment{.programData = data,
                              .busFolder = busFolder,
                              .loop = &loop,
                              .fonts = &fonts,
                              .trayAvailable = [] { return true; }};
    }

    // The lines of `capture` that are among `wanted`, in the order they were written.
    static std::vector<std::string> Steps(const platform::ScopedDebugCapture& capture,
                                          const std::set<std::string>& wanted) {
        std::vector<std::string> steps;
        for (const std::string& line : capture.Lines()) {
            std::string step = line.rfind("软件标示：", 0) == 0 ? "软件标示：" : line;
            if (step.rfind("app: fonts loaded", 0) == 0) step = "app: fonts loaded";
            if (wanted.count(step) != 0) steps.push_back(step);
        }
        return steps;
    }

    skin::VirtualMessageLoop loop;
    FakeFontRegistry fonts;
    std::filesystem::path busFolder;
};

const std::set<std::string> kSteps = {"app: fonts loaded",
                                      "软件标示：",
                                      "app: another instance runs",
                                      "app: skin resources ready",
                                      "app: controls registered",
                                      "app: messages registered",
                                      "InitWindow",
                                      "app: main window created",
                                      "退出测试",
                                      "app: message loop ended",
                                      "app: main window deleted",
                                      "app: skin resources released",
                                      "app: instance lock released",
                                      "app: fonts removed"};

TEST_F(ApplicationTest, StartsUpAndTearsDownInReverseOrder) {
    platform::ScopedDebugCapture capture;
    Application app(Env(DataDir()));
    skin::TimerId menuTimer = 0;
    // Runs once the loop does: the window exists by then. The user quits from the tray menu.
    loop.Post([&] {
        CMainWnd* window = app.MainWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsVisible());
        window->SendMessage(skin::msg::kTrayIcon, CMainWnd::kIconResource, skin::msg::kRButtonUp);
        menuTimer = loop.SetTimer(50, [&] {
            loop.KillTimer(menuTimer);
            ASSERT_NE(app.MainWindow()->TrayMenu(), nullptr);
            app.MainWindow()->TrayMenu()->UserChoose("exit");
        });
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_THAT(Steps(capture, kSteps),
                ElementsAre("app: fonts loaded", "软件标示：", "app: skin resources ready",
                            "app: controls registered", "app: messages registered", "InitWindow",
                            "app: main window created", "退出测试", "app: message loop ended",
                            "app: main window deleted", "app: skin resources released",
                            "app: instance lock released", "app: fonts removed"));
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_TRUE(fonts.live.empty());
    // The lock went with the program: the next start may run.
    EXPECT_NE(platform::SingleInstanceLock::TryAcquire(busFolder, "KORVAN K7"), nullptr);
}

TEST_F(ApplicationTest, LoadsThePrivateFontsThatExistAndSkipsTheRest) {
    const auto data = busFolder / "data";
    std::filesystem::create_directories(data / "Font");
    std::ofstream(data / "Font/Velmaran-Regular.otf") << "OTTO and more";
    std::ofstream(data / "Font/NotoSansThai-Regular.ttf") << "";  // empty: skipped
    std::ofstream(data / "Font/Simplified_Chinese.ttf") << "xy";  // refused by the registry
    {
        PrivateFonts loaded(fonts, data);
        EXPECT_EQ(loaded.LoadedCount(), 1u);
        EXPECT_EQ(fonts.live.size(), 1u);
    }
    EXPECT_TRUE(fonts.live.empty());
}

TEST_F(ApplicationTest, ASecondStartSignalsTheFirstAndEndsWithoutAWindow) {
    auto first = platform::SingleInstanceLock::TryAcquire(busFolder, "KORVAN K7");
    ASSERT_NE(first, nullptr);
    platform::Event heard(platform::ResetMode::Manual);
    platform::BusMessage received;
    auto endpoint =
        platform::BusEndpoint::Open(busFolder, "KORVAN K7", [&](platform::BusMessage message) {
            received = std::move(message);
            heard.Set();
        });
    ASSERT_NE(endpoint, nullptr);

    // A font to load, so that its removal on this way out shows.
    const auto data = busFolder / "data";
    std::filesystem::create_directories(data / "Font");
    std::ofstream(data / "Font/Velmaran-Regular.otf") << "OTTO and more";

    platform::ScopedDebugCapture capture;
    Application second(Env(data));
    EXPECT_EQ(second.Run(), 0);
    ASSERT_TRUE(heard.Wait(std::chrono::seconds(5)));
    EXPECT_EQ(received, (platform::BusMessage{"KORVAN K7", 0, 1, {}}));
    EXPECT_THAT(Steps(capture, kSteps),
                ElementsAre("app: fonts loaded", "软件标示：", "app: another instance runs",
                            "app: fonts removed"));
    EXPECT_EQ(fonts.added, 1);
    EXPECT_TRUE(fonts.live.empty());  // removed on this way out too
}

TEST_F(ApplicationTest, AMissingSkinEndsCleanly) {
    platform::ScopedDebugCapture capture;
    Application app(Env(busFolder / "nowhere"));
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(capture.Contains("app: res.xml did not load"));
    EXPECT_THAT(Steps(capture, kSteps).back(), "app: fonts removed");
}

TEST_F(ApplicationTest, AnExitRequestFromAnotherThreadClosesTheWindow) {
    platform::ScopedDebugCapture capture;
    Application app(Env(DataDir()));
    std::thread asker;
    loop.Post([&] { asker = std::thread([&] { app.RequestExit(); }); });
    // The virtual loop would leave as soon as nothing is due; keep a timer until the request.
    loop.SetTimer(1000, [] {});
    EXPECT_EQ(app.Run(), 0);
    asker.join();
    EXPECT_TRUE(capture.Contains("退出测试"));
}

}  // namespace
}  // namespace korvan::app
