// The main window on Qt's offscreen screen: pictures of it at both DPIs for people to look at,
// and the title-bar buttons driven through the real widget.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "AppTestSupport.h"
#include "app/MainWnd.h"
#include "app/PrivateFonts.h"
#include "app/qt/QtFontRegistry.h"
#include "skin/qt/QtMessageLoop.h"
#include "skin/qt/QtWindowBackend.h"

namespace korvan::app {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "app_screen_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

class ScreenTest : public test::SkinStateTest {
  protected:
    ScreenTest() {
        App();
        loop = std::make_unique<skin::qt::QtMessageLoop>();
        skin::CPaintManagerUI::SetMessageLoop(loop.get());
        skin::SetWindowBackend(&backend);
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(DataDir() / "skin");
        EXPECT_TRUE(resources.LoadResource("res.xml"));
        fonts = std::make_unique<PrivateFonts>(registry, DataDir());
        window = std::make_unique<CMainWnd>(
            RegisterAppMessages(),
            MainWndServices{.messenger = &messenger, .trayAvailable = [] { return true; }});
        EXPECT_NE(window->Create(0, CMainWnd::kTitle, 0x96CA0000, 0, 0, 0, 800, 572), 0u)
            << window->BuildError();
        window->CenterWindow();
        // Initialisation ends with the first placement (1000 x 640 on the offscreen screen).
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->GetRect().Width() == 1000; }, 5000));
        Settle();
    }
    ~ScreenTest() override {
        if (window->IsWindow()) window->DestroyWindow();
        window.reset();
        Settle();
        skin::SetWindowBackend(nullptr);
        skin::CPaintManagerUI::SetMessageLoop(nullptr);
        loop.reset();
        fonts.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void Click(std::string_view name) {
        skin::CControlUI* control = window->FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        QWidget* widget = skin::qt::WidgetOfWindow(*window);
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, skin::qt::ControlCenter(*control));
        Settle();
    }

    static std::filesystem::path ShotFolder() {
        auto folder = std::filesystem::path(KORVAN_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        return folder;
    }

    std::unique_ptr<skin::qt::QtMessageLoop> loop;
    skin::qt::QtWindowBackend backend;
    QtFontRegistry registry;
    std::unique_ptr<PrivateFonts> fonts;
    test::RecordingMessenger messenger;
    std::unique_ptr<CMainWnd> window;
};

TEST_F(ScreenTest, EveryShippedFontLoadsPrivately) {
    std::size_t shipped = 0;
    for (std::string_view file : kPrivateFontFiles) {
        if (std::filesystem::exists(DataDir() / file)) ++shipped;
    }
    EXPECT_EQ(fonts->LoadedCount(), shipped);
}

TEST_F(ScreenTest, WritesPicturesOfTheMainWindowAtBothDpis) {
    struct Case {
        const char* language;
        const char* suffix;
    };
    for (const Case& c : {Case{"lan_cn.xml", ""}, Case{"lang/English.xml", "_en"}}) {
        ASSERT_TRUE(skin::CResourceManager::GetInstance().LoadLanguage(c.language));
        skin::CPaintManagerUI::ReloadAllTexts();
        for (int dpi : {96, 144}) {
            const auto file =
                ShotFolder() / ("main_window_" + std::to_string(dpi) + c.suffix + ".png");
            ASSERT_TRUE(skin::qt::SaveWindowPng(*window, dpi, file)) << file;
            QImage shot(QString::fromStdString(file.string()));
            EXPECT_EQ(shot.width(), 1000 * dpi / 96);
            EXPECT_EQ(shot.height(), 640 * dpi / 96);
        }
    }
}

TEST_F(ScreenTest, WritesPicturesOfTheTrayMenu) {
    window->SendMessage(skin::msg::kTrayIcon, CMainWnd::kIconResource, skin::msg::kRButtonUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->TrayMenu() != nullptr; }, 3000));
    for (int dpi : {96, 144}) {
        const auto file = ShotFolder() / ("tray_menu_" + std::to_string(dpi) + ".png");
        EXPECT_TRUE(skin::qt::SaveWindowPng(*window->TrayMenu(), dpi, file)) << file;
    }
}

TEST_F(ScreenTest, TitleBarButtonsWorkThroughTheWidget) {
    QWidget* widget = skin::qt::WidgetOfWindow(*window);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->isVisible(); }, 3000));
    Click("minbtn");
    EXPECT_EQ(window->GetShowState(), skin::ShowState::Minimized);
    window->SendMessage(skin::msg::kSysCommand, skin::msg::kScRestore);
    Settle();
    Click("closebtn");
    EXPECT_FALSE(window->IsVisible());
    EXPECT_TRUE(window->IsWindow());
    EXPECT_FALSE(widget->isVisible());
}

}  // namespace
}  // namespace korvan::app
