// A success is said in the footer for five seconds, then the footer's own text returns.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/UserPrompts.h"

namespace korvan::app {
namespace {

class StatusLineTest : public test::SkinPageTest {};

TEST_F(StatusLineTest, ASuccessShowsForFiveSecondsAndALaterOneStartsTheTimeAgain) {
    ASSERT_TRUE(skin::CResourceManager::GetInstance().LoadLanguage("lang/English.xml"));
    Attach(R"(<Window><HorizontalLayout><Label name="footer_text" text="footer_text"/>)"
           R"(</HorizontalLayout></Window>)");
    skin::CControlUI* footer = pm.FindControl("footer_text");
    ASSERT_NE(footer, nullptr);
    MsgWndPrompts prompts(pm);
    prompts.Report("message_profile_exported_text");
    EXPECT_EQ(footer->GetText(), "Profile exported.");
    loop.AdvanceBy(4000);
    prompts.Report("message_profile_added_text");
    loop.AdvanceBy(4000);
    EXPECT_EQ(footer->GetText(), "Profile added.");
    loop.AdvanceBy(1000);
    EXPECT_EQ(footer->GetTextKey(), "footer_text");
    EXPECT_EQ(footer->GetText(), "KORVAN K7 configurator");
}

}  // namespace
}  // namespace korvan::app
