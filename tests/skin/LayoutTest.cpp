#include <gtest/gtest.h>

#include "SkinTestSupport.h"
#include "skin/DialogBuilder.h"
#include "skin/Layout.h"

namespace korvan::skin {
namespace {

using test::SkinTest;

class LayoutTest : public SkinTest {
  protected:
    Rect PosOf(const char* name) {
        CControlUI* c = root->FindControl([&](CControlUI& x) { return x.GetName() == name; });
        return c ? c->GetPos() : Rect{-1, -1, -1, -1};
    }
    void Build(const char* xml) {
        CDialogBuilder builder;
        root = builder.Create(xml);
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
    LayoutTree(*root, Rect{0, 0, 300, 200}, 144);
    EXPECT_EQ(PosOf("p1"), (Rect{0, 0, 300, 200}));
    EXPECT_EQ(PosOf("row"), (Rect{0, 0, 300, 30}));
    EXPECT_EQ(PosOf("p0"), (Rect{}));  // not shown, not laid out
}

TEST_F(LayoutTest, PaintManagerRelayoutsOnSizeAndDpi) {
    ASSERT_NE(Attach("<VerticalLayout><Control name='bar' height='40'/></VerticalLayout>"),
              nullptr);
    pm.SetClientSize({200, 100});
    EXPECT_EQ(pm.FindControl("bar")->GetPos(), (Rect{0, 0, 200, 40}));
    EXPECT_EQ(recorder.Types(), (std::vector<std::string>{"windowsize"}));
    pm.SetDPI(192);
    EXPECT_EQ(pm.FindControl("bar")->GetPos(), (Rect{0, 0, 200, 80}));
    EXPECT_EQ(pm.ScaleValue(10), 20);
}

}  // namespace
}  // namespace korvan::skin
