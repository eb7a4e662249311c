// Skin windows as real top-level widgets: geometry and state, caption dragging, menus, modal
// dialogs, the tray icon, DPI and the tree's changes reaching the screen.
#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>
#include <map>

#include "SkinQtTestSupport.h"
#include "skin/Containers.h"
#include "skin/Menu.h"
#include "skin/TrayIcon.h"
#include "skin/qt/SkinToolTip.h"
#include "skin/qt/SubMenuPopup.h"

namespace korvan::skin::qt::test {
namespace {

using ::testing::ElementsAre;

class WindowTest : public RendererTest {};

constexpr const char* kMain = R"(<Window size="400,300" caption="0,0,0,30">
  <VerticalLayout bkcolor="#FF101418">
    <HorizontalLayout name="title_layout" height="30" bkcolor="#FF1A1E24">
      <Label name="title_label" text="KORVAN K7" textcolor="#FFFFFFFF"/>
      <Button name="closebtn" width="30" text="x"/>
    </HorizontalLayout>
    <Button name="first_btn" height="40" bkcolor="#FF2A2F38"/>
    <Button name="second_btn" height="40" bkcolor="#FF3D8BFF"/>
    <Control/>
  </VerticalLayout>
</Window>)";

TEST_F(WindowTest, WidgetMirrorsTheWindow) {
    TestWindow& w = Open(kMain);
    QWidget* widget = Widget(w);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(widget->geometry(), QRect(40, 40, 400, 300));
    EXPECT_EQ(widget->windowTitle(), "test");

    w.SetTitle("KORVAN K7");
    w.SetRect(Rect{10, 20, 510, 420});
    Settle();
    EXPECT_EQ(widget->windowTitle(), "KORVAN K7");
    EXPECT_EQ(widget->geometry(), QRect(10, 20, 500, 400));
    EXPECT_EQ(w.FindControl("first_btn")->GetPos().right, 500);

    w.ShowWindow(false);
    EXPECT_FALSE(widget->isVisible());
    w.ShowWindow(true);
    EXPECT_TRUE(widget->isVisible());
}

TEST_F(WindowTest, CaptionDragsTheWindowButItsButtonsStillClick) {
    TestWindow& w = Open(kMain);
    QWidget* widget = Widget(w);
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(widget, QPoint(150, 30));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(150, 30));
    Settle();
    EXPECT_EQ(w.GetRect(), (Rect{90, 60, 490, 360}));
    Click(*w.FindControl("closebtn"));
    EXPECT_THAT(w.Heard(), ElementsAre("click:closebtn"));
}

TEST_F(WindowTest, TreeChangesReachTheScreen) {
    TestWindow& w = Open(kMain);
    CControlUI* first = w.FindControl("first_btn");
    CControlUI* second = w.FindControl("second_btn");
    QPoint firstAt = ControlCenter(*first);
    auto pixel = [&](QPoint at) { return Widget(w)->grab().toImage().pixel(at); };
    EXPECT_EQ(pixel(firstAt), 0xFF2A2F38u);

    first->SetBkColor(0xFF00FF00);
    Settle();
    EXPECT_EQ(pixel(firstAt), 0xFF00FF00u);

    // Hidden controls take no room: the next one moves up and takes the clicks there.
    first->SetVisible(false);
    Settle();
    EXPECT_EQ(pixel(firstAt), 0xFF3D8BFFu);
    QTest::mouseClick(Widget(w), Qt::LeftButton, {}, firstAt);
    Settle();
    EXPECT_THAT(w.Heard(), ElementsAre("click:second_btn"));

    second->SetFixedHeight(100);
    Settle();
    EXPECT_EQ(ControlCenter(*second), QPoint(200, 80));
}

TEST_F(WindowTest, ToolTipsShowTheTranslatedTextOfTheControlOrItsContainer) {
    CResourceManager::GetInstance().LoadLanguageXml(
        R"(<Language><Text key="tip_close" value="Close the window"/></Language>)");
    TestWindow& w = Open(kMain);
    w.FindControl("closebtn")->SetToolTip("tip_close");
    QWidget* widget = Widget(w);
    QPoint at = ControlCenter(*w.FindControl("closebtn"));
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    SkinToolTip* tip = backend.HostOf(w)->ToolTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->Text(), "Close the window");
    w.FindControl("title_layout")->SetToolTip("Drag to move");
    QPoint title = ControlCenter(*w.FindControl("title_label"));
    QHelpEvent inner(QEvent::ToolTip, title, widget->mapToGlobal(title));
    QApplication::sendEvent(widget, &inner);
    EXPECT_EQ(tip->Text(), "Drag to move");
}

TEST_F(WindowTest, ToolTipsAppearOnHoverInTheSkinsLooksAtTheWindowsDpi) {
    CResourceManager::GetInstance().LoadResourceXml(R"(<Resource>
      <Font id="2" name="DejaVu Sans" size="12"/>
      <Style name="tooltip" value="bkcolor=&quot;#FF203040&quot; textcolor=&quot;#FFFFFFFF&quot;
             bordersize=&quot;0&quot; borderround=&quot;0,0&quot; font=&quot;2&quot;"/>
    </Resource>)");
    std::map<int, QSize> sizes;
    for (int dpi : {96, 144}) {
        TestWindow& other = Open(kMain);
        TestWindow& w = Open(kMain);
        w.PaintManager().SetDPI(dpi);
        w.ResizeClient(400 * dpi / 96, 300 * dpi / 96);
        w.FindControl("closebtn")->SetToolTip("Close the window");
        // Another window is the active one: no click has gone to this one yet.
        Widget(other)->activateWindow();
        Settle();
        // Through the window system, where Qt's tooltip timing sees the mouse.
        QWindow* native = Widget(w)->windowHandle();
        QTest::mouseMove(native, QPoint(10, 200));
        QTest::mouseMove(native, ControlCenter(*w.FindControl("closebtn")));
        ASSERT_TRUE(WaitFor([&] {
            SkinToolTip* tip = backend.HostOf(w)->ToolTip();
            return tip != nullptr && tip->isVisible();
        })) << dpi;
        SkinToolTip* tip = backend.HostOf(w)->ToolTip();
        EXPECT_EQ(tip->Text(), "Close the window");
        EXPECT_EQ(tip->grab().toImage().pixel(2, 2), 0xFF203040u) << dpi;
        sizes[dpi] = tip->size();
        QTest::mouseMove(native, QPoint(10, 200));
        EXPECT_FALSE(tip->isVisible());
        windows.clear();
        Settle();
    }
    EXPECT_NEAR(double(sizes[144].height()) / sizes[96].height(), 1.5, 0.2);
    EXPECT_NEAR(double(sizes[144].width()) / sizes[96].width(), 1.5, 0.2);
}

TEST_F(WindowTest, OnlyTheSelectedTabPageIsShownAndClickable) {
    TestWindow& w = Open(R"(<Window size="200,100">
      <TabLayout name="device_switch" bkcolor="#FF101418">
        <Button name="page0_btn" bkcolor="#FFFF0000"/>
        <Button name="page1_btn" bkcolor="#FF0000FF"/>
      </TabLayout>
    </Window>)",
                         200, 100);
    auto* tabs = dynamic_cast<CTabLayoutUI*>(w.FindControl("device_switch"));
    QPoint middle(100, 50);
    EXPECT_EQ(Widget(w)->grab().toImage().pixel(middle), 0xFFFF0000u);
    tabs->SelectItem(1, false);
    Settle();
    EXPECT_EQ(Widget(w)->grab().toImage().pixel(middle), 0xFF0000FFu);
    QTest::mouseClick(Widget(w), Qt::LeftButton, {}, middle);
    Settle();
    EXPECT_THAT(w.Heard(), ElementsAre("click:page1_btn"));
}

TEST_F(WindowTest, ContentsFollowTheDpiInsideTheWindowsRectangle) {
    TestWindow& w = Open(kMain);
    w.PaintManager().SetDPI(144);
    w.ResizeClient(600, 450);
    Settle();
    EXPECT_EQ(Widget(w)->size(), QSize(600, 450));
    EXPECT_EQ(w.FindControl("first_btn")->GetPos(), (Rect{0, 45, 600, 105}));
    Click(*w.FindControl("second_btn"));
    EXPECT_THAT(w.Heard(), ElementsAre("click:second_btn"));
}

TEST_F(WindowTest, BringingForwardRaisesWithoutRecreatingTheNativeWindow) {
    TestWindow& other = Open(kMain);
    TestWindow& w = Open(kMain);
    QWidget* widget = Widget(w);
    const WId id = widget->winId();
    const QWindow* native = widget->windowHandle();
    Widget(other)->activateWindow();
    Settle();
    // Hiding the window or replacing its native window would flicker on screen.
    struct Flicker : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Hide || event->type() == QEvent::WinIdChange ||
                event->type() == QEvent::PlatformSurface)
                ++count;
            return false;
        }
        int count = 0;
    } flicker;
    widget->installEventFilter(&flicker);
    // Top-most for a moment, as the program does to lift a window above others.
    w.SetTopMost(true);
    Settle();
    EXPECT_TRUE(native->flags().testFlag(Qt::WindowStaysOnTopHint));
    w.SetTopMost(false);
    Settle();
    EXPECT_EQ(widget->windowHandle(), native);
    EXPECT_EQ(widget->winId(), id);
    EXPECT_EQ(flicker.count, 0);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_FALSE(native->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(WaitFor([&] { return QGuiApplication::focusWindow() == native; }));
}

class FakeSleepWatch : public platform::ISleepWatch {
  public:
    void SetListener(Listener listener) override { listener_ = std::move(listener); }
    void Report(bool sleeping) {
        if (listener_) listener_(sleeping);
    }

  private:
    Listener listener_;
};

TEST_F(WindowTest, ActivationAndSleepReachTheWindows) {
    TestWindow& first = Open(kMain);
    TestWindow& second = Open(kMain);
    std::vector<std::string> heard;
    auto record = [&heard](const char* who) {
        return [&heard, who](UINT uMsg, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
            if (uMsg == msg::kActivate || uMsg == msg::kPowerBroadcast) {
                heard.push_back(std::string(who) +
                                (uMsg == msg::kActivate ? " active " : " power ") +
                                std::to_string(wParam));
            }
            handled = false;
            return 0;
        };
    };
    Widget(first)->activateWindow();
    Settle();
    first.onMessage = record("first");
    second.onMessage = record("second");
    Widget(second)->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return heard.size() >= 2; }));
    EXPECT_THAT(heard, ::testing::UnorderedElementsAre("first active 0", "second active 1"));

    heard.clear();
    FakeSleepWatch sleep;
    backend.FollowSleep(&sleep);
    sleep.Report(true);
    sleep.Report(false);
    backend.FollowSleep(nullptr);
    sleep.Report(true);
    EXPECT_THAT(heard, ::testing::UnorderedElementsAre("first power 4", "second power 4",
                                                       "first power 18", "second power 18"));
}

constexpr const char* kMenu = R"(<Menu width="160" itemheight="28" bkcolor="#FF20242C"
      itemtextcolor="#FFFFFFFF" itemhotbkcolor="#FF3D8BFF" itemtextpadding="10,0,0,0">
  <MenuElement name="copy_item" text="Copy"/>
  <MenuElement name="paste_item" text="Paste" enabled="false"/>
  <MenuElement name="delete_item" text="Delete" userdata="7"/>
</Menu>)";

TEST_F(WindowTest, PopupMenuItemReachesItsOwnerByName) {
    TestWindow& owner = Open(kMain);
    std::vector<std::string> chosen;
    owner.onMessage = [&](UINT uMsg, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        handled = uMsg == msg::kMenuClick;
        if (handled)
            chosen.push_back(MenuCmdFrom(wParam)->name + "/" + MenuCmdFrom(wParam)->userData);
        return 0;
    };
    CMenuWnd menu;
    ASSERT_TRUE(menu.Init(owner.GetHWND(), kMenu, Point{100, 100}));
    Settle();
    QWidget* popup = WidgetOfWindow(menu);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Popup));
    // Without a size of its own, the menu is as tall as its rows.
    EXPECT_EQ(popup->geometry(), QRect(100, 100, 160, 84));

    QTest::mouseClick(popup, Qt::LeftButton, {}, ControlCenter(*menu.FindItem("paste_item")));
    Settle();
    EXPECT_TRUE(menu.IsWindow());
    QTest::mouseClick(popup, Qt::LeftButton, {}, ControlCenter(*menu.FindItem("delete_item")));
    Settle();
    EXPECT_THAT(chosen, ElementsAre("delete_item/7"));
    EXPECT_FALSE(menu.IsWindow());

    // Escape closes a menu without choosing.
    CMenuWnd again;
    ASSERT_TRUE(again.Init(owner.GetHWND(), kMenu, Point{100, 100}));
    Settle();
    QTest::keyClick(WidgetOfWindow(again), Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(again.IsWindow());
    EXPECT_THAT(chosen, ElementsAre("delete_item/7"));
}

TEST_F(WindowTest, SubMenuItemsReachTheOwnerLikeAnyOther) {
    TestWindow& owner = Open(kMain);
    std::vector<std::string> chosen;
    owner.onMessage = [&](UINT uMsg, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        handled = uMsg == msg::kMenuClick;
        if (handled) chosen.push_back(MenuCmdFrom(wParam)->name);
        return 0;
    };
    CMenuWnd menu;
    ASSERT_TRUE(menu.Init(owner.GetHWND(), R"(<Menu width="160" itemheight="28">
      <MenuElement name="record_item" text="Record"/>
      <MenuElement name="left_item" text="Left button">
        <MenuElement name="left_down" text="Down"/>
        <MenuElement name="left_click" text="Click"/>
      </MenuElement>
    </Menu>)",
                          Point{100, 100}));
    Settle();
    QWidget* popup = WidgetOfWindow(menu);
    // The nested items are not rows of the menu itself.
    EXPECT_EQ(popup->height(), 56);
    QTest::mouseMove(popup, ControlCenter(*menu.FindItem("left_item")));
    Settle();
    SubMenuPopup* sub = backend.HostOf(menu)->SubMenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(sub->geometry().topLeft(), QPoint(260, 128));
    QTest::mouseClick(sub, Qt::LeftButton, {}, sub->RowRect(*menu.FindItem("left_click")).center());
    Settle();
    EXPECT_THAT(chosen, ElementsAre("left_click"));
    EXPECT_FALSE(menu.IsWindow());
}

TEST_F(WindowTest, ClickingOutsideClosesMenusAndGivesTheKeyboardBack) {
    TestWindow& owner = Open(kMain);
    std::vector<WPARAM> keys;
    owner.onMessage = [&](UINT uMsg, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        if (uMsg == msg::kKeyDown) keys.push_back(wParam);
        handled = false;
        return 0;
    };
    QWindow* ownerWindow = Widget(owner)->windowHandle();
    const char* nested = R"(<Menu width="160" itemheight="28">
      <MenuElement name="record_item" text="Record"/>
      <MenuElement name="left_item" text="Left button">
        <MenuElement name="left_down" text="Down"/>
      </MenuElement>
    </Menu>)";
    for (bool withSubMenu : {false, true}) {
        CMenuWnd menu;
        ASSERT_TRUE(menu.Init(owner.GetHWND(), nested, Point{100, 100}));
        Settle();
        if (withSubMenu) {
            // Qt drops moves to where the mouse already is: come from the other row.
            QTest::mouseMove(WidgetOfWindow(menu), ControlCenter(*menu.FindItem("record_item")));
            QTest::mouseMove(WidgetOfWindow(menu), ControlCenter(*menu.FindItem("left_item")));
            Settle();
            ASSERT_NE(backend.HostOf(menu)->SubMenu(), nullptr);
        }
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        // Through the window system, as a real click: Qt hands it to the open popup.
        QTest::mouseClick(ownerWindow, Qt::LeftButton, {}, QPoint(350, 250));
        Settle();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << withSubMenu;
        EXPECT_FALSE(menu.IsWindow()) << withSubMenu;
    }
    QTest::keyClick(ownerWindow, Qt::Key_Escape);
    Settle();
    EXPECT_THAT(keys, ElementsAre(0x1Bu));
    EXPECT_THAT(owner.Heard(), ::testing::IsEmpty());
}

TEST_F(WindowTest, MenusTakeTheDpiOfTheirOwner) {
    TestWindow& owner = Open(kMain);
    owner.PaintManager().SetDPI(144);
    CMenuWnd menu;
    ASSERT_TRUE(menu.Init(owner.GetHWND(), kMenu, Point{100, 100}));
    Settle();
    EXPECT_EQ(menu.PaintManager().GetDPI(), 144);
    EXPECT_EQ(WidgetOfWindow(menu)->geometry(), QRect(100, 100, 240, 126));
}

TEST_F(WindowTest, WindowsStartAtTheDefaultDpi) {
    backend.SetDefaultDpi(144);
    TestWindow& owner = Open(kMain);
    EXPECT_EQ(owner.PaintManager().GetDPI(), 144);
    CMenuWnd menu;
    ASSERT_TRUE(menu.Init(owner.GetHWND(), kMenu, Point{100, 100}));
    Settle();
    EXPECT_EQ(menu.PaintManager().GetDPI(), 144);
    EXPECT_EQ(WidgetOfWindow(menu)->geometry(), QRect(100, 100, 240, 126));
}

TEST_F(WindowTest, ModalDialogReturnsItsResultAndFreesItsParent) {
    TestWindow& parent = Open(kMain);
    auto dialog = std::make_unique<TestWindow>(R"(<Window size="200,100">
      <VerticalLayout bkcolor="#FF20242C"><Button name="yes_btn" text="Yes"/></VerticalLayout>
    </Window>)");
    dialog->onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == "click") dialog->Close(7);
    };
    ASSERT_NE(dialog->Create(parent.GetHWND(), "dialog", style::kPopup, 0, Rect{}), 0u);
    dialog->CenterWindow();
    bool parentDisabled = false;
    QTimer::singleShot(0, [&] {
        parentDisabled = !Widget(parent)->isEnabled();
        QTest::mouseClick(WidgetOfWindow(*dialog), Qt::LeftButton, {},
                          ControlCenter(*dialog->FindControl("yes_btn")));
    });
    EXPECT_EQ(dialog->ShowModal(), 7u);
    EXPECT_TRUE(parentDisabled);
    EXPECT_TRUE(Widget(parent)->isEnabled());
    EXPECT_EQ(WidgetOfWindow(*dialog), nullptr);
}

TEST_F(WindowTest, ScreenChangesReachTheWindows) {
    TestWindow& w = Open(kMain);
    std::vector<UINT> heard;
    w.onMessage = [&](UINT uMsg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (uMsg == msg::kDisplayChange) heard.push_back(uMsg);
        handled = false;
        return 0;
    };
    QScreen* screen = QGuiApplication::primaryScreen();
    emit screen->geometryChanged(screen->geometry());
    EXPECT_THAT(heard, ElementsAre(msg::kDisplayChange));
}

TEST_F(WindowTest, TrayIconWithoutASystemTrayStillReachesItsWindow) {
    TestWindow& owner = Open(kMain);
    std::vector<LPARAM> mouse;
    owner.onMessage = [&](UINT uMsg, WPARAM, LPARAM lParam, bool& handled) -> LRESULT {
        handled = uMsg == msg::kTrayIcon;
        if (handled) mouse.push_back(lParam);
        return 0;
    };
    {
        CTrayIcon tray;
        tray.CreateTrayIcon(owner.GetHWND(), 1, "KORVAN K7");
        EXPECT_EQ(backend.IsTrayIconShown(tray), QSystemTrayIcon::isSystemTrayAvailable());
        tray.SetTooltipText("KORVAN K7 - 2 devices");
        ASSERT_TRUE(tray.UserMouse(msg::kRButtonUp));
        ASSERT_TRUE(WaitFor([&] { return !mouse.empty(); }));
    }
    EXPECT_THAT(mouse, ElementsAre(LPARAM{msg::kRButtonUp}));
}

}  // namespace
}  // namespace korvan::skin::qt::test
