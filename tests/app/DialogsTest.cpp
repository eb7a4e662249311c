// The message box and the palette dialog, driven as a user drives them: clicks, typing and keys
// on their controls while their modal run waits, on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "app/ColorSelectWnd.h"
#include "app/MsgWnd.h"
#include "platform/DebugLog.h"
#include "skin/ColorPalette.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "storage/SharedFiles.h"

namespace korvan::app {
namespace {

// A bare window for the dialogs to open over.
class OwnerWnd final : public skin::WindowImplBase {
  public:
    std::string_view GetWindowClassName() const override { return "OwnerWnd"; }
    std::string GetSkinFile() override {
        return R"(<Window size="300,200"><VerticalLayout name="root"/></Window>)";
    }
};

class DialogTest : public test::SkinPageTest {
  protected:
    DialogTest() {
        skin::CResourceManager::GetInstance().LoadLanguage("lang/English.xml");
        EXPECT_NE(owner.Create(0, "owner", skin::style::kPopup, 0), 0u) << owner.BuildError();
        owner.ShowWindow(true);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~DialogTest() override {
        owner.DestroyWindow();
        std::filesystem::remove_all(folder);
    }

    // The open dialog's tree, found by its window class.
    static skin::CPaintManagerUI* Dialog(std::string_view className) {
        for (skin::CPaintManagerUI* pm : skin::CPaintManagerUI::AllManagers())
            if (pm->GetName() == className && pm->GetRoot() != nullptr) return pm;
        return nullptr;
    }
    // Runs `user` on the dialog shortly after its modal run has started.
    void WhileOpen(std::string_view className, std::function<void(skin::CPaintManagerUI&)> user) {
        auto timer = std::make_shared<skin::TimerId>(0);
        *timer = loop.SetTimer(50, [this, timer, className, user = std::move(user)] {
            loop.KillTimer(*timer);
            skin::CPaintManagerUI* dialog = Dialog(className);
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(owner.IsEnabled()) << "modal over its owner";
            user(*dialog);
        });
    }
    static void Click(skin::CPaintManagerUI& dialog, std::string_view name) {
        skin::CControlUI* control = dialog.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->UserClick()) << name;
    }

    OwnerWnd owner;
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                         ("korvan-dialogs-" + std::to_string(::getpid()));
};

// ---- message box ----

TEST_F(DialogTest, MessageBoxAnswersByButtonAndMode) {
    struct Case {
        MsgMode mode;
        const char* press;  // a button, "escape" or "return"
        int result;
    };
    for (const Case c :
         {Case{MsgMode::Notice, "confirm_btn", 1}, Case{MsgMode::Notice, "closebtn", 0},
          Case{MsgMode::Notice, "escape", 0}, Case{MsgMode::Confirm, "confirm_btn", 1},
          Case{MsgMode::Confirm, "cancel_btn", 0}, Case{MsgMode::Confirm, "closebtn", 0}}) {
        SCOPED_TRACE(std::string(c.press) + " in mode " + std::to_string(static_cast<int>(c.mode)));
        bool cancelShown = false;
        WhileOpen("MsgWnd", [&](skin::CPaintManagerUI& box) {
            cancelShown = box.FindControl("cancel_btn")->IsVisible();
            EXPECT_TRUE(box.FindControl("confirm_btn")->IsVisible());
            if (std::string_view(c.press) == "escape")
                loop.SendMessage(box.GetPaintWindow(), skin::msg::kKeyDown, skin::vk::kEscape);
            else if (std::string_view(c.press) == "return")
                box.GetFocus()->SendInput(skin::UIEvent::KeyDown, {}, skin::vk::kReturn);
            else
                Click(box, c.press);
        });
        EXPECT_EQ(
            ShowMessageBox(owner.PaintManager(), "msg_title_text", "msg_text_default", c.mode),
            c.result);
        EXPECT_EQ(cancelShown, c.mode == MsgMode::Confirm);
        EXPECT_TRUE(owner.IsEnabled());
        EXPECT_EQ(Dialog("MsgWnd"), nullptr) << "the box lives only while shown";
    }
}

TEST_F(DialogTest, MessageBoxTextsAreKeysPlainTextOrTheLayoutsOwn) {
    struct Case {
        MsgText title;
        MsgText text;
        const char* shownTitle;
        const char* shownText;
    };
    const Case cases[] = {
        {"msg_confirm_text", "palette_title_text", "OK", "Choose a colour"},
        {MsgText::Plain("msg_confirm_text"), MsgText::Plain("Saved."), "msg_confirm_text",
         "Saved."},
        {"", MsgText::Plain(""), "Notice", "Something needs your attention."},
    };
    for (const Case& c : cases) {
        WhileOpen("MsgWnd", [&](skin::CPaintManagerUI& box) {
            EXPECT_EQ(box.FindControl("MessageTitle")->GetText(), c.shownTitle);
            EXPECT_EQ(box.FindControl("MessageText")->GetText(), c.shownText);
            Click(box, "confirm_btn");
        });
        EXPECT_EQ(ShowMessageBox(owner.PaintManager(), c.title, c.text), 1);
    }
}

TEST_F(DialogTest, MessageBoxFollowsTheOwnersDpiWhenItIsAUsualStep) {
    struct Case {
        int ownerDpi;
        int dpi;
        bool error;
    };
    for (const Case c : {Case{96, 96, false}, Case{144, 144, false}, Case{48, 48, false},
                         Case{192, 192, false}, Case{100, 96, true}, Case{240, 96, true}}) {
        SCOPED_TRACE(c.ownerDpi);
        platform::ScopedDebugCapture debug;
        owner.PaintManager().SetDPI(c.ownerDpi);
        CMsgWnd box("msg_title_text", "msg_text_default", MsgMode::Notice);
        ASSERT_TRUE(box.Open(owner.PaintManager())) << box.BuildError();
        EXPECT_EQ(box.PaintManager().GetDPI(), c.dpi);
        EXPECT_EQ(box.GetRect().Width(), 440 * c.dpi / 96);
        EXPECT_EQ(box.GetRect().Height(), 224 * c.dpi / 96);
        EXPECT_EQ(debug.Contains("MSG_WND DPI SET ERROR"), c.error);
        box.DestroyWindow();
    }
}

// ---- palette dialog ----

class PaletteTest : public DialogTest {
  protected:
    PaletteFiles Files() const {
        return {.user = folder / storage::kPaletteFileName,
                .defaults = DataDir() / "DefaultData" / storage::kPaletteFileName};
    }
    storage::PaletteColors Stored() const {
        return storage::ReadPalette(Files().user, folder / "none");
    }
    static skin::Color BkOf(skin::CPaintManagerUI& pm, const std::string& name) {
        return pm.FindControl(name)->GetBkColor();
    }
    static std::string Channels(skin::CPaintManagerUI& pm) {
        return pm.FindControl("color_edit_r")->GetText() + "," +
               pm.FindControl("color_edit_g")->GetText() + "," +
               pm.FindControl("color_edit_b")->GetText();
    }
    static void Type(skin::CPaintManagerUI& pm, std::string_view edit, std::string text) {
        auto* control = dynamic_cast<skin::CEditUI*>(pm.FindControl(edit));
        ASSERT_NE(control, nullptr);
        pm.SetFocus(control);
        control->UserType(std::move(text));
    }
};

TEST_F(PaletteTest, AFirstOpeningStartsFromTheShippedCopyAndKeepsIt) {
    const storage::PaletteColors shipped = storage::ReadPalette(Files().defaults, folder / "none");
    ASSERT_EQ(shipped.presets.size(), 20u);
    for (const char* userFile : {"", "broken {"}) {  // missing, then damaged
        SCOPED_TRACE(userFile);
        std::filesystem::remove(Files().user);
        if (*userFile != '\0') std::ofstream(Files().user) << userFile;
        CColorSelectWnd dialog(Files(), {});
        ASSERT_TRUE(dialog.Open(owner.PaintManager())) << dialog.BuildError();
        skin::CPaintManagerUI& pm = dialog.PaintManager();
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(BkOf(pm, "color_option_" + std::to_string(i)), shipped.presets[i]) << i;
        }
        EXPECT_EQ(BkOf(pm, "collect_color_option_0"), shipped.favourites[0]);
        // The stored preset (4) is chosen and, with no colour asked for, current.
        EXPECT_TRUE(dynamic_cast<skin::COptionUI*>(pm.FindControl("color_option_4"))->IsSelected());
        EXPECT_EQ(dialog.CurrentColor(), shipped.presets[4]);
        EXPECT_EQ(Channels(pm), "0,255,0");
        EXPECT_EQ(BkOf(pm, "color_show_btn"), shipped.presets[4]);
        // Without a caller that takes it, the seven-colour choice is not offered.
        EXPECT_FALSE(pm.FindControl("7color")->IsVisible());
        EXPECT_FALSE(pm.FindControl("7color_collect")->IsVisible());
        EXPECT_EQ(Stored(), shipped) << "the user's copy was written";
        dialog.DestroyWindow();
    }
}

TEST_F(PaletteTest, FieldEditsAndDisplayFollowEachOther) {
    CColorSelectWnd dialog(Files(), {.color = 0xFF102030});
    ASSERT_TRUE(dialog.Open(owner.PaintManager()));
    skin::CPaintManagerUI& pm = dialog.PaintManager();
    auto* field = dynamic_cast<skin::CColorPaletteUI*>(pm.FindControl("Pallet"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Channels(pm), "16,32,48");
    EXPECT_EQ(field->GetSelectColor(), 0xFF102030u);

    field->UserChooseColor(0xFF0A0B0C);
    EXPECT_EQ(Channels(pm), "10,11,12");
    EXPECT_EQ(BkOf(pm, "color_show_btn"), 0xFF0A0B0Cu);

    struct Case {
        const char* edit;
        const char* typed;
        const char* shown;      // while typing
        const char* afterward;  // once the focus leaves
        skin::Color color;
    };
    for (const Case c : {Case{"color_edit_r", "200", "200", "200", 0xFFC80B0C},
                         Case{"color_edit_g", "999", "255", "255", 0xFFC8FF0C},
                         Case{"color_edit_b", "", "", "0", 0xFFC8FF00},
                         Case{"color_edit_b", "007", "007", "7", 0xFFC8FF07},
                         Case{"color_edit_r", "x1", "1", "1", 0xFF01FF07}}) {
        SCOPED_TRACE(std::string(c.edit) + " '" + c.typed + "'");
        Type(pm, c.edit, c.typed);
        EXPECT_EQ(pm.FindControl(c.edit)->GetText(), c.shown);
        EXPECT_EQ(dialog.CurrentColor(), c.color);
        EXPECT_EQ(field->GetSelectColor(), c.color);
        EXPECT_EQ(BkOf(pm, "color_show_btn"), c.color);
        pm.SetFocus(nullptr);
        EXPECT_EQ(pm.FindControl(c.edit)->GetText(), c.afterward);
    }
    dialog.DestroyWindow();
}

TEST_F(PaletteTest, ChoicesAreWrittenBackAndComeBackAtTheNextOpening) {
    {
        CColorSelectWnd dialog(Files(), {});
        ASSERT_TRUE(dialog.Open(owner.PaintManager()));
        skin::CPaintManagerUI& pm = dialog.PaintManager();
        Click(pm, "color_option_7");
        EXPECT_EQ(dialog.CurrentColor(), Stored().presets[7]);
        EXPECT_EQ(Stored().presetSelect, 7);
        Click(pm, "collect_color_option_3");
        EXPECT_EQ(Stored().favouriteSelect, 3);
        Type(pm, "color_edit_r", "18");
        Type(pm, "color_edit_g", "52");
        Type(pm, "color_edit_b", "86");
        Click(pm, "collect_btn");
        EXPECT_EQ(Stored().favourites[3], 0xFF123456u);
        EXPECT_EQ(BkOf(pm, "collect_color_option_3"), 0xFF123456u);
        dialog.DestroyWindow();
    }
    CColorSelectWnd again(Files(), {});
    ASSERT_TRUE(again.Open(owner.PaintManager()));
    skin::CPaintManagerUI& pm = again.PaintManager();
    EXPECT_TRUE(dynamic_cast<skin::COptionUI*>(pm.FindControl("color_option_7"))->IsSelected());
    EXPECT_TRUE(
        dynamic_cast<skin::COptionUI*>(pm.FindControl("collect_color_option_3"))->IsSelected());
    EXPECT_EQ(BkOf(pm, "collect_color_option_3"), 0xFF123456u);
    again.DestroyWindow();

    // A profile reset deletes the user's copy: the next opening starts from the shipped one.
    std::filesystem::remove(Files().user);
    CColorSelectWnd reset(Files(), {});
    ASSERT_TRUE(reset.Open(owner.PaintManager()));
    EXPECT_TRUE(dynamic_cast<skin::COptionUI*>(reset.FindControl("color_option_4"))->IsSelected());
    EXPECT_NE(reset.FindControl("collect_color_option_3")->GetBkColor(), 0xFF123456u);
    reset.DestroyWindow();
}

TEST_F(PaletteTest, TheSevenColourChoiceGivesWayToAColour) {
    CColorSelectWnd dialog(Files(), {.offerSevenColor = true});
    ASSERT_TRUE(dialog.Open(owner.PaintManager()));
    skin::CPaintManagerUI& pm = dialog.PaintManager();
    auto selected = [&](const char* name) {
        return dynamic_cast<skin::COptionUI*>(pm.FindControl(name))->IsSelected();
    };
    Click(pm, "7color_collect");
    EXPECT_TRUE(selected("7color_collect"));
    EXPECT_FALSE(selected("collect_color_option_0"));
    EXPECT_FALSE(pm.FindControl("collect_btn")->IsEnabled()) << "a rainbow cannot be kept";
    EXPECT_NE(pm.FindControl("color_show_btn")->GetBkImage().find("base1"), std::string::npos);
    Type(pm, "color_edit_r", "1");
    // A colour again: the stored choices are marked, and the colour can be kept.
    EXPECT_FALSE(selected("7color_collect"));
    EXPECT_TRUE(selected("collect_color_option_0"));
    EXPECT_TRUE(selected("color_option_4"));
    EXPECT_TRUE(pm.FindControl("collect_btn")->IsEnabled());
    EXPECT_EQ(pm.FindControl("color_show_btn")->GetBkImage(), "");
    dialog.DestroyWindow();
}

TEST_F(PaletteTest, WithoutAnyPaletteFileTheLayoutsColoursStay) {
    const PaletteFiles none{.user = folder / "user.config", .defaults = folder / "none.config"};
    CColorSelectWnd dialog(none, {.color = 0xFF00FF00});
    ASSERT_TRUE(dialog.Open(owner.PaintManager()));
    const skin::Color layout = dialog.FindControl("color_option_0")->GetBkColor();
    EXPECT_EQ(layout, dialog.FindControl("color_option_19")->GetBkColor());
    dialog.FindControl("color_option_0")->UserClick();  // nothing stored for it: no colour
    EXPECT_EQ(dialog.CurrentColor(), 0xFF00FF00u);
    dialog.DestroyWindow();
}

TEST_F(PaletteTest, ResultsByButton) {
    struct Case {
        const char* name;
        std::vector<const char*> clicks;
        bool offerSeven;
        ColorChoice expected;
    };
    const Case cases[] = {
        {"ok", {"color_option_0"}, false, {1, 0xFFFF0000, false}},
        {"later", {"color_option_0", "laterbtn"}, false, {0, 0, false}},
        {"close", {"closebtn"}, false, {0, 0, false}},
        {"seven colours", {"7color"}, true, {1, 0xFFFF0000, true}},
        {"seven colours, then a colour",
         {"7color_collect", "color_option_0"},
         true,
         {1, 0xFFFF0000, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WhileOpen("ColorSelectWnd", [&](skin::CPaintManagerUI& pm) {
            for (const char* name : c.clicks) Click(pm, name);
            if (c.expected.result == 1) Click(pm, "okbtn");
        });
        const ColorChoice choice =
            ShowColorSelect(owner.PaintManager(), Files(), {.offerSevenColor = c.offerSeven});
        EXPECT_EQ(choice.result, c.expected.result);
        EXPECT_EQ(choice.color, c.expected.color);
        EXPECT_EQ(choice.sevenColor, c.expected.sevenColor);
    }
}

TEST_F(PaletteTest, ConfirmingALayoutWithoutAColourDisplayGivesTwo) {
    WhileOpen("ColorSelectWnd", [&](skin::CPaintManagerUI& pm) { Click(pm, "okbtn"); });
    const ColorChoice choice = ShowColorSelect(
        owner.PaintManager(), Files(),
        {.color = 0xFF010203, .layout = R"(<Window size="200,100"><VerticalLayout name="root">
                        <ColorPalette name="Pallet"/><Button name="okbtn"/>
                      </VerticalLayout></Window>)"});
    EXPECT_EQ(choice.result, 2);
    EXPECT_EQ(choice.color, 0xFF010203u);
}

}  // namespace
}  // namespace korvan::app
