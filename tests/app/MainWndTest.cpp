#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "AppTestSupport.h"
#include "app/MainWnd.h"
#include "platform/DebugLog.h"
#include "skin/AttributeValues.h"
#include "skin/Containers.h"
#include "skin/Labels.h"

namespace korvan::app {
namespace {

using test::RecordingMessenger;
using test::Sent;
using ::testing::Contains;
using ::testing::ElementsAre;

class MainWndTest : public test::SkinStateTest {
  protected:
    MainWndTest() {
        skin::CPaintManagerUI::SetMessageLoop(&loop);
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(DataDir() / "skin");
        EXPECT_TRUE(resources.LoadResource("res.xml"));
        ids = RegisterAppMessages();
    }

    // Creates the window as the program does and lets its initialisation run.
    void Open(bool trayAvailable = true, bool startHidden = false) {
        window = std::make_unique<CMainWnd>(
            ids, MainWndServices{.messenger = &messenger,
                                 .trayAvailable = [trayAvailable] { return trayAvailable; },
                                 .startHidden = startHidden});
        ASSERT_NE(window->Create(0, CMainWnd::kTitle, 0x96CA0000, 0, 0, 0, 800, 572), 0u)
            << window->BuildError();
        window->CenterWindow();
        loop.AdvanceBy(200);  // "windowinit" and the first placement
    }

    void Click(std::string_view name) {
        skin::CControlUI* control = window->FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->UserClick()) << name;
        loop.RunPending();
    }

    bool Centred() const {
        const skin::Rect monitor = skin::MonitorRectOf(window.get());
        const skin::Rect r = window->GetRect();
        return r.left - monitor.left == monitor.right - r.right &&
               r.top - monitor.top == monitor.bottom - r.bottom;
    }

    skin::VirtualMessageLoop loop;
    AppMessageIds ids;
    RecordingMessenger messenger;
    std::unique_ptr<CMainWnd> window;
};

TEST_F(MainWndTest, BuildsFromTheShippedSkinWithEveryNamedControl) {
    platform::ScopedDebugCapture capture;
    Open();
    EXPECT_EQ(window->GetTitle(), "KORVAN K7");
    EXPECT_EQ(window->GetIconResource(), 107);
    for (const char* name :
         {"root", "closebtn", "minbtn", "maxbtn", "restorebtn", "skinbtn", "setbtn", "gamemodebtn",
          "cloudbtn", "smarteyesbtn", "device_select_layout", "device_select_prev",
          "device_select_next", "device_switch", "device_power_switch", "No_device_Link",
          "nodevice_ok_btn", "control_light_status"}) {
        EXPECT_NE(window->FindControl(name), nullptr) << name;
    }
    EXPECT_NE(dynamic_cast<skin::CTabLayoutUI*>(window->FindControl("device_switch")), nullptr);
    EXPECT_NE(dynamic_cast<skin::CTabLayoutUI*>(window->FindControl("device_power_switch")),
              nullptr);
    EXPECT_TRUE(capture.Contains("InitWindow"));
    // The default language is loaded before the window shows: keys read as Chinese.
    EXPECT_EQ(window->FindControl("nodevice_ok_btn")->GetText(), "隐藏，连接后显示");
    // No device yet: the notice is up, and the application took lighting control.
    EXPECT_TRUE(window->FindControl("No_device_Link")->IsVisible());
    EXPECT_THAT(messenger.sent, ElementsAre(Sent{std::string(kLightControlChangedMessage), 1, 1}));
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(window->Tray().IsVisible());
    EXPECT_EQ(window->Tray().GetIconId(), 107);
    EXPECT_EQ(window->Tray().GetTooltipText(), "KORVAN K7");
}

TEST_F(MainWndTest, MinimizedStartStaysInTheTrayAndShowsWithoutOne) {
    Open(/*trayAvailable=*/true, /*startHidden=*/true);
    loop.AdvanceBy(1000);  // the placement timers keep it hidden
    EXPECT_FALSE(window->IsVisible());
    EXPECT_TRUE(window->Tray().IsVisible());
    window.reset();
    Open(/*trayAvailable=*/false, /*startHidden=*/true);
    EXPECT_TRUE(window->IsVisible()) << "nothing would bring it back";
}

TEST_F(MainWndTest, ShippedLanguagesTranslateEveryKeyOfTheMainWindow) {
    Open();
    for (const char* file : {"lang/English.xml", "lang/SimplifiedChinese.xml", "lan_cn.xml"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(skin::CResourceManager::GetInstance().LoadLanguage(file));
        window->PaintManager().GetRoot()->FindControl([](skin::CControlUI& c) {
            // Keys are the texts with an underscore; no translation has one.
            const std::string& key = c.GetTextKey();
            if (key.find('_') != std::string::npos) {
                EXPECT_TRUE(skin::CResourceManager::GetInstance().Translate(key))
                    << c.GetName() << ": " << key;
            }
            EXPECT_EQ(c.GetToolTip().find('_'), std::string::npos) << c.GetName();
            return false;
        });
    }
}

// Every picture the layout names, and those the device tabs and power views will name, exist
// at both pixel densities.
TEST_F(MainWndTest, EveryPictureExistsAtBothDensities) {
    Open();
    std::vector<std::string> files;
    window->PaintManager().GetRoot()->FindControl([&](skin::CControlUI& c) {
        for (const auto& [slot, description] : c.Images()) {
            files.push_back(skin::ImageFileOf(description));
        }
        return false;
    });
    EXPECT_GT(files.size(), 30u);
    for (const char* prefix : {"kb_", "ms_", "soft_mp_", "hard_mp_", "hd_", "hub_", "unknow_"}) {
        for (const char* state : {"device_normal", "device_selected", "device_synchro_normal",
                                  "device_synchro_selected"}) {
            files.push_back(std::string("common/device_ico/") + prefix + state + ".png");
        }
    }
    for (const char* power : {"powered", "powering", "power", "Phone_type_iphone",
                              "Phone_type_samsung", "Phone_type_other", "Phone_type_no_device"}) {
        files.push_back(std::string("power/") + power + ".png");
    }
    files.push_back("common/background.png");
    const auto skinFolder = DataDir() / "skin";
    for (const std::string& file : files) {
        EXPECT_TRUE(std::filesystem::exists(skinFolder / file)) << file;
        std::string sharp = file.substr(0, file.size() - 4) + "@1.5x.png";
        EXPECT_TRUE(std::filesystem::exists(skinFolder / sharp)) << sharp;
    }
}

TEST_F(MainWndTest, CloseHidesToTheTrayAndALeftClickBringsItBackCentredAndRaised) {
    Open();
    Click("closebtn");
    EXPECT_FALSE(window->IsVisible());
    EXPECT_TRUE(window->IsWindow());
    EXPECT_TRUE(window->Tray().IsVisible());
    EXPECT_FALSE(loop.IsQuitting());

    skin::CTrayIcon& tray = const_cast<skin::CTrayIcon&>(window->Tray());
    ASSERT_TRUE(tray.UserMouse(skin::msg::kLButtonUp));
    loop.RunPending();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(Centred());
    EXPECT_TRUE(window->IsTopMost());
    loop.AdvanceBy(10);
    EXPECT_FALSE(window->IsTopMost());

    // A second left click while shown hides it again.
    ASSERT_TRUE(tray.UserMouse(skin::msg::kLButtonUp));
    loop.RunPending();
    EXPECT_FALSE(window->IsVisible());
}

TEST_F(MainWndTest, TrayMenuExitEndsTheMessageLoop) {
    platform::ScopedDebugCapture capture;
    Open();
    skin::CTrayIcon& tray = const_cast<skin::CTrayIcon&>(window->Tray());
    ASSERT_TRUE(tray.UserMouse(skin::msg::kRButtonUp));
    loop.RunPending();
    EXPECT_EQ(window->TrayMenu(), nullptr);  // the menu follows 10 ms later
    loop.AdvanceBy(10);
    ASSERT_NE(window->TrayMenu(), nullptr);
    EXPECT_EQ(window->TrayMenu()->GetOwner(), window->GetHWND());
    ASSERT_TRUE(window->TrayMenu()->UserChoose("exit"));
    loop.RunPending();
    EXPECT_FALSE(window->IsWindow());
    EXPECT_FALSE(window->Tray().IsVisible());
    EXPECT_TRUE(loop.IsQuitting());
    EXPECT_TRUE(capture.Contains("退出测试"));
}

TEST_F(MainWndTest, WithoutATrayCloseEndsTheProgram) {
    Open(/*trayAvailable=*/false);
    Click("closebtn");
    EXPECT_FALSE(window->IsWindow());
    EXPECT_TRUE(loop.IsQuitting());
}

TEST_F(MainWndTest, MinimiseAndTheProductMessageRestoreAndRaise) {
    platform::ScopedDebugCapture capture;
    Open();
    Click("minbtn");
    EXPECT_EQ(window->GetShowState(), skin::ShowState::Minimized);
    window->FindControl("No_device_Link")->SetVisible(false);

    ASSERT_TRUE(window->PostMessage(ids.product, 0, 1));
    loop.RunPending();
    EXPECT_EQ(window->GetShowState(), skin::ShowState::Normal);
    EXPECT_TRUE(window->IsTopMost());
    EXPECT_TRUE(window->FindControl("No_device_Link")->IsVisible());
    EXPECT_TRUE(capture.Contains("app: brought forward"));
    loop.AdvanceBy(10);
    EXPECT_FALSE(window->IsTopMost());

    // A hidden window comes back too.
    Click("closebtn");
    ASSERT_TRUE(window->PostMessage(ids.product, 0, 1));
    loop.RunPending();
    EXPECT_TRUE(window->IsVisible());
}

TEST_F(MainWndTest, NoDeviceOkHidesTheWindowToTheTray) {
    Open();
    Click("nodevice_ok_btn");
    EXPECT_FALSE(window->IsVisible());
    EXPECT_TRUE(window->IsWindow());
}

TEST_F(MainWndTest, WithoutATrayNoDeviceOkOnlyDismissesTheNotice) {
    Open(/*trayAvailable=*/false);
    Click("nodevice_ok_btn");
    EXPECT_TRUE(window->IsVisible());
    EXPECT_FALSE(window->FindControl("No_device_Link")->IsVisible());
}

TEST_F(MainWndTest, PlacementFollowsTheMonitorSize) {
    struct Case {
        skin::Rect monitor;
        int dpi;
        skin::Rect expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 144, {210, 60, 1710, 1020}},
        {{0, 0, 1366, 768}, 96, {183, 64, 1183, 704}},
        {{1920, 0, 3840, 1200}, 144, {2130, 120, 3630, 1080}},
        {{0, 0, 1500, 1080}, 96, {250, 220, 1250, 860}},  // not wider than 1500
    };
    Open();
    for (const Case& c : cases) {
        skin::SetFallbackScreen(c.monitor);
        window->PlaceWindow();
        EXPECT_EQ(window->Dpi(), c.dpi);
        EXPECT_EQ(window->PaintManager().GetDPI(), c.dpi);
        EXPECT_EQ(window->GetRect(), c.expected);
        EXPECT_TRUE(window->IsVisible());
    }
    // A hidden window stays hidden.
    Click("closebtn");
    window->PlaceWindow();
    EXPECT_FALSE(window->IsVisible());
}

TEST_F(MainWndTest, LightingControlSwitchesFromTheFooterAndFromOutside) {
    Open();
    messenger.sent.clear();
    auto* status = window->FindControl("control_light_status");
    Click("control_light_status");
    EXPECT_FALSE(window->LightControl());
    EXPECT_EQ(status->GetTextKey(), "不控制灯光");
    EXPECT_THAT(messenger.sent, ElementsAre(Sent{std::string(kLightControlChangedMessage), 1, 0}));

    struct Case {
        skin::WPARAM w;
        skin::LPARAM l;
        bool expected;
    };
    // Only a first parameter of 1 with a second of 0 or 1 counts; nothing is broadcast back.
    for (const Case& c :
         {Case{1, 1, true}, Case{0, 0, true}, Case{1, 7, true}, Case{1, 0, false}}) {
        window->SendMessage(ids.setLightControl, c.w, c.l);
        EXPECT_EQ(window->LightControl(), c.expected) << c.w << "," << c.l;
    }
    EXPECT_EQ(status->GetTextKey(), "不控制灯光");
    EXPECT_EQ(messenger.sent.size(), 1u);
}

}  // namespace
}  // namespace korvan::app
