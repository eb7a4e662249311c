// The main window with its device side: synchronised lighting, game events, the device-list
// reply, the routes that act on the selected device, placement and the orderly shutdown.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/MainWnd.h"
#include "devices/DeviceBase.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "panels/LightControl.h"
#include "platform/DebugLog.h"
#include "platform/hid/VirtualHidBackend.h"

namespace korvan::app {
namespace {

using catalog::Product;

std::uint32_t Word(int a, int b, int c, int d) {
    return static_cast<std::uint32_t>(a | b << 8 | c << 16 | d << 24);
}

class RecordingPages : public IPageHandlers {
  public:
    struct Call {
        MainRoute route;
        devices::CTarnisUSBDevice* device;
        std::string name;
        int index;
    };
    void Handle(MainRoute route, devices::CTarnisUSBDevice* selected, skin::TNotifyUI& msg,
                int index) override {
        calls.push_back({route, selected, msg.pSender ? msg.pSender->GetName() : "", index});
    }
    std::vector<Call> calls;
};

class MainWndDevicesTest : public test::SkinStateTest {
  protected:
    MainWndDevicesTest() {
        skin::CPaintManagerUI::SetMessageLoop(&loop);
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(DataDir() / "skin");
        EXPECT_TRUE(resources.LoadResource("res.xml"));
        RegisterCustomControls(skin::CControlFactory::GetInstance());
        ids = RegisterAppMessages();
        window =
            std::make_unique<CMainWnd>(ids, MainWndServices{.messenger = &messenger,
                                                            .trayAvailable = [] { return true; },
                                                            .devices = {backend, nullptr},
                                                            .pages = &pages});
        EXPECT_NE(window->Create(0, CMainWnd::kTitle, 0x96CA0000, 0, 0, 0, 800, 572), 0u)
            << window->BuildError();
        loop.AdvanceBy(200);
        host = window->Devices();
    }
    ~MainWndDevicesTest() override {
        if (window && window->IsWindow()) window->DestroyWindow();
    }

    // The device's interface is there: channel open, tab shown.
    devices::CTarnisUSBDevice& Connect(Product product) {
        devices::CTarnisUSBDevice* device = host->Device(product);
        EXPECT_NE(device, nullptr);
        device->CommandChannel().SetOpen(true);
        host->ShowTab(*device);
        return *device;
    }
    void Select(devices::CTarnisUSBDevice& device) {
        CDeviceOptionUI* tab = host->Selector().TabOf(device);
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(tab->SelectOption()->UserClick());
        loop.RunPending();
        ASSERT_EQ(window->SelectedDevice(), &device);
    }
    void Fire(std::string_view type, std::string_view name) {
        skin::CControlUI sender;
        sender.SetName(std::string(name));
        skin::TNotifyUI msg;
        msg.sType = std::string(type);
        msg.pSender = &sender;
        window->Notify(msg);
    }
    bool Shown(std::string_view name) const { return window->FindControl(name)->IsVisible(); }

    skin::VirtualMessageLoop loop;
    AppMessageIds ids;
    test::RecordingMessenger messenger;
    RecordingPages pages;
    std::shared_ptr<platform::VirtualHidBackend> backend =
        std::make_shared<platform::VirtualHidBackend>();
    std::unique_ptr<CMainWnd> window;
    DeviceHost* host = nullptr;
};

TEST_F(MainWndDevicesTest, SynchronisedLightingIsOfferedWithTwoDevicesAndEndsWithOne) {
    auto& keyboard = Connect(Product::Keyboard);
    panels::CLightControlUI* panel = LightPanelOf(keyboard);
    ASSERT_NE(panel, nullptr);
    skin::CControlUI* same = panel->Find("deng_same_mode");
    ASSERT_NE(same, nullptr);
    // The keyboard's lighting panel offers it in breathing, and only with a second device.
    const auto show = [&](int mode) {
        keyboard.SetLightParameters(Word(mode, 2, 1, 0), Word(1, 9, 8, 7), 0, 0, 0);
        panel->ShowLightInfo(static_cast<devices::CTarnisKeyboardDevice&>(keyboard).GetLightInfo());
    };
    show(5);
    EXPECT_FALSE(same->IsVisibleFlag());
    auto& mouse = Connect(Product::Mouse);
    EXPECT_TRUE(same->IsVisibleFlag());

    // A mode whose layout offers it without a shared effect: the button says what to choose.
    show(6);
    Select(keyboard);
    EXPECT_TRUE(same->IsVisibleFlag());
    show(21);
    Select(mouse);
    Select(keyboard);
    EXPECT_FALSE(same->IsEnabled());
    EXPECT_EQ(same->GetToolTip(), "要同步灯光，请先将所选设备设为呼吸、常亮、闪烁、光谱或关闭");

    show(5);  // breathing
    Select(mouse);
    Select(keyboard);
    EXPECT_TRUE(same->IsEnabled());
    ASSERT_TRUE(same->UserClick());
    loop.RunPending();
    EXPECT_TRUE(keyboard.LightSynced());
    EXPECT_TRUE(mouse.LightSynced());
    EXPECT_EQ(mouse.GetLightParameters()[0], Word(2, 2, 1, 0));
    EXPECT_EQ(mouse.GetLightParameters()[1], Word(1, 9, 8, 7));
    EXPECT_TRUE(host->Selector().TabOf(mouse)->IsSyncMarked());
    EXPECT_TRUE(host->Selector().TabOf(keyboard)->IsSyncMarked());

    // The mouse goes away: one tab left, nothing to synchronise with.
    host->HideLostTab(mouse);
    EXPECT_FALSE(same->IsVisibleFlag());
    EXPECT_FALSE(keyboard.LightSynced());
    EXPECT_FALSE(mouse.LightSynced());
    EXPECT_FALSE(host->Selector().TabOf(keyboard)->IsSyncMarked());
}

TEST_F(MainWndDevicesTest, AGameEventSwitchesTheSelectedDeviceForFiveSeconds) {
    auto& keyboard = Connect(Product::Keyboard);
    keyboard.SetLightParameters(Word(6, 4, 0, 0), 0, 0, 0, 0);
    keyboard.SetLightSynced(true);
    const skin::UINT gameStart = ids.game[0];
    const skin::UINT gameKill = ids.game[2];

    window->SendMessage(gameStart, 0, 12);
    EXPECT_EQ(keyboard.GetLightParameters()[0], Word(12, 4, 0, 0));
    EXPECT_FALSE(keyboard.LightSynced());
    loop.AdvanceBy(4999);
    EXPECT_EQ(keyboard.GetLightParameters()[0] & 0xFF, 12u);
    loop.AdvanceBy(1);
    EXPECT_EQ(keyboard.GetLightParameters()[0], Word(6, 4, 0, 0));
    // Once only: a later choice of the user stays.
    keyboard.SetLightParameters(Word(9, 4, 0, 0), 0, 0, 0, 0);
    loop.AdvanceBy(10000);
    EXPECT_EQ(keyboard.GetLightParameters()[0] & 0xFF, 9u);
    keyboard.SetLightParameters(Word(6, 4, 0, 0), 0, 0, 0, 0);

    // Other kinds keep the remembered mode; a mode outside 1-20 is remembered as 1.
    window->SendMessage(gameKill, 1, 3);
    loop.AdvanceBy(5000);
    EXPECT_EQ(keyboard.GetLightParameters()[0] & 0xFF, 6u);
    keyboard.SetLightParameters(Word(30, 4, 0, 0), 0, 0, 0, 0);
    window->SendMessage(gameStart, 0, 3);
    loop.AdvanceBy(5000);
    EXPECT_EQ(keyboard.GetLightParameters()[0] & 0xFF, 1u);

    // Modes the device does not have are refused.
    window->SendMessage(gameStart, 0, 200);
    EXPECT_EQ(keyboard.GetLightParameters()[0] & 0xFF, 1u);
}

TEST_F(MainWndDevicesTest, AGameEventWithoutADeviceDoesNothing) {
    window->SendMessage(ids.game[1], 0, 3);
    loop.AdvanceBy(6000);
    for (devices::CTarnisUSBDevice* device : host->AllDevices())
        EXPECT_EQ(device->GetLightParameters()[0], 0u);
}

TEST_F(MainWndDevicesTest, TheDeviceListGoesToWorkToolWhenItListens) {
    window->SendMessage(ids.deviceListQuery, 0, 0);
    EXPECT_TRUE(messenger.sentTo.empty());

    messenger.listening = "WorkTool";
    window->SendMessage(ids.deviceListQuery, 0, 0);
    ASSERT_EQ(messenger.sentTo.size(), 1u);
    const platform::BusMessage& reply = messenger.sentTo[0].second;
    EXPECT_EQ(reply.name, "WM_COPYDATA");
    EXPECT_EQ(reply.wParam, 5u);
    ASSERT_EQ(reply.data.size(), 1024u);
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < reply.data.size(); i += 4)
        words.push_back(reply.data[i] | reply.data[i + 1] << 8 | reply.data[i + 2] << 16 |
                        static_cast<std::uint32_t>(reply.data[i + 3]) << 24);
    const std::vector<std::uint32_t> head = {
        2, 3, 0, 2, 4, 0x320F, 0x50EF, 2, 0x320F, 0x5055, 1, 0x320F, 0x1004, 3, 0x0C76, 0x1630, 7};
    EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.begin() + 17), head);
    for (std::size_t i = 17; i < words.size(); ++i) EXPECT_EQ(words[i], 0u) << i;
}

TEST_F(MainWndDevicesTest, PageRoutesReachThePagesWithTheSelectedDevice) {
    platform::ScopedDebugCapture capture;
    Fire("click", "color_option_3");
    Fire("timer", "root");
    EXPECT_TRUE(pages.calls.empty()) << "no device selected";
    // Every notification but the timers' is written to the debugger.
    EXPECT_TRUE(capture.Contains("notify: click color_option_3"));
    EXPECT_FALSE(capture.Contains("notify: timer"));

    auto& keyboard = Connect(Product::Keyboard);
    Select(keyboard);
    pages.calls.clear();
    Fire("click", "color_option_3");
    Fire("killfocus", "macro_delay");
    Fire("selectchanged", "key_Op_tab");
    ASSERT_EQ(pages.calls.size(), 3u);
    EXPECT_EQ(pages.calls[0].route, MainRoute::Lighting);
    EXPECT_EQ(pages.calls[0].device, &keyboard);
    EXPECT_EQ(pages.calls[0].index, 3);
    EXPECT_EQ(pages.calls[1].route, MainRoute::MacroEditor);
    // A function tab shows the device's panel, then the profile panel follows.
    EXPECT_EQ(keyboard.GetFunctionType(), 2);
    EXPECT_EQ(pages.calls[2].route, MainRoute::FunctionTab);
    EXPECT_EQ(pages.calls[2].index, 2);

    // The profile combo switches 400 ms after the choice.
    pages.calls.clear();
    Fire("itemselect", "device_profile_combo");
    loop.AdvanceBy(399);
    EXPECT_TRUE(pages.calls.empty());
    loop.AdvanceBy(1);
    // The keyboard page has no profile combo yet: nothing to switch.
    EXPECT_TRUE(pages.calls.empty());
}

TEST_F(MainWndDevicesTest, TheNoDeviceButtonHidesUntilADeviceComes) {
    window->ShowWindow(true);
    skin::CControlUI* button = window->FindControl("nodevice_ok_btn");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->UserClick());
    loop.RunPending();
    EXPECT_FALSE(window->IsVisible());
    Connect(Product::Mouse);
    loop.RunPending();
    EXPECT_TRUE(window->IsVisible());
    // Hidden by the person afterwards, it stays hidden when another device comes.
    Fire("click", "closebtn");
    loop.RunPending();
    ASSERT_FALSE(window->IsVisible());
    Connect(Product::Keyboard);
    loop.RunPending();
    EXPECT_FALSE(window->IsVisible());
}

TEST_F(MainWndDevicesTest, SelectorArrowsMoveBetweenVisibleTabsAndStopAtTheEnds) {
    auto& mouse = Connect(Product::Mouse);
    auto& keyboard = Connect(Product::Keyboard);
    Select(mouse);
    Fire("click", "device_select_prev");
    EXPECT_EQ(window->SelectedDevice(), &mouse);
    Fire("click", "device_select_next");
    EXPECT_EQ(window->SelectedDevice(), &keyboard);
    Fire("click", "device_select_next");
    EXPECT_EQ(window->SelectedDevice(), &keyboard);
}

TEST_F(MainWndDevicesTest, HiddenToTheTrayTheKeyboardAndMouseKnowNobodySeesThem) {
    auto& keyboard = Connect(Product::Keyboard);
    auto& mouse = Connect(Product::Mouse);
    auto& pad = Connect(Product::MousePad);
    ASSERT_TRUE(window->FindControl("closebtn")->UserClick());
    loop.RunPending();
    EXPECT_TRUE(keyboard.WindowHidden());
    EXPECT_TRUE(mouse.WindowHidden());
    EXPECT_FALSE(pad.WindowHidden());
    // The capture thread's first pass, ending after the user hid the window, leaves it hidden.
    window->SendMessage(CMainWnd::kMsgFirstCapturePass);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_TRUE(keyboard.WindowHidden());

    auto& tray = const_cast<skin::CTrayIcon&>(window->Tray());
    ASSERT_TRUE(tray.UserMouse(skin::msg::kLButtonUp));
    loop.RunPending();
    EXPECT_FALSE(keyboard.WindowHidden());
    ASSERT_TRUE(tray.UserMouse(skin::msg::kLButtonUp));
    loop.RunPending();
    EXPECT_TRUE(keyboard.WindowHidden());
    window->SendMessage(ids.product, 0, 1);
    EXPECT_FALSE(keyboard.WindowHidden());
}

// Every device's picture is refreshed on one common beat of the clock, whenever its timer
// started: the window wakes and paints once per period for all of them.
TEST_F(MainWndDevicesTest, PicturesRefreshOnACommonBeat) {
    auto& mouse = Connect(Product::Mouse);
    Select(mouse);
    for (const std::uint32_t offset : {7u, 31u}) {
        loop.AdvanceBy(offset);
        host->StartTimer(mouse, devices::TabTimer::Refresh, devices::kRefreshFirstMs);
        loop.AdvanceBy(200);
        mouse.SetLedColour(0, Word(static_cast<int>(offset), 0x20, 0x30, 0xFF));
        int waited = 0;
        while (mouse.LightButton(0)->Led().red != offset && waited++ < 100) loop.AdvanceBy(1);
        ASSERT_EQ(mouse.LightButton(0)->Led().red, offset);
        EXPECT_EQ(loop.Now() % devices::kRefreshPeriodMs, 0u) << offset;
    }
}

TEST_F(MainWndDevicesTest, SuspendReleasesLightingControlAndResumeReturnsIt) {
    auto& keyboard = Connect(Product::Keyboard);
    window->SendMessage(skin::msg::kPowerBroadcast, 4, 0);
    EXPECT_FALSE(keyboard.SoftwareLightControl());
    window->SendMessage(skin::msg::kPowerBroadcast, 18, 0);
    EXPECT_TRUE(keyboard.SoftwareLightControl());
    // Resumed while switched off, it stays off.
    ASSERT_TRUE(window->FindControl("control_light_status")->UserClick());
    loop.RunPending();
    window->SendMessage(skin::msg::kPowerBroadcast, 4, 0);
    window->SendMessage(skin::msg::kPowerBroadcast, 18, 0);
    EXPECT_FALSE(keyboard.SoftwareLightControl());
}

TEST_F(MainWndDevicesTest, ADisplayChangeIsRememberedAndPlacesTheWindowAgain) {
    EXPECT_EQ(window->Screen(), (ScreenSize{1366, 768}));
    skin::SetFallbackScreen(skin::Rect{0, 0, 1920, 1080});
    window->SendMessage(skin::msg::kDisplayChange, 32, 1080 << 16 | 1920);
    EXPECT_EQ(window->Screen(), (ScreenSize{1920, 1080}));
    EXPECT_EQ(window->Dpi(), 144);
    EXPECT_EQ(window->GetRect(), (skin::Rect{210, 60, 1710, 1020}));
}

TEST_F(MainWndDevicesTest, ShutdownStopsEveryThreadBeforeTheLoopEnds) {
    platform::ScopedDebugCapture capture;
    Connect(Product::Keyboard);
    EXPECT_TRUE(window->Sync().ThreadRunning());
    window->Close(0);
    loop.RunPending();
    EXPECT_FALSE(window->IsWindow());
    EXPECT_FALSE(window->Sync().ThreadRunning());
    EXPECT_TRUE(loop.IsQuitting());
    const auto lines = capture.Lines();
    const auto at = [&](std::string_view text) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(text) != l.npos; }) -
               lines.begin();
    };
    EXPECT_LT(at("退出测试"), at("同步灯光线程设定退出"));
    EXPECT_LT(at("同步灯光线程设定退出"), at("所有对象处于激发状态"));
    EXPECT_LT(at("所有对象处于激发状态"), static_cast<std::ptrdiff_t>(lines.size()));
}

}  // namespace
}  // namespace korvan::app
