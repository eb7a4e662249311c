/*
 * Checks how a skin tree built from markup is measured and placed. Each test lays the tree out,
 * either with LayoutTree or through the paint manager, and then compares the rectangles of named
 * controls. The cases cover insets, padding, fixed and stretching children, hidden and floating
 * children, DPI scaling, tab pages, and scrolling by position, wheel and thumb drag. A control
 * that was never laid out keeps an empty Rect, and the tests use that to prove a part was skipped.
 */
#include <gtest/gtest.h>

#include "SkinTestSupport.h"
#include "skin/DialogBuilder.h"
#include "skin/Layout.h"
#include "skin/List.h"

namespace korvan::skin {
namespace {

using test::SkinTest;

class LayoutTest : public SkinTest {
  protected:
    // A missing name yields {-1,-1,-1,-1}, so it can never match the empty Rect of a control that
    // was not laid out.
    Rect PosOf(const char* name) {
        CControlUI* c = root->FindControl([&](CControlUI& x) { return x.GetName() == name; });
        return c ? c->GetPos() : Rect{-1, -1, -1, -1};
    }
    void Build(const char* xml) {
        CDialogBuilder builder;
        root = builder.Create(xml);
        // On failure, the assertion message carries the builder's last error.
        ASSERT_TRUE(root) << builder.GetLastError();
    }
    std::unique_ptr<CControlUI> root;
};

TEST_F(LayoutTest, FlowsFixedAndFlexibleChildren) {
    Build(R"(<VerticalLayout inset="10,10,10,10" childpadding="5">
        <Control name="top" height="40"/>
        <HorizontalLayout name="mid">
          <Control name="left" width="100" padding="2,0,2,0"/>
          <Control name="fill"/>
          <Control name="hidden" width="50" visible="false"/>
          <Control name="floater" float="true" pos="5,5,25,15"/>
        </HorizontalLayout>
        <Control name="bottom" height="30" width="200"/>
      </VerticalLayout>)");
    // The inner area is 10..390 by 10..290. top takes 10..50 and bottom takes 260..290, and mid
    // stretches between them after 5 pixels of padding on each side. In mid, left's padding of 2
    // places it at 12..112, and fill starts 2 pixels later at 114. hidden takes no room, and
    // floater's pos is offset from mid's corner at (10,55).
    LayoutTree(*root, Rect{0, 0, 400, 300});
    EXPECT_EQ(PosOf("top"), (Rect{10, 10, 390, 50}));
    EXPECT_EQ(PosOf("mid"), (Rect{10, 55, 390, 255}));
    EXPECT_EQ(PosOf("bottom"), (Rect{10, 260, 210, 290}));
    EXPECT_EQ(PosOf("left"), (Rect{12, 55, 112, 255}));
    EXPECT_EQ(PosOf("fill"), (Rect{114, 55, 390, 255}));
    EXPECT_EQ(PosOf("floater"), (Rect{15, 60, 35, 70}));
}

TEST_F(LayoutTest, ScalesWithTheDpiAndGivesTabsOnePage) {
    Build(R"(<TabLayout selectedid="1">
        <Control name="p0"/>
        <VerticalLayout name="p1"><Control name="row" height="20" minheight="10"/></VerticalLayout>
      </TabLayout>)");
    // 144 DPI scales sizes by 1.5, so row's 20 becomes 30. Only the selected page, p1, is given
    // the area.
    LayoutTree(*root, Rect{0, 0, 300, 200}, 144);
    EXPECT_EQ(PosOf("p1"), (Rect{0, 0, 300, 200}));
    EXPECT_EQ(PosOf("row"), (Rect{0, 0, 300, 30}));
    EXPECT_EQ(PosOf("p0"), (Rect{}));  // not shown, not laid out
}

TEST_F(LayoutTest, PaintManagerRelayoutsOnSizeAndDpi) {
    ASSERT_NE(Attach("<VerticalLayout><Control name='bar' height='40'/></VerticalLayout>"),
              nullptr);
    // Setting the size lays out the tree and sends exactly one windowsize notification.
    pm.SetClientSize({200, 100});
    EXPECT_EQ(pm.FindControl("bar")->GetPos(), (Rect{0, 0, 200, 40}));
    EXPECT_EQ(recorder.Types(), (std::vector<std::string>{"windowsize"}));
    // 192 DPI doubles sizes: 40 becomes 80.
    pm.SetDPI(192);
    EXPECT_EQ(pm.FindControl("bar")->GetPos(), (Rect{0, 0, 200, 80}));
    EXPECT_EQ(pm.ScaleValue(10), 20);
}

constexpr const char* kScrolling = R"(<HorizontalLayout>
    <List name="macro_list" width="100" itemheight="20">
      <Include source="&lt;ListContainerElement&gt;&lt;Label name='cell'/&gt;&lt;/ListContainerElement&gt;" count="10"/>
    </List>
    <VerticalLayout name="column" width="100" vscrollbar="true">
      <Control name="c0" height="60"/><Control name="c1" height="60"/><Control name="c2" height="60"/>
    </VerticalLayout>
    <HorizontalLayout name="strip" hscrollbar="true">
      <Control name="s0" width="80"/><Control name="s1" width="80"/>
    </HorizontalLayout>
  </HorizontalLayout>)";

TEST_F(LayoutTest, ListsAndScrollBarLayoutsScroll) {
    ASSERT_NE(Attach(kScrolling), nullptr);
    pm.SetClientSize({300, 100});
    auto* list = Find<CListUI>("macro_list");
    auto* column = Find<CContainerUI>("column");
    auto* strip = Find<CContainerUI>("strip");
    // Each range is content minus view: list 10×20−100=100, column 3×60−100=80, and strip
    // 2×80−100=60 across.
    EXPECT_EQ(list->GetScrollRange(), (Size{0, 100}));
    EXPECT_EQ(column->GetScrollRange(), (Size{0, 80}));
    EXPECT_EQ(strip->GetScrollRange(), (Size{60, 0}));
    struct Case {
        CContainerUI* box;
        Size pos;
        const char* child;
        Rect expected;
    } cases[] = {
        {list, {0, 30}, nullptr, {}},
        {column, {0, 500}, "c2", Rect{100, 40, 200, 100}},  // clamped to the range
        {strip, {20, 0}, "s1", Rect{260, 0, 340, 100}},
    };
    // column's 500 is clamped to 80, so c2 (120..180) moves to 40..100. strip scrolled by 20 puts
    // s1 at 200+80−20=260.
    for (const Case& c : cases) {
        c.box->SetScrollPos(c.pos);
        pm.Relayout();
        if (c.child != nullptr) {
            EXPECT_EQ(pm.FindControl(c.child)->GetPos(), c.expected) << c.child;
        }
    }
    // With the list scrolled by 30, row 2 (40..60) shows at 10..30.
    EXPECT_EQ(list->GetItemAt(2)->GetPos(), (Rect{0, 10, 100, 30}));
    // Only rows in view have their insides laid out.
    EXPECT_EQ(pm.FindSubControlByName(list->GetItemAt(9), "cell")->GetPos(), (Rect{}));
    // The macro editor shows the row it selects.
    list->EnsureVisible(9);
    // Row 9 spans 180..200, so showing its bottom takes a scroll of 100. Row 1 is then brought to
    // the top at 20.
    EXPECT_EQ(list->GetScrollPos().cy, 100);
    list->EnsureVisible(1);
    EXPECT_EQ(list->GetScrollPos().cy, 20);
    column->EnsureVisible(*pm.FindControl("c0"));
    EXPECT_EQ(column->GetScrollPos().cy, 0);
}

TEST_F(LayoutTest, WheelAndThumbScrollTheListUnderTheMouse) {
    ASSERT_NE(Attach(kScrolling), nullptr);
    pm.SetClientSize({300, 100});
    auto* list = Find<CListUI>("macro_list");
    // The wheel on a row's label climbs to the list: 56 pixels a notch, clamped.
    CControlUI* cell = pm.FindSubControlByName(list->GetItemAt(0), "cell");
    // -120 is one notch of 56. Two more notches would reach 168, which is clamped to 100.
    cell->SendInput(UIEvent::ScrollWheel, {10, 10}, 0, 0, -120);
    EXPECT_EQ(list->GetScrollPos().cy, 56);
    cell->SendInput(UIEvent::ScrollWheel, {10, 10}, 0, 0, -240);
    EXPECT_EQ(list->GetScrollPos().cy, 100);
    list->SetScrollPos({0, 0});
    pm.Relayout();
    // The thumb (50 of 100 pixels) follows the mouse: 25 pixels down is half of the range.
    Rect thumb = list->GetVScrollThumb();
    // A 100-pixel view of 200 pixels of content gives a 50-pixel thumb in the rightmost 8 pixels.
    // The thumb travels 50 pixels over a range of 100, so a 25-pixel drag scrolls 50.
    EXPECT_EQ(thumb, (Rect{92, 0, 100, 50}));
    Point grab{96, 10};
    EXPECT_TRUE(list->HitsScrollBar(grab));
    list->SendInput(UIEvent::ButtonDown, grab);
    list->SendInput(UIEvent::MouseMove, Point{96, 35});
    list->SendInput(UIEvent::ButtonUp, Point{96, 35});
    EXPECT_EQ(list->GetScrollPos().cy, 50);
    list->SendInput(UIEvent::MouseMove, Point{96, 90});  // released: no longer follows
    EXPECT_EQ(list->GetScrollPos().cy, 50);
}

TEST_F(LayoutTest, HiddenTabPagesAreNotLaidOut) {
    ASSERT_NE(Attach(R"(<TabLayout name="tabs">
        <Control name="p0"/>
        <List name="hidden_list" itemheight="20"><ListLabelElement name="r0"/></List>
      </TabLayout>)"),
              nullptr);
    pm.SetClientSize({200, 100});
    // Page 0 is shown by default, so r0 is laid out only after SelectItem(1) and a relayout.
    EXPECT_EQ(pm.FindControl("r0")->GetPos(), (Rect{}));
    Find<CTabLayoutUI>("tabs")->SelectItem(1);
    pm.Relayout();
    EXPECT_EQ(pm.FindControl("r0")->GetPos(), (Rect{0, 0, 200, 20}));
}

}  // namespace
}  // namespace korvan::skin
