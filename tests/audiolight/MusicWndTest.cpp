#include "audiolight/MusicWnd.h"

#include <gtest/gtest.h>

#include "skin/ControlFactory.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/MessageLoop.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"
#include "skin/Slider.h"

namespace korvan::audiolight {
namespace {

class MusicWndTest : public ::testing::Test {
  protected:
    MusicWndTest() {
        skin::CPaintManagerUI::SetMessageLoop(&loop);
        auto& resources = skin::CResourceManager::GetInstance();
        resources.Reset();
        resources.SetResourcePath(std::filesystem::path(KORVAN_DATA_DIR) / "skin");
        EXPECT_TRUE(resources.LoadResource("res.xml"));
    }
    ~MusicWndTest() override {
        if (window && window->IsWindow()) window->DestroyWindow();
        window.reset();
        skin::CResourceManager::GetInstance().Reset();
        skin::CPaintManagerUI::SetMessageLoop(nullptr);
    }

    void Open(const storage::AudioStyles& styles) {
        window = std::make_unique<MusicWnd>(styles);
        ASSERT_TRUE(window->CreateOver(0)) << window->BuildError();
        loop.RunPending();
    }
    template <typename T>
    T& Find(std::string_view name) {
        auto* control = dynamic_cast<T*>(window->FindControl(name));
        EXPECT_NE(control, nullptr) << name;
        return *control;
    }
    void Click(std::string_view name) {
        EXPECT_TRUE(Find<skin::CControlUI>(name).UserClick()) << name;
        loop.RunPending();
    }
    // Types a name into a field and leaves it.
    void TypeName(std::string_view field, const std::string& text) {
        auto& edit = Find<skin::CEditUI>(field);
        window->PaintManager().SetFocus(&edit);
        edit.UserType(text);
        window->PaintManager().SetFocus(nullptr);
        loop.RunPending();
    }
    int Slider(std::string_view name) { return Find<skin::CSliderUI>(name).GetValue(); }

    skin::VirtualMessageLoop loop;
    std::unique_ptr<MusicWnd> window;
};

storage::AudioStyles SampleStyles() {
    storage::AudioStyles styles;
    styles.current = 1;
    styles.names = {"Rock", "Jazz", "", "Pop"};
    styles.levels = {9, 0, 0, 2, 4, 6, 0, 0, 9, 9, 9, 9};
    return styles;
}

TEST_F(MusicWndTest, OpensOnTheCurrentStyleWithItsColourAndNames) {
    Open(SampleStyles());
    EXPECT_EQ(window->GetRect().Width(), MusicWnd::kWidth);
    EXPECT_EQ(window->GetRect().Height(), MusicWnd::kHeight);
    EXPECT_TRUE(Find<skin::COptionUI>("audio_select_tab2").IsSelected());
    EXPECT_EQ(Slider("audio_r_slider"), 2);
    EXPECT_EQ(Slider("audio_g_slider"), 4);
    EXPECT_EQ(Slider("audio_b_slider"), 6);
    EXPECT_EQ(Find<skin::CLabelUI>("audio_b_value").GetText(), "6");
    EXPECT_EQ(Find<skin::CEditUI>("audio_edit_name1").GetText(), "Rock");
    EXPECT_EQ(Find<skin::CSliderUI>("audio_r_slider").GetMaxValue(), 9);
}

TEST_F(MusicWndTest, ATabChoosesTheStyleAndTheSlidersSetItsColour) {
    Open(SampleStyles());
    Click("audio_select_tab3");
    EXPECT_EQ(window->Styles().current, 2);
    EXPECT_EQ(Slider("audio_b_slider"), 9);
    ASSERT_TRUE(Find<skin::CSliderUI>("audio_g_slider").UserSetSlider(7));
    loop.RunPending();
    EXPECT_EQ(window->Styles().levels[7], 7);
    // The other styles keep their colours.
    EXPECT_EQ(window->Styles().levels[4], 4);
    EXPECT_EQ(Find<skin::CControlUI>("audio_colour_preview").GetBkColor(), 0xFF00C6FFu);
    Click("okbtn");
    EXPECT_FALSE(window->IsWindow());
}

TEST_F(MusicWndTest, ALeftNameFieldNamesItsStyleAndAnEmptyOneTakesTheGroupName) {
    Open(SampleStyles());
    TypeName("audio_edit_name3", "");
    EXPECT_EQ(window->Styles().names[2], "第三组");
    EXPECT_EQ(Find<skin::CEditUI>("audio_edit_name3").GetText(), "第三组");
    TypeName("audio_edit_name1", "Metal");
    EXPECT_EQ(window->Styles().names[0], "Metal");
    // A name still being typed when OK is pressed is kept too.
    auto& edit = Find<skin::CEditUI>("audio_edit_name4");
    window->PaintManager().SetFocus(&edit);
    edit.UserType("Disco");
    Click("okbtn");
    EXPECT_EQ(window->Styles().names[3], "Disco");
}

TEST_F(MusicWndTest, ClosingWithoutOkReportsNoEdits) {
    // The modal path: the close button ends the window with no result.
    Open(SampleStyles());
    Click("closebtn");
    EXPECT_FALSE(window->IsWindow());
    window.reset();
    bool closed = false;
    loop.Post([&] {
        for (skin::CPaintManagerUI* pm : skin::CPaintManagerUI::AllManagers()) {
            if (skin::CControlUI* close = pm->FindControl("closebtn")) {
                close->UserClick();
                closed = true;
            }
        }
    });
    EXPECT_FALSE(EditStylesInMusicWnd(0, SampleStyles()).has_value());
    EXPECT_TRUE(closed);
}

TEST_F(MusicWndTest, OkHandsBackTheEditedStyles) {
    loop.Post([&] {
        for (skin::CPaintManagerUI* pm : skin::CPaintManagerUI::AllManagers()) {
            if (skin::CControlUI* tab = pm->FindControl("audio_select_tab4")) tab->UserClick();
            if (skin::CControlUI* ok = pm->FindControl("okbtn")) ok->UserClick();
        }
    });
    const auto edited = EditStylesInMusicWnd(0, SampleStyles());
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited->current, 3);
    EXPECT_EQ(edited->names, SampleStyles().names);
}

}  // namespace
}  // namespace korvan::audiolight
