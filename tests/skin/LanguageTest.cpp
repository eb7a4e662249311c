/*
 * Checks how the resource manager turns text keys into translated strings and keeps file names
 * inside the skin folder. SetUp writes res.xml, naming three language files, and those files into
 * a temporary folder unique to the process, then points CPaintManagerUI at it and loads the
 * resources. Each test then picks a language with SetLanguage before attaching a layout. Layout
 * text that matches a key is shown translated and follows ReloadText, while text set by code or
 * typed by the user stays literal.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SkinTestSupport.h"
#include "platform/DebugLog.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/List.h"

namespace korvan::skin {
namespace {

using test::SkinTest;

// Records the names of controls that report TextChanged and ignores every other kind of change.
struct TextObserver : IControlObserver {
    void OnControlChanged(CControlUI& control, ControlChange change) override {
        if (change == ControlChange::TextChanged) changed.push_back(control.GetName());
    }
    std::vector<std::string> changed;
};

class LanguageTest : public SkinTest {
  protected:
    void SetUp() override {
        // The process id keeps concurrent test processes from writing into the same folder.
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("skin_language_test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        Write("res.xml", R"(<Resource>
            <Language name="cn" file="lan_cn.xml"/>
            <Language name="en" file="lan_en.xml"/>
            <Language name="broken" file="lan_broken.xml"/>
          </Resource>)");
        // The cn file gives one text as a value attribute and the other as element content, so
        // both forms get read.
        Write("lan_cn.xml", R"(<Language name="中文">
            <Text key="ok_text" value="确定"/>
            <Text key="keyboard_key_LCtrl">左Ctrl</Text>
          </Language>)");
        Write("lan_en.xml", R"(<Language name="English">
            <Text key="ok_text" value="OK"/>
            <Text key="keyboard_key_LCtrl" value="Left Ctrl"/>
          </Language>)");
        // The Text element is never closed, so this file does not parse.
        Write("lan_broken.xml", "<Language><Text key='ok_text' value='x'></Language>");
        CPaintManagerUI::SetResourcePath(folder);
        ASSERT_TRUE(CResourceManager::GetInstance().LoadResource());
    }
    // The temporary stream is flushed and closed at the end of the statement, so each file is
    // complete before LoadResource reads it.
    void Write(const char* name, const char* text) { std::ofstream(folder / name) << text; }
    std::filesystem::path folder;
};

TEST_F(LanguageTest, TextKeysShowTheirTranslationAndFollowAReload) {
    auto& resources = CResourceManager::GetInstance();
    ASSERT_TRUE(resources.SetLanguage("cn"));
    ASSERT_NE(Attach(R"(<VerticalLayout>
        <Button name="ok_btn" text="ok_text" tooltip="ok_text"/>
        <Label name="plain" text="not a key"/>
        <Label name="text_test" visible="false"/>
      </VerticalLayout>)"),
              nullptr);
    TextObserver observer;
    pm.AddObserver(&observer);
    CControlUI* ok = pm.FindControl("ok_btn");
    EXPECT_EQ(ok->GetText(), "确定");
    EXPECT_EQ(ok->GetTextKey(), "ok_text");
    EXPECT_EQ(ok->GetToolTip(), "确定");
    EXPECT_EQ(pm.FindControl("plain")->GetText(), "not a key");
    // The probe: a key set as a key reads back translated; plain text equal to a key does not.
    CControlUI* probe = pm.FindControl("text_test");
    // SetTextKey marks the text as a key and shows its translation.
    probe->SetTextKey("keyboard_key_LCtrl");
    EXPECT_EQ(probe->GetText(), "左Ctrl");
    EXPECT_TRUE(probe->IsTextKey());
    CControlUI* plain = pm.FindControl("plain");
    plain->SetText("ok_text");
    EXPECT_EQ(plain->GetText(), "ok_text");

    observer.changed.clear();
    // After switching to en, ReloadText updates every key-based text, while plain stays literal.
    ASSERT_TRUE(resources.SetLanguage("en"));
    resources.ReloadText();
    EXPECT_EQ(ok->GetText(), "OK");
    EXPECT_EQ(probe->GetText(), "Left Ctrl");
    EXPECT_EQ(resources.GetLanguage(), "en");
    EXPECT_EQ(plain->GetText(), "ok_text");
    // plain is reported too, although its text did not change; the order follows the tree.
    EXPECT_THAT(observer.changed, ::testing::ElementsAre("ok_btn", "plain", "text_test"));
    pm.RemoveObserver(&observer);
}

TEST_F(LanguageTest, UserTextIsNeverTranslated) {
    ASSERT_TRUE(CResourceManager::GetInstance().SetLanguage("en"));
    ASSERT_NE(Attach(R"(<VerticalLayout>
        <Edit name="typed"/>
        <Edit name="prompt" text="ok_text"/>
        <List name="names"/>
      </VerticalLayout>)"),
              nullptr);
    // A profile named like a key stays as the user typed it, however it got there.
    auto* typed = Find<CEditUI>("typed");
    // Typed text and SetText both store the string as given, even when it equals a key.
    typed->UserType("ok_text");
    EXPECT_EQ(typed->GetText(), "ok_text");
    typed->SetText("keyboard_key_LCtrl");
    EXPECT_EQ(typed->GetText(), "keyboard_key_LCtrl");
    IListItemUI* row = Find<CListUI>("names")->AddItem("ok_text");
    EXPECT_EQ(row->AsControl()->GetText(), "ok_text");
    // The layout's text is a key.
    EXPECT_EQ(Find<CEditUI>("prompt")->GetText(), "OK");
}

TEST_F(LanguageTest, AFailedLoadKeepsTheCurrentTexts) {
    auto& resources = CResourceManager::GetInstance();
    ASSERT_TRUE(resources.SetLanguage("en"));
    // Captures debug output so the parse-failure message can be checked afterwards.
    platform::ScopedDebugCapture capture;
    // Each failed load (a file that does not parse, an unknown language name, a missing file)
    // returns false and keeps en and its texts.
    EXPECT_FALSE(resources.SetLanguage("broken"));
    EXPECT_FALSE(resources.SetLanguage("klingon"));
    EXPECT_FALSE(resources.LoadLanguage("lan_missing.xml"));
    EXPECT_EQ(resources.Translate("ok_text"), "OK");
    EXPECT_EQ(resources.GetLanguage(), "en");
    EXPECT_TRUE(capture.Contains("language file does not parse"));
}

TEST_F(LanguageTest, SkinFileNamesStayInsideTheSkinFolder) {
    auto& resources = CResourceManager::GetInstance();
    // Backslashes count as separators, and the target need not exist, since LightControl.xml was
    // never written.
    EXPECT_TRUE(resources.ResolvePath("XML\\CustomControlXML\\LightControl.xml"));
    EXPECT_EQ(*resources.ResolvePath("XML\\a.xml"), folder / "XML" / "a.xml");
    // A .. is accepted while the path stays inside the folder. Escaping, absolute and empty paths
    // resolve to nothing.
    EXPECT_TRUE(resources.ResolvePath("XML/../res.xml"));
    EXPECT_FALSE(resources.ResolvePath("../secret.xml"));
    EXPECT_FALSE(resources.ResolvePath("XML\\..\\..\\secret.xml"));
    EXPECT_FALSE(resources.ResolvePath("/etc/passwd"));
    EXPECT_FALSE(resources.ResolvePath(""));
    platform::ScopedDebugCapture capture;
    // ReadFile refuses a path outside the folder and logs why.
    EXPECT_FALSE(resources.ReadFile("../res.xml"));
    EXPECT_TRUE(capture.Contains("outside the skin folder"));
}

}  // namespace
}  // namespace korvan::skin
