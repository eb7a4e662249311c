// Helpers the pages build on: notification routing by name, the busy indicator, tooltip titles
// and screen coordinates.
#include <gtest/gtest.h>

#include "SkinTestSupport.h"
#include "skin/BusyIndicator.h"
#include "skin/NotifyRouter.h"

namespace korvan::skin {
namespace {

using test::SkinTest;
using ::testing::ElementsAre;

class HelpersTest : public SkinTest {};

// Routes are looked up per notification type. Whole names match without regard to case and win
// over prefixes, and pass index -1. A prefix route needs only digits after the prefix, parsed into
// the index, e.g. key_104 gives 104; a digit run as long as key_99999999999 is refused.
TEST_F(HelpersTest, RoutesGoByWholeNameOrPrefixAndIndex) {
    std::vector<std::string> routed;
    CNotifyRouter router;
    // Builds a handler that logs where:name#index for each message it is given.
    auto to = [&](const char* where) {
        return [&routed, where](TNotifyUI& msg, int index) {
            routed.push_back(std::string(where) + ":" + msg.pSender->GetName() + "#" +
                             std::to_string(index));
        };
    };
    router.Add(notify::kClick, {"closebtn", "key_butt_keysave"}, to("shell"));
    router.Add(notify::kClick, {"key_", "color_option_"}, to("keys"));
    router.Add(notify::kSelectChanged, {"polling_rate_option_"}, to("mouse"));
    struct Case {
        const char* type;
        const char* name;
        bool taken;
    } cases[] = {
        {"click", "CloseBtn", true},          // whole names ignore case
        {"click", "key_butt_keysave", true},  // whole beats the "key_" prefix
        {"click", "key_104", true},           // prefix and index
        {"click", "KEY_7", true},
        {"click", "key_", false},             // a prefix needs its number
        {"click", "key_1a", false},           // and only digits after it
        {"click", "key_99999999999", false},  // not an index
        {"click", "color_option_3", true},
        {"selectchanged", "polling_rate_option_2", true},
        {"selectchanged", "closebtn", false},  // routes are per type
        {"click", "nosuch_btn", false},
    };
    // Each case builds a bare control as sender; Route returns whether any route took the message.
    for (const Case& c : cases) {
        CControlUI sender;
        sender.SetName(c.name);
        TNotifyUI msg;
        msg.sType = c.type;
        msg.pSender = &sender;
        EXPECT_EQ(router.Route(msg), c.taken) << c.type << " " << c.name;
    }
    // Only the taken cases appear, in order, each with its index.
    EXPECT_THAT(routed, ElementsAre("shell:CloseBtn#-1", "shell:key_butt_keysave#-1",
                                    "keys:key_104#104", "keys:KEY_7#7", "keys:color_option_3#3",
                                    "mouse:polling_rate_option_2#2"));
}

TEST_F(HelpersTest, BusyIndicatorStepsOnTheClockWhileRunningAndShown) {
    ASSERT_NE(Attach(R"(<VerticalLayout>
        <BusyIndicator name="reading" frames="4" interval="100" tooltip="wait"
                       tooltiptitle="Reading"/>
      </VerticalLayout>)"),
              nullptr);
    auto* busy = Find<CBusyIndicatorUI>("reading");
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->GetToolTipTitle(), "Reading");
    // With four frames at interval 100, advancing 250 passes the steps at 100 and 200, giving
    // frame 2.
    loop.AdvanceBy(250);
    EXPECT_EQ(busy->GetFrame(), 2);
    // While hidden the frame does not step.
    busy->SetVisible(false);
    loop.AdvanceBy(100);
    EXPECT_EQ(busy->GetFrame(), 2);
    busy->SetVisible(true);
    // Two more steps from 2 give 3, then 0.
    loop.AdvanceBy(200);
    EXPECT_EQ(busy->GetFrame(), 0);  // wrapped after four frames
    // Stop halts the stepping and removes the step timer, which HasTimer confirms.
    busy->Stop();
    loop.AdvanceBy(500);
    EXPECT_EQ(busy->GetFrame(), 0);
    EXPECT_FALSE(pm.HasTimer(busy, CBusyIndicatorUI::kStepTimer));
    // Its own steps are not "timer" notifications of the page.
    EXPECT_TRUE(recorder.heard.empty());
}

TEST_F(HelpersTest, ControlRectanglesMapToTheScreen) {
    struct Plain : CWindowWnd {
        std::string_view GetWindowClassName() const override { return "Plain"; }
    } window;
    // The window is created with rect 100,50 to 500,350, so client coordinates shift by that
    // origin: (10,20) maps to (110,70), and 0,0,40,30 maps to 100,50,140,80.
    ASSERT_NE(window.Create(0, "plain", 0, 0, Rect{100, 50, 500, 350}), 0u);
    EXPECT_EQ(window.ClientToScreen(Point{10, 20}), (Point{110, 70}));
    EXPECT_EQ(window.ClientToScreen(Rect{0, 0, 40, 30}), (Rect{100, 50, 140, 80}));
    // Once the window sits at the origin, the mapping leaves coordinates unchanged.
    window.SetRect(Rect{0, 0, 400, 300});
    EXPECT_EQ(window.ClientToScreen(Point{10, 20}), (Point{10, 20}));
}

}  // namespace
}  // namespace korvan::skin
