/*
 * Drives WindowImplBase through a test window whose hooks record every notification and message it
 * sees. The tests cover creation from skin markup, builds that fail, modal dialogs and their
 * results, refused closes, window timers and posts, menus, pre-message filters and per-type notify
 * handlers, and a tray icon reported to a fake backend. The virtual loop is pumped by hand, so
 * queued effects appear only after RunPending or AdvanceBy.
 */
#include <gtest/gtest.h>

#include "SkinTestSupport.h"
#include "platform/DebugLog.h"
#include "skin/Menu.h"
#include "skin/TrayIcon.h"

namespace korvan::skin {
namespace {

using test::SkinTest;
using ::testing::ElementsAre;

class TestWindow : public WindowImplBase {
  public:
    // GetSkinFile hands this markup to the base class, which builds the tree from it.
    explicit TestWindow(std::string skin) : skin_(std::move(skin)) {}
    std::string_view GetWindowClassName() const override { return "TestWnd"; }
    std::string GetSkinFile() override { return skin_; }
    void InitWindow() override { events.push_back("InitWindow"); }
    // Records the type and sender before the test's own handler runs. It then lets the base
    // dispatch, which runs handlers registered with OnNotifyType.
    void Notify(TNotifyUI& msg) override {
        events.push_back(msg.sType + ":" + (msg.pSender ? msg.pSender->GetName() : ""));
        if (onNotify) onNotify(msg);
        WindowImplBase::Notify(msg);
    }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override {
        // Menu clicks carry a MenuCmd in wParam. Tray, timer and high user messages are recorded
        // as id/wParam/lParam, and every message still goes to the base.
        if (uMsg == msg::kMenuClick) {
            const MenuCmd* cmd = MenuCmdFrom(wParam);
            events.push_back("menu:" + cmd->name);
            handled = true;
        } else if (uMsg == msg::kTrayIcon || uMsg == msg::kTimer || uMsg >= msg::kUser + 500) {
            events.push_back("msg:" + std::to_string(uMsg) + "/" + std::to_string(wParam) + "/" +
                             std::to_string(lParam));
            handled = true;
        }
        return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, handled) + 0;
    }
    // The base runs first and handled is then overwritten: setting it to true keeps the window
    // open.
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override {
        events.push_back("close");
        WindowImplBase::OnClose(uMsg, wParam, lParam, handled);
        handled = refuseClose;
        return 0;
    }

    std::vector<std::string> events;
    std::function<void(TNotifyUI&)> onNotify;
    bool refuseClose = false;

  private:
    std::string skin_;
};

constexpr const char* kDialog = R"(<Window size="300,200" caption="0,0,0,30">
    <VerticalLayout name="root"><Button name="okbtn"/><Button name="closebtn"/></VerticalLayout>
  </Window>)";

class WindowTest : public SkinTest {};

TEST_F(WindowTest, CreationRunsTheInitHookThenWindowInitFromTheLoop) {
    TestWindow window(kDialog);
    // InitWindow runs inside Create, and the window takes the layout's 300×200.
    ASSERT_NE(window.Create(0, "KORVAN K7", style::kPopup, 0), 0u);
    EXPECT_EQ(window.GetRect(), (Rect{0, 0, 300, 200}));  // the layout's size
    EXPECT_THAT(window.events, ElementsAre("InitWindow"));
    // windowinit is posted, so it arrives only after the pump.
    loop.RunPending();
    EXPECT_THAT(window.events, ElementsAre("InitWindow", "windowinit:root"));
    window.ResizeClient(400, 250);
    EXPECT_EQ(window.PaintManager().GetClientSize(), (Size{400, 250}));
    EXPECT_EQ(window.events.back(), "windowsize:root");
    window.CenterWindow();
    // On the 1920×1080 fallback screen, a 400×250 window centres at (1920−400)/2=760 across and
    // (1080−250)/2=415 down.
    EXPECT_EQ(window.GetRect(), (Rect{760, 415, 1160, 665}));
}

TEST_F(WindowTest, ALayoutThatDoesNotBuildCreatesNoWindow) {
    platform::ScopedDebugCapture capture;
    TestWindow window("<Window><Nonsense/></Window>");
    // No window is made. The build error names the unknown element, and the debug log repeats it.
    EXPECT_EQ(window.Create(0, "x", 0, 0), 0u);
    EXPECT_FALSE(window.IsWindow());
    EXPECT_NE(window.BuildError().find("Nonsense"), std::string::npos);
    EXPECT_TRUE(capture.Contains("no control for element 'Nonsense'"));
}

TEST_F(WindowTest, ModalDialogEndsWithItsResult) {
    TestWindow owner(kDialog);
    owner.Create(0, "owner", style::kVisible, 0);
    TestWindow dialog(kDialog);
    dialog.Create(owner.GetHWND(), "MsgWnd", style::kPopup, 0);
    dialog.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == "click" && msg.pSender->GetName() == "okbtn") dialog.Close(1);
        if (msg.sType == "click" && msg.pSender->GetName() == "closebtn") dialog.Close(0);
    };
    bool ownerDisabledMeanwhile = false;
    // Runs inside ShowModal's loop while the owner is disabled. The ok click closes the dialog
    // with 1, which ShowModal returns after re-enabling the owner.
    loop.Post([&] {
        ownerDisabledMeanwhile = !owner.IsEnabled() && dialog.IsModal();
        dialog.FindControl("okbtn")->UserClick();
    });
    EXPECT_EQ(dialog.ShowModal(), 1u);
    EXPECT_TRUE(ownerDisabledMeanwhile);
    EXPECT_TRUE(owner.IsEnabled());
    EXPECT_FALSE(dialog.IsWindow());
    // The tree outlives the window, so the caller can read what the user chose.
    EXPECT_NE(dialog.FindControl("okbtn"), nullptr);
}

TEST_F(WindowTest, AWindowMayRefuseToClose) {
    TestWindow window(kDialog);
    window.Create(0, "SetWnd", style::kVisible, 0);
    window.refuseClose = true;
    // The close is posted and then refused in OnClose. Only the second close destroys the window,
    // and both reach OnClose.
    window.Close(0);
    loop.RunPending();
    EXPECT_TRUE(window.IsWindow());
    window.refuseClose = false;
    window.Close(3);
    loop.RunPending();
    EXPECT_FALSE(window.IsWindow());
    EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "close"), 2);
}

TEST_F(WindowTest, WindowTimersAndMessagesReachHandleMessage) {
    TestWindow window(kDialog);
    window.Create(0, "main", 0, 0);
    WindowHandle hwnd = window.GetHWND();
    window.SetTimer(1011, 100);
    window.PostMessage(msg::kUser + 600, 1, 2);
    // The post was queued before the 100 ms timer fired, so it is recorded just ahead of the
    // timer.
    loop.AdvanceBy(100);
    EXPECT_EQ(window.events[window.events.size() - 2], "msg:1624/1/2");
    EXPECT_EQ(window.events.back(), "msg:275/1011/0");
    window.KillTimer(1011);
    window.DestroyWindow();
    loop.AdvanceBy(500);
    // DestroyWindow unregisters the handle, so a later post to it fails.
    EXPECT_FALSE(loop.PostMessage(hwnd, msg::kUser + 600));  // a stale handle reaches nothing
}

TEST_F(WindowTest, MenuItemReachesTheOwnerByName) {
    TestWindow owner(kDialog);
    owner.Create(0, "main", style::kVisible, 0);
    const char* menuXml = R"(<Menu>
        <MenuElement name="setwnd_menu" text="settings"/>
        <MenuElement name="more"><MenuElement name="about_menu"/></MenuElement>
        <MenuElement name="off_menu" enabled="false"/>
        <MenuElement name="exit" text="quit" userdata="bye"/>
      </Menu>)";
    CMenuWnd menu;
    ASSERT_TRUE(menu.Init(owner.GetHWND(), menuXml, Point{100, 200}));
    EXPECT_TRUE(menu.IsVisible());
    // Disabled items, an item holding a sub-menu, and unknown names choose nothing.
    EXPECT_FALSE(menu.UserChoose("off_menu"));
    EXPECT_FALSE(menu.UserChoose("more"));  // opens a sub-menu, chooses nothing
    EXPECT_FALSE(menu.UserChoose("nothing"));
    // Choosing sends the item's name to the owner and closes the menu.
    EXPECT_TRUE(menu.UserChoose("exit"));
    EXPECT_EQ(owner.events.back(), "menu:exit");
    EXPECT_FALSE(menu.IsWindow());
    // A nested item is chosen by its own name.
    CMenuWnd second;
    ASSERT_TRUE(second.Init(owner.GetHWND(), menuXml, Point{}));
    EXPECT_TRUE(second.UserChoose("about_menu"));
    EXPECT_EQ(owner.events.back(), "menu:about_menu");
}

struct SwallowFilter : IMessageFilterUI {
    // Swallows only key-down messages, answering 1. Everything else is recorded and passed on.
    LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& handled) override {
        seen.push_back(uMsg);
        handled = uMsg == msg::kKeyDown;
        return handled ? 1 : 0;
    }
    std::vector<UINT> seen;
};

TEST_F(WindowTest, MessageFiltersSeeMessagesFirstAndMaySwallowThem) {
    TestWindow window(kDialog);
    window.Create(0, "main", 0, 0);
    SwallowFilter pre;
    window.PaintManager().AddPreMessageFilter(&pre);
    // The filter's 1 comes back to the sender. The user message passes through the filter and
    // reaches HandleCustomMessage.
    EXPECT_EQ(window.SendMessage(msg::kKeyDown, 65), 1);
    window.SendMessage(msg::kUser + 700, 3);
    EXPECT_THAT(pre.seen, ElementsAre(msg::kKeyDown, msg::kUser + 700));
    EXPECT_EQ(window.events.back(), "msg:1724/3/0");  // passed on; the key never arrived
    EXPECT_TRUE(window.PaintManager().RemovePreMessageFilter(&pre));
    // A pump handler registered by type runs from the default Notify.
    int clicks = 0;
    window.OnNotifyType("click", [&](TNotifyUI&) { ++clicks; });
    window.FindControl("okbtn")->UserClick();
    EXPECT_EQ(clicks, 1);
}

// Logs creations, destructions and tray changes by title or tooltip, counts other changes, and
// reports a 1366×768 monitor and a fixed cursor.
struct FakeBackend : IWindowBackend {
    void WindowCreated(CWindowWnd& w) override { log.push_back("created:" + w.GetTitle()); }
    void WindowDestroyed(CWindowWnd& w) override { log.push_back("destroyed:" + w.GetTitle()); }
    void WindowChanged(CWindowWnd&) override { ++changes; }
    void TrayChanged(CTrayIcon& t) override {
        log.push_back(std::string("tray:") + (t.IsVisible() ? t.GetTooltipText() : "gone"));
    }
    Rect MonitorRect(const CWindowWnd*) const override { return Rect{0, 0, 1366, 768}; }
    Point CursorPos() const override { return Point{5, 6}; }
    std::vector<std::string> log;
    int changes = 0;
};

TEST_F(WindowTest, TrayIconSendsMouseMessagesToItsWindowAndTheBackendHearsOfIt) {
    FakeBackend backend;
    SetWindowBackend(&backend);
    {
        TestWindow window(kDialog);
        window.Create(0, "KORVAN K7", 0, 0);
        CTrayIcon tray;
        tray.CreateTrayIcon(window.GetHWND(), 107, "KORVAN K7");
        // Each mouse action is posted to the window as a tray message, with icon id 107 in wParam
        // and the mouse message in lParam.
        EXPECT_TRUE(tray.UserMouse(msg::kRButtonUp));
        EXPECT_TRUE(tray.UserMouse(msg::kLButtonUp));
        loop.RunPending();
        EXPECT_THAT(std::vector(window.events.end() - 2, window.events.end()),
                    ElementsAre("msg:1025/107/517", "msg:1025/107/514"));
        tray.DeleteTrayIcon();
        // A deleted icon takes no more mouse input.
        EXPECT_FALSE(tray.UserMouse(msg::kLButtonUp));
        window.CenterWindow();
        // The backend's monitor replaces the fallback screen, so the window centres at
        // (1366−300)/2.
        EXPECT_EQ(window.GetRect().left, (1366 - 300) / 2);
        EXPECT_EQ(CursorPosition(), (Point{5, 6}));
        window.DestroyWindow();
    }
    // Cleared only after the window's scope ends, so the backend still hears of the destruction.
    SetWindowBackend(nullptr);
    EXPECT_THAT(backend.log, ElementsAre("created:KORVAN K7", "tray:KORVAN K7", "tray:gone",
                                         "destroyed:KORVAN K7"));
    EXPECT_GT(backend.changes, 0);
}

}  // namespace
}  // namespace korvan::skin
