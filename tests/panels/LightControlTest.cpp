// The lighting panel: the layout table of every device kind, and the shipped panel layout
// showing and reading light and audio settings.
#include <gtest/gtest.h>

#include <stdexcept>

#include "../skin/SkinTestSupport.h"
#include "panels/LightControl.h"
#include "skin/ColorPalette.h"
#include "skin/Containers.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/Slider.h"

namespace korvan::panels {
namespace {

// Checks LayoutFor's table of light layouts and the shipped lighting panel. Mark turns each Set
// field into one character: '+' for On, '-' for Off and '.' for Keep. Describe joins these in a
// fixed order, so a whole layout compares as one string per kind and mode. The LightControlTest
// fixture loads the shipped layout through an Include and fills 35 modes, with mode 28 hidden.
// Each test then shows records through ShowLightInfo or SetAudioLightInfo and reads the controls
// back. The last test attaches a layout without the audio controls to see which calls throw and
// which pass over what is missing.
char Mark(Set s) {
    return s == Set::On ? '+' : s == Set::Off ? '-' : '.';
}

// Enables E M C P B S F and the outer colour layout; shows speed, area list, custom groups,
// audio list, same-effect button; colour tab page; the FXL label.
std::string Describe(const LightLayout& l) {
    // Spaces split the groups, so a string such as "+---++- - +---+ 0" reads as the seven enables,
    // then the outer colour layout, then the five shown flags, then the colour tab.
    std::string out = {Mark(l.effect),       Mark(l.multi),
                       Mark(l.colour),       Mark(l.palette),
                       Mark(l.bright),       Mark(l.speed),
                       Mark(l.fx),           ' ',
                       Mark(l.colourLayout), ' ',
                       Mark(l.speedShown),   Mark(l.areaShown),
                       Mark(l.customShown),  Mark(l.audioShown),
                       Mark(l.sameShown),    ' '};
    // A negative tab means the layout leaves the tab as it is, as kinds 3 to 7 do, and it prints
    // as '.'. The label is appended only when the layout carries one.
    out += l.colourTab < 0 ? "." : std::to_string(l.colourTab);
    if (l.labels) out += " " + std::string(l.labels->fxl);
    return out;
}

struct LayoutCase {
    int kind;
    int mode;
    std::string expected;
};

constexpr std::string_view kRL = "light_set_right_to_left_text";
constexpr std::string_view kDU = "light_set_down_to_up_text";

TEST(LightLayoutsTest, EachKindArrangesTheGroupsOfEveryMode) {
    const std::string rl(kRL), du(kDU);
    // Each expected string is what Describe produces for that kind and mode. Most keyboard and
    // mouse rows end with one of the two direction label keys above.
    const LayoutCase cases[] = {
        // Keyboard: reset, then the mode's row.
        {1, 1, "+++++++ + +---- 0 " + rl},
        {1, 3, "+++++++ + +---- 0 light_set_clockwise_text"},
        {1, 4, "+---++- - +---+ 0 " + rl},
        {1, 5, "++++++- + +---+ 0 " + rl},
        {1, 21, "+++++-- + +---+ 0 " + rl},
        {1, 9, "++++++- + +---- 0 " + rl},
        {1, 11, "+---++- - +---- 0 " + rl},
        {1, 12, "+---+++ + +---- 0 " + du},
        {1, 16, "+++++-- + +---- 0 " + rl},
        {1, 17, "+---++- - -+--- 0 " + rl},
        {1, 22, "+---+-+ - +---- 0 light_set_outside_to_inside_text"},
        {1, 19, "+-+++-- + --+-- 0 " + rl},
        {1, 20, "+------ + +---+ 0 " + rl},
        {1, 27, "+---++- + +---- 0 " + rl},
        {1, 29, "+++++-+ + ---+- 1 " + rl},
        {1, 30, "+---+-- - +---- 0 " + rl},
        {1, 32, "+++++++ + +---- 0 light_set_up_to_down_text"},
        {1, 0, "+------ + +---- 0 " + rl},
        {1, 28, "+------ + +---- 0 " + rl},
        // Mouse: the same-effect button never shows.
        {2, 0, "+++++++ . +..-- 0 " + du},
        {2, 1, "+---++- . +..-- 0 " + du},
        {2, 3, "+-+++-- . +..-- 0 " + du},
        {2, 6, "++++++- . +..-- 0 " + du},
        {2, 8, "+---++- . +..-- 0 " + du},
        {2, 10, "+------ . +..-- 0 " + du},
        // The music mode keeps the mouse's own colour: it takes no audio colours.
        {2, 11, "+++++-+ . -..-- 0 " + du},
        {2, 9, "+------ . +..-- 0 " + du},
        // Mouse pad and headsets share a table; labels, tabs and lists stay as they are.
        {3, 0, "+++++++ . ....- ."},
        {3, 1, "+---++- . ....+ ."},
        {3, 4, "++++++- . ....+ ."},
        {4, 3, "+-+++-- . ....+ ."},
        {7, 8, "+------ . ....+ ."},
        {7, 5, "+------ . ....- ."},
        // Kind 5 resets nothing.
        {5, 2, "++++++. . ..... ."},
        {5, 1, "+-+++-. . ..... ."},
        {5, 4, "+---++. . ..... ."},
        {5, 7, "+-----. . ..... ."},
    };
    // The failure message names the kind and mode, because a single string mismatch does not show
    // which row failed.
    for (const LayoutCase& c : cases)
        EXPECT_EQ(Describe(LayoutFor(c.kind, c.mode)), c.expected)
            << "kind " << c.kind << " mode " << c.mode;
}

// Only keyboard mode 30 turns the music styles On, and the keyboard's other modes turn them Off.
TEST(LightLayoutsTest, TheMusicStylesShowWithTheExternalColourModeOnly) {
    EXPECT_EQ(LayoutFor(1, 30).musicShown, Set::On);
    for (int mode : {0, 21, 29}) EXPECT_EQ(LayoutFor(1, mode).musicShown, Set::Off) << mode;
    // Other kinds never show the button.
    EXPECT_EQ(LayoutFor(2, 11).musicShown, Set::Keep);
}

// Wrapping the shipped layout in a LightControlItem makes the root a panel named light_panel whose
// children come from the include.
const std::string kPanelPage =
    R"(<LightControlItem name="light_panel"><Include source="XML/CustomControlXML/LightControl.xml"/></LightControlItem>)";

class LightControlTest : public skin::test::SkinTest {
  protected:
    // The resource path is set first so the include can be found when the page is attached.
    void SetUp() override {
        skin::CResourceManager::GetInstance().SetResourcePath(
            std::filesystem::path(KORVAN_SOURCE_DIR) / "data/skin");
        skin::CControlFactory::GetInstance().Register<CLightControlUI>(
            std::string(CLightControlUI::kClassName));
        ASSERT_NE(Attach(kPanelPage), nullptr);
        panel = Find<CLightControlUI>("light_panel");
        ASSERT_NE(panel, nullptr);
        std::vector<storage::LightMode> modes;
        // Mode i carries the name light_mode_i and the number i, and mode 28 is the one marked
        // hidden. The brightness slider's maximum, checked later, is 4.
        for (int i = 0; i < 35; ++i)
            modes.push_back({"light_mode_" + std::to_string(i), i != 28, i});
        panel->FillModes(modes, 4, 4);
    }
    // Reads the control's own visibility flag through the panel.
    bool Shown(std::string_view name) { return panel->Find(name)->IsVisibleFlag(); }
    bool Selected(std::string_view name) { return Find<skin::COptionUI>(name)->IsSelected(); }

    CLightControlUI* panel = nullptr;
};

// Red 12, green 34 and blue 56 are 0x0C, 0x22 and 0x38, which gives the palette colour 0xFF0C2238
// with full alpha. fx 1 selects the FXL option, and zzccLedMode 2 is the area selection.
TEST_F(LightControlTest, ShowsTheLightSettingsAndTheGroupsTheModeUses) {
    storage::LightRecord light;
    light.selectItem = 17;
    light.light = 3;
    light.speed = 2;
    light.fx = 1;
    light.red = 12;
    light.green = 34;
    light.blue = 56;
    light.zzccLedMode = 2;
    panel->ShowLightInfo(light);
    auto* modes = Find<skin::CComboUI>("light_combo_modeSelect");
    EXPECT_EQ(modes->GetCount(), 35);
    EXPECT_EQ(modes->GetItemAt(4)->GetUserData(), "light_mode_4");
    EXPECT_EQ(modes->GetCurSel(), 17);
    EXPECT_EQ(Find<skin::CSliderUI>("deng_light_slider")->GetMaxValue(), 4);
    EXPECT_EQ(panel->Brightness(), 3);
    EXPECT_EQ(panel->Speed(), 2);
    EXPECT_EQ(panel->EditText("deng_edit_G"), "34");
    EXPECT_EQ(panel->PaletteColour(), 0xFF0C2238u);
    EXPECT_EQ(panel->Find("deng_colordp_btn")->GetBkColor(), 0xFF0C2238u);
    EXPECT_TRUE(Selected("deng_FXL_check"));
    EXPECT_FALSE(Selected("deng_FXR_check"));
    EXPECT_EQ(panel->AreaSelection(), 2);
    // Mode 17: the area list instead of the speed, and no colour.
    EXPECT_TRUE(Shown("light_combo_ZZCCmodeSelectLayout"));
    EXPECT_FALSE(Shown("deng_speed_layout"));
    EXPECT_FALSE(Shown("light_color_layout"));

    // Mode 19 shows the custom groups and the colour layout but not the seven-colour option.
    light.selectItem = 19;
    panel->ShowLightInfo(light);
    EXPECT_TRUE(Shown("lightcustom_layout"));
    EXPECT_FALSE(Shown("light_combo_ZZCCmodeSelectLayout"));
    EXPECT_FALSE(Shown("deng_speed_layout"));
    EXPECT_TRUE(Shown("light_color_layout"));
    EXPECT_FALSE(Shown("deng_7color_check"));

    // Mode 29 switches the colour tab to page 1 and shows the audio mode list.
    light.selectItem = 29;
    panel->ShowLightInfo(light);
    EXPECT_TRUE(Shown("light_combo_AudiomodeSelectLayout"));
    EXPECT_FALSE(Shown("lightcustom_layout"));
    EXPECT_EQ(Find<skin::CTabLayoutUI>("light_color_tablayout")->GetCurSel(), 1);
    // The sensitivity is the keyboard's sound-reactive modes', which mode 29 is not.
    EXPECT_FALSE(Shown("voice_sensitivity_layout"));
    light.selectItem = 22;
    panel->ShowLightInfo(light);
    EXPECT_TRUE(Shown("voice_sensitivity_layout"));
    EXPECT_TRUE(Shown("voice_sensitivity"));

    // A hidden mode is in the list and is still selected by its number.
    light.selectItem = 28;
    panel->ShowLightInfo(light);
    EXPECT_FALSE(modes->GetItemAt(28)->IsVisibleFlag());
    EXPECT_EQ(panel->ModeSelection(), 28);
    EXPECT_EQ(Find<skin::CTabLayoutUI>("light_color_tablayout")->GetCurSel(), 0);
    EXPECT_FALSE(Shown("deng_color_layout"));
    EXPECT_FALSE(Shown("deng_light_layout"));

    // Mode 12 relabels the two direction options as down-to-up and up-to-down.
    light.selectItem = 12;
    panel->ShowLightInfo(light);
    EXPECT_EQ(panel->Find("deng_FXL_check")->GetTextKey(), "light_set_down_to_up_text");
    EXPECT_EQ(panel->Find("deng_FXR_check")->GetTextKey(), "light_set_up_to_down_text");
}

// The same-effect button shows only when it is available and the mode offers it. On the keyboard,
// mode 5 offers it and mode 7 does not. Kind 2 never shows it, while kind 3 shows it for mode 2.
TEST_F(LightControlTest, TheSameEffectButtonShowsOnlyWhereAvailableAndTheModeOffersIt) {
    storage::LightRecord light;
    light.selectItem = 5;
    panel->ShowLightInfo(light);
    EXPECT_FALSE(Shown("deng_same_mode"));
    panel->SetSameModeAvailable(true);
    EXPECT_TRUE(Shown("deng_same_mode"));
    light.selectItem = 7;
    panel->ShowLightInfo(light);
    EXPECT_FALSE(Shown("deng_same_mode"));
    panel->SetDeviceKind(2);
    light.selectItem = 2;
    panel->ShowLightInfo(light);
    EXPECT_FALSE(Shown("deng_same_mode"));
    panel->SetDeviceKind(3);
    panel->ShowLightInfo(light);
    EXPECT_TRUE(Shown("deng_same_mode"));
    panel->SetSameModeAvailable(false);
    EXPECT_FALSE(Shown("deng_same_mode"));
}

// The record's fields hold the mode, the background RGB (10, 20, 30), the foreground RGB (40, 50,
// 60) and two flags. With the foreground being edited, the button shows 40, 50 and 60 as
// 0xFF28323C.
TEST_F(LightControlTest, AudioColoursShowTheColourBeingEditedAndReadBackTheUsersChoice) {
    storage::AudioLightRecord audio{3, 10, 20, 30, 40, 50, 60, 1, 1};
    panel->SetAudioLightInfo(audio);
    EXPECT_EQ(panel->AudioModeSelection(), 3);
    EXPECT_TRUE(Selected("audio_FgColor_check"));
    EXPECT_FALSE(Selected("audio_BkColor_check"));
    EXPECT_TRUE(panel->Find("deng_7audiocolor_check")->IsEnabled());
    EXPECT_TRUE(Selected("deng_7audiocolor_check"));
    EXPECT_EQ(panel->EditText("deng_audioedit_B"), "60");
    EXPECT_EQ(panel->Find("deng_audiocolordp_btn")->GetBkColor(), 0xFF28323Cu);
    EXPECT_EQ(panel->GetAudioLightInfo(false), audio);

    // The user picks the background: the edited colour follows, multicolour is the foreground's.
    audio.colorTypeFlags = 0;
    panel->SetAudioLightInfo(audio);
    EXPECT_FALSE(panel->Find("deng_7audiocolor_check")->IsEnabled());
    EXPECT_EQ(panel->EditText("deng_audioedit_R"), "10");
    panel->Find("deng_audiocolordp_btn")->SetBkColor(0xFF010203);
    const storage::AudioLightRecord taken = panel->GetAudioLightInfo(true);
    EXPECT_EQ(taken.colorTypeFlags, 0);
    EXPECT_EQ(taken.bkColorR, 1);
    EXPECT_EQ(taken.bkColorB, 3);
    EXPECT_EQ(taken.fgColorR, 40);
    EXPECT_EQ(taken.sevenColorFlags, 0);

    // Index 0 gives opaque red, and an index outside the colour list gives 0.
    EXPECT_EQ(panel->GetLightAudioColor(0), 0xFFFF0000u);
    EXPECT_EQ(panel->GetLightAudioColor(99), 0u);
}

// The lambda returns the runtime_error's text, or "no exception" when the call returns normally.
// Only the two audio calls throw. ShowLightInfo and the getters return defaults, such as opaque
// black and brightness 0, when their controls are absent.
TEST_F(LightControlTest, ALayoutWithoutTheAudioControlsRefusesTheAudioSettingsByName) {
    ASSERT_NE(
        Attach(
            R"(<LightControlItem name="bare"><Combo name="light_combo_modeSelect"/></LightControlItem>)"),
        nullptr);
    auto* bare = Find<CLightControlUI>("bare");
    ASSERT_NE(bare, nullptr);
    const auto message = [](auto call) -> std::string {
        try {
            call();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no exception";
    };
    EXPECT_EQ(message([&] { bare->SetAudioLightInfo({}); }), " SetAudioLightInfo control is NULL");
    EXPECT_EQ(message([&] { bare->GetAudioLightInfo(true); }), "GetAudioLightInfo control is NULL");
    // The other setters and getters pass over what is missing.
    bare->ShowLightInfo({});
    EXPECT_EQ(bare->PaletteColour(), 0xFF000000u);
    EXPECT_EQ(bare->Brightness(), 0);
    EXPECT_EQ(bare->GetLightAudioColor(0), 0u);
}

}  // namespace
}  // namespace korvan::panels
