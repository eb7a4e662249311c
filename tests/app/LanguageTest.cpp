#include "app/Language.h"

#include <gtest/gtest.h>

#include <fstream>

#include "AppTestSupport.h"
#include "platform/DebugLog.h"
#include "skin/Labels.h"

namespace korvan::app {
namespace {

class LanguageSwitchTest : public test::SkinPageTest {
  protected:
    void SetUp() override {
        Attach(
            R"(<VerticalLayout><Label name="title" text="nodevice_title_text"/></VerticalLayout>)");
        std::filesystem::remove_all(config);
    }
    void TearDown() override { std::filesystem::remove_all(config); }

    std::string Title() { return pm.FindControl("title")->GetText(); }
    LanguageSwitch Make() const { return LanguageSwitch(list, config / "settings.json"); }

    const std::filesystem::path list =
        std::filesystem::path(KORVAN_SOURCE_DIR) / "data/DefaultData/Language.config";
    const std::filesystem::path config = std::filesystem::path(::testing::TempDir()) /
                                         ("korvan-language-" + std::to_string(::getpid()));
};

TEST_F(LanguageSwitchTest, AFirstStartFollowsTheDesktopWhenTheListHasItsLanguage) {
    const LanguageSwitch language = Make();
    struct Case {
        const char* locale;
        int index;
    };
    for (const Case c : {Case{"zh_CN.UTF-8", 1}, Case{"en_GB.UTF-8", 0}, Case{"de_DE.UTF-8", 0},
                         Case{"", 0}, Case{"C", 0}, Case{"zh", 1}}) {
        EXPECT_EQ(language.ReadStoredLanguage(c.locale), c.index) << c.locale;
    }
}

TEST_F(LanguageSwitchTest, ASwitchReloadsTheTextsAndIsRememberedOverTheDesktop) {
    platform::ScopedDebugCapture debug;
    LanguageSwitch language = Make();
    ASSERT_TRUE(language.SwitchLanguage(0));
    EXPECT_EQ(Title(), "No device connected");
    ASSERT_TRUE(language.SwitchLanguage(1));
    EXPECT_NE(Title(), "No device connected");
    EXPECT_EQ(language.Current(), 1);
    EXPECT_EQ(debug.Count("写成功！"), 2u);
    EXPECT_FALSE(language.SwitchLanguage(1));  // already in use: nothing, not even a write
    EXPECT_FALSE(language.SwitchLanguage(7));  // not in the list
    EXPECT_EQ(debug.Count("写成功！"), 2u);
    // The stored choice wins over the desktop's language at the next start.
    EXPECT_EQ(Make().ReadStoredLanguage("en_US.UTF-8"), 1);
}

TEST_F(LanguageSwitchTest, AMissingListKeepsTheCurrentTexts) {
    LanguageSwitch language(config / "none.config", config / "settings.json");
    const std::string before = Title();
    EXPECT_FALSE(language.SwitchLanguage(0));
    EXPECT_EQ(Title(), before);
    EXPECT_EQ(language.ReadStoredLanguage("zh_CN"), 0);
}

}  // namespace
}  // namespace korvan::app
