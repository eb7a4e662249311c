#include "app/Language.h"

#include <gtest/gtest.h>

#include <fstream>

#include "AppTestSupport.h"
#include "app/ColorSelectWnd.h"
#include "app/MainWnd.h"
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
    EXPECT_EQ(skin::CResourceManager::GetInstance().GetLanguage(), "简体中文");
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

// The languages at 0, 2 and 15 bring their own fonts: switching to or from one of them, or the
// first switch, rebuilds the table; other switches keep it.
TEST_F(LanguageSwitchTest, TheFontTableIsRebuiltOnlyAsTheRuleSays) {
    // Four languages, so that a switch between two outside 0, 2 and 15 exists.
    std::filesystem::create_directories(config);
    const auto four = config / "Language.config";
    std::ofstream(four) << R"({"Language":[
        {"Language_ID":1033,"Language_file":"lang/English.xml"},
        {"Language_ID":2052,"Language_file":"lang/SimplifiedChinese.xml"},
        {"Language_ID":1041,"Language_file":"lang/English.xml"},
        {"Language_ID":1042,"Language_file":"lang/SimplifiedChinese.xml"}]})";
    auto& shared = skin::CResourceManager::GetInstance().Fonts();
    constexpr int kMarker = 99;  // a font only a rebuild removes
    auto mark = [&] {
        shared.Add({.id = kMarker, .face = "marker"});
        pm.Fonts().Add({.id = kMarker, .face = "marker"});
    };
    auto rebuilt = [&] {
        const bool sharedGone = shared.Get(kMarker) == nullptr;
        EXPECT_EQ(sharedGone, pm.Fonts().Get(kMarker) == nullptr) << "window fonts go with them";
        return sharedGone;
    };
    LanguageSwitch language(four, config / "settings.json", &pm);
    struct Step {
        int to;
        bool rebuilt;
    };
    for (const Step step : {Step{1, true}, Step{1, false}, Step{3, false}, Step{1, false},
                            Step{2, true}, Step{3, true}, Step{0, true}, Step{0, false}}) {
        SCOPED_TRACE(std::to_string(language.Current()) + " -> " + std::to_string(step.to));
        mark();
        language.SwitchLanguage(step.to);
        EXPECT_EQ(language.Current(), step.to);
        EXPECT_EQ(rebuilt(), step.rebuilt);
    }
    // The table: the product face, through the face that stands in for it on this desktop.
    const std::string face = skin::CResourceManager::GetInstance().FontFace(kLanguageFontFace);
    EXPECT_NE(face, kLanguageFontFace);
    ASSERT_NE(shared.Default(), nullptr);
    EXPECT_EQ(shared.Default()->size, 14);
    EXPECT_EQ(*shared.Get(0), (skin::FontInfo{.id = 0, .face = face, .size = 15}));
    EXPECT_EQ(*shared.Get(1),
              (skin::FontInfo{.id = 1, .face = face, .size = 14, .underline = true}));
    EXPECT_EQ(*shared.Get(50), (skin::FontInfo{.id = 50, .face = face, .size = 18, .bold = true}));
    EXPECT_EQ(shared.Count(), 13u + 1) << "13 ids and the marker the last switch kept";
}

// A probe for what secondary windows hear.
class ProbeWnd final : public skin::WindowImplBase {
  public:
    explicit ProbeWnd(skin::WindowHandle owner) : owner_(owner) {}
    std::string_view GetWindowClassName() const override { return "ProbeWnd"; }
    std::string GetSkinFile() override {
        return R"(<Window size="100,100"><VerticalLayout name="root"/></Window>)";
    }
    void InitWindow() override { entry_.Enter(owner_, GetHWND()); }
    skin::LRESULT HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& handled) override {
        if (uMsg == kMsgLanguageChanged) ++languageChanges;
        return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
    }
    int languageChanges = 0;

  private:
    skin::WindowHandle owner_;
    SecondaryWindowEntry entry_;
};

TEST_F(LanguageSwitchTest, MessageC11ReachesEveryOpenSecondaryWindow) {
    CMainWnd main(RegisterAppMessages(), MainWndServices{.trayAvailable = [] { return true; },
                                                         .languageList = list,
                                                         .settingsFile = config / "settings.json"});
    ASSERT_NE(main.Create(0, CMainWnd::kTitle, 0x96CA0000, 0, 0, 0, 800, 572), 0u);
    loop.AdvanceBy(200);
    main.SendMessage(kMsgLanguageChanged, 0);  // as the settings window asks
    ASSERT_EQ(main.Language()->Current(), 0);

    ProbeWnd probe(main.GetHWND());
    ASSERT_NE(probe.Create(main.GetHWND(), "probe", skin::style::kPopup, 0), 0u);
    CColorSelectWnd palette(
        PaletteFiles{.user = config / "palette.config",
                     .defaults = DataDir() / "DefaultData" / storage::kPaletteFileName},
        {});
    ASSERT_TRUE(palette.Open(main.PaintManager()));
    EXPECT_EQ(main.Secondaries().Open(),
              (std::vector<skin::WindowHandle>{probe.GetHWND(), palette.GetHWND()}));
    EXPECT_EQ(palette.FindControl("palette_title")->GetText(), "Choose a colour");

    main.SendMessage(kMsgLanguageChanged, 1);
    EXPECT_EQ(probe.languageChanges, 1);
    EXPECT_EQ(palette.FindControl("palette_title")->GetText(), "选择颜色");
    main.SendMessage(kMsgLanguageChanged, 1);  // the language in use: nothing to tell
    EXPECT_EQ(probe.languageChanges, 1);

    palette.FindControl("closebtn")->UserClick();
    loop.RunPending();
    EXPECT_FALSE(palette.IsWindow());
    EXPECT_EQ(main.Secondaries().Open(), (std::vector<skin::WindowHandle>{probe.GetHWND()}));
    main.SendMessage(kMsgLanguageChanged, 0);
    EXPECT_EQ(probe.languageChanges, 2);
    EXPECT_EQ(Make().ReadStoredLanguage("zh_CN"), 0) << "the last choice is stored";
    probe.DestroyWindow();
    main.DestroyWindow();
}

}  // namespace
}  // namespace korvan::app
