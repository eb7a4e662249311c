// The keyboard page's lighting panel against the simulated keyboard of korvan-devsim: what the
// user does on the panel reaches the keyboard's settings block, its colour groups and the
// profile, through the main window's routing table and the lighting handlers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../devices/DevicePageFactory.h"
#include "../skin/SkinTestSupport.h"
#include "TestFiles.h"
#include "app/ControlRegistration.h"
#include "app/KeyAssignmentHandlers.h"
#include "app/LightingHandlers.h"
#include "app/MainRoutes.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "devsim/Simulator.h"
#include "panels/LightControl.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/DevsimBridgeBackend.h"
#include "skin/ColorPalette.h"
#include "skin/Edit.h"
#include "skin/List.h"
#include "skin/ResourceManager.h"
#include "skin/Slider.h"

namespace korvan::app {
namespace {

using korvan::test::ReadText;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using devices::CTarnisKeyboardDevice;
using devsim::DeviceKind;
using devsim::MemoryArea;

const std::filesystem::path kData = std::filesystem::path(KORVAN_SOURCE_DIR) / "data";

using KeyboardPage = korvan::test::DevicePageFactory;

// Hands the page's notifications through the main window's routing table.
class Router : public skin::INotifyUI {
  public:
    Router(LightingHandlers& handlers, CTarnisKeyboardDevice*& kb) {
        routes_.Bind(MainRoute::Lighting, [&handlers, &kb](skin::TNotifyUI& msg, int index) {
            if (kb) {
                EXPECT_TRUE(handlers.Handle(MainRoute::Lighting, *kb, msg, index));
            }
        });
        // A click on a key of the picture: on the lighting page it paints the custom group.
        routes_.Bind(MainRoute::KeyAssignment, [this, &kb](skin::TNotifyUI& msg, int index) {
            if (kb) keys_.Handle(MainRoute::KeyAssignment, kb, msg, index);
        });
    }
    void Notify(skin::TNotifyUI& msg) override { routes_.Route(msg); }

  private:
    class NoNotices final : public IUserNotices {
        void Notice(MsgText) override {}
    };
    MainRoutes routes_;
    NoNotices notices_;
    KeyAssignmentHandlers keys_{notices_};
};

class LightingPanelTest : public skin::test::SkinTest {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvan-light-XXXXXX";
        root_ = ::mkdtemp(name);
        std::string error;
        ASSERT_TRUE(sim.Start({root_ / "bridge", 1ms, false}, &error)) << error;
        ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, devsim::Route::Cable));
        backend_ = std::make_shared<platform::DevsimBridgeBackend>(root_ / "bridge");
        page_ = std::make_unique<KeyboardPage>(devices::DeviceContext{
            backend_,
            std::make_shared<platform::FixedFolders>(kData, root_ / "data", root_ / "config")});
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(kData / "skin");
        resources.LoadLanguage("lang/English.xml");
        RegisterCustomControls(skin::CControlFactory::GetInstance());
        ASSERT_NE(Attach(ReadText(kData / "skin/XML/DeviceXml/keyboarddevice.xml"), page_.get()),
                  nullptr);
        pm.AddNotifier(&router_);
        kb = Find<CTarnisKeyboardDevice>("keyboard_page");
        ASSERT_NE(kb, nullptr);
        kb->Setup(0, {});
        panel = kb->LightPanel();
        ASSERT_NE(panel, nullptr);
        devicelink::DeviceChannel& channel = kb->CommandChannel();
        ASSERT_TRUE(channel.wired().Open(PathOf(4), true, true, true, false));
        channel.SetOpen(true);
        channel.SetConnectionType(1);
        kb->LoadFromDevice();
        ASSERT_EQ(panel->ModeSelection(), kb->GetLightInfo().selectItem);
        expected_ = Block();
        expected_[0] = 0;   // the slot byte a page write leaves
        expected_[16] = 0;  // always written as 0
    }
    void TearDown() override {
        if (kb) kb->Shutdown();
        sim.Stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string PathOf(std::uint32_t collection) {
        for (const std::string& p : backend_->Enumerate().value_or(std::vector<std::string>{})) {
            const auto ids = platform::ParsePathIds(p);
            if (ids.productId == 0x5055 && ids.collectionNumber == collection) return p;
        }
        return {};
    }
    Bytes Block() {
        const Bytes all =
            sim.DumpMemory(DeviceKind::Keyboard, MemoryArea::Config).value_or(Bytes{});
        return all.size() >= 39 ? Bytes(all.begin(), all.begin() + 39) : Bytes{};
    }
    void SelectMode(int mode) {
        ASSERT_TRUE(Find<skin::CComboUI>("light_combo_modeSelect")->UserSelect(mode));
        loop.RunPending();
    }
    void TypeInto(std::string_view edit, std::string text) {
        auto* control = Find<skin::CEditUI>(edit);
        ASSERT_NE(control, nullptr);
        pm.SetFocus(control);
        control->UserType(std::move(text));
        pm.SetFocus(Find<skin::CControlUI>("deng_light_slider"));  // leaving the edit
        loop.RunPending();
    }

    std::filesystem::path root_;
    devsim::Simulator sim;
    std::shared_ptr<platform::DevsimBridgeBackend> backend_;
    std::unique_ptr<KeyboardPage> page_;
    LightingHandlers handlers_;
    CTarnisKeyboardDevice* kb = nullptr;
    Router router_{handlers_, kb};
    panels::CLightControlUI* panel = nullptr;
    Bytes expected_;
};

TEST_F(LightingPanelTest, ModeBrightnessSpeedAndDirectionReachTheSettingsBlockByteForByte) {
    SelectMode(22);  // a sound-reactive mode: the audio switch with style 1
    expected_[1] = 22;
    expected_[36] = 1;
    expected_[37] = 1;
    EXPECT_EQ(Block(), expected_);
    EXPECT_EQ(kb->GetLightInfo().selectItem, 22);

    SelectMode(20);  // any other mode clears the switch
    expected_[1] = 20;
    expected_[36] = 0;
    EXPECT_EQ(Block(), expected_);
    EXPECT_FALSE(panel->Find("deng_light_layout")->IsVisibleFlag());

    SelectMode(1);
    ASSERT_TRUE(Find<skin::CSliderUI>("deng_light_slider")->UserSetSlider(2));
    ASSERT_TRUE(Find<skin::CSliderUI>("deng_speed_slider")->UserSetSlider(4));
    ASSERT_TRUE(Find<skin::COptionUI>("deng_FXR_check")->UserClick());
    loop.RunPending();
    expected_[1] = 1;
    expected_[2] = 2;
    expected_[3] = 0;  // speed 4 is written as 0
    expected_[4] = 0;
    EXPECT_EQ(Block(), expected_);
    ASSERT_TRUE(Find<skin::COptionUI>("deng_FXL_check")->UserClick());
    loop.RunPending();
    expected_[4] = 1;
    EXPECT_EQ(Block(), expected_);
    // The profile keeps what the keyboard got.
    EXPECT_EQ(kb->ProfileData().GetLightInfo().light, 2);
    EXPECT_EQ(kb->ProfileData().GetLightInfo().speed, 4);
}

TEST_F(LightingPanelTest, ColoursFromEditsPaletteAndPresetsClearMulticolourAndReachTheKeyboard) {
    SelectMode(6);
    // The user turns multicolour off, then on again.
    for (const bool on : {!panel->MultiColour(), true}) {
        if (panel->MultiColour() == on) continue;
        ASSERT_TRUE(Find<skin::COptionUI>("deng_7color_check")->UserClick());
        loop.RunPending();
        EXPECT_EQ(Block()[5], on ? 1 : 0);
    }
    expected_[1] = 6;
    expected_[5] = 1;
    EXPECT_EQ(Block(), expected_);

    TypeInto("deng_edit_G", "300");
    EXPECT_EQ(panel->EditText("deng_edit_G"), "255");
    EXPECT_FALSE(panel->MultiColour());
    expected_[5] = 0;
    expected_[7] = 255;
    EXPECT_EQ(Block(), expected_);
    EXPECT_EQ(panel->PaletteColour() & 0x00FF00u, 0x00FF00u);

    TypeInto("deng_edit_B", "");
    EXPECT_EQ(panel->EditText("deng_edit_B"), "0");
    expected_[8] = 0;
    EXPECT_EQ(Block(), expected_);

    ASSERT_TRUE(Find<skin::CColorPaletteUI>("deng_Color_Pallet")->UserChooseColor(0xFF102030));
    loop.RunPending();
    expected_[6] = 0x10;
    expected_[7] = 0x20;
    expected_[8] = 0x30;
    EXPECT_EQ(Block(), expected_);
    EXPECT_EQ(panel->EditText("deng_edit_R"), "16");
    EXPECT_EQ(panel->Find("deng_colordp_btn")->GetBkColor(), 0xFF102030u);

    skin::CControlUI* preset = Find<skin::CControlUI>("color_option_2");
    ASSERT_TRUE(preset->UserClick());
    loop.RunPending();
    const std::uint32_t c = preset->GetBkColor();
    expected_[6] = static_cast<std::uint8_t>(c >> 16);
    expected_[7] = static_cast<std::uint8_t>(c >> 8);
    expected_[8] = static_cast<std::uint8_t>(c);
    EXPECT_EQ(Block(), expected_);
}

TEST_F(LightingPanelTest, TheColourButtonTakesThePaletteDialogsChoice) {
    SelectMode(6);
    std::optional<PickedColour> answer = PickedColour{0xFF405060, false};
    std::uint32_t shownFrom = 0;
    handlers_.SetColourDialog([&](std::uint32_t current) {
        shownFrom = current;
        return answer;
    });
    const std::uint32_t before = panel->PaletteColour();
    ASSERT_TRUE(Find<skin::CControlUI>("deng_colordp_btn")->UserClick());
    loop.RunPending();
    EXPECT_EQ(shownFrom, before);
    expected_[1] = 6;
    expected_[5] = 0;
    expected_[6] = 0x40;
    expected_[7] = 0x50;
    expected_[8] = 0x60;
    EXPECT_EQ(Block(), expected_);
    // The seven-colour choice turns multicolour on; closing the dialog changes nothing.
    answer = PickedColour{0, true};
    ASSERT_TRUE(Find<skin::CControlUI>("deng_colordp_btn")->UserClick());
    loop.RunPending();
    expected_[5] = 1;
    EXPECT_EQ(Block(), expected_);
    EXPECT_TRUE(panel->MultiColour());
    answer.reset();
    ASSERT_TRUE(Find<skin::CControlUI>("deng_colordp_btn")->UserClick());
    loop.RunPending();
    EXPECT_EQ(Block(), expected_);
}

TEST_F(LightingPanelTest, InTheCustomModeAKeyClickAndTheGroupButtonsWriteTheGroup) {
    SelectMode(CTarnisKeyboardDevice::kCustomMode);
    EXPECT_TRUE(panel->Find("lightcustom_layout")->IsVisibleFlag());
    ASSERT_TRUE(Find<skin::CComboUI>("light_combo_custommodeSelect")->UserSelect(2));
    loop.RunPending();
    EXPECT_EQ(Block()[25], 2);
    ASSERT_TRUE(Find<skin::CColorPaletteUI>("deng_Color_Pallet")->UserChooseColor(0xFF112233));
    loop.RunPending();

    const int key = 64;   // A
    kb->ShowFunction(1);  // the lighting page
    ASSERT_TRUE(Find<skin::CControlUI>("key_" + std::to_string(key))->UserClick());
    loop.RunPending();
    const auto groupAt = [&](int k) {
        const Bytes all =
            sim.DumpMemory(DeviceKind::Keyboard, MemoryArea::KeyColors).value_or(Bytes{});
        const std::size_t at = 2 * 512 + kb->Positions().LedOf(k) * 3;
        return all.size() >= at + 3 ? Bytes(all.begin() + at, all.begin() + at + 3) : Bytes{};
    };
    EXPECT_EQ(groupAt(key), (Bytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(static_cast<storage::CKeyboardProfiledata&>(kb->ProfileData())
                  .GetCustomColors(2, 126)
                  .at(key)
                  .red,
              0x11);

    ASSERT_TRUE(Find<skin::CControlUI>("custom_off_color_btn")->UserClick());
    loop.RunPending();
    EXPECT_EQ(groupAt(key), (Bytes{0, 0, 0}));
    ASSERT_TRUE(Find<skin::CControlUI>("custom_bright_color_btn")->UserClick());
    loop.RunPending();
    EXPECT_EQ(groupAt(0), (Bytes{0x11, 0x22, 0x33}));
}

TEST_F(LightingPanelTest, AudioColoursStayOnTheHostAndInTheProfile) {
    SelectMode(29);
    expected_[1] = 0xFE;
    EXPECT_EQ(Block(), expected_);
    EXPECT_TRUE(panel->Find("light_combo_AudiomodeSelectLayout")->IsVisibleFlag());
    ASSERT_TRUE(Find<skin::CComboUI>("light_combo_audiomodeSelect")->UserSelect(2));
    ASSERT_TRUE(Find<skin::COptionUI>("audio_FgColor_check")->UserClick());
    loop.RunPending();
    TypeInto("deng_audioedit_R", "999");
    EXPECT_EQ(panel->EditText("deng_audioedit_R"), "255");
    const storage::AudioLightRecord audio = kb->GetAudioLightInfo();
    EXPECT_EQ(audio.audioMode, 2);
    EXPECT_EQ(audio.colorTypeFlags, 1);
    EXPECT_EQ(audio.fgColorR, 255);
    EXPECT_EQ(kb->ProfileData().GetAudioLightInfo(), audio);
    EXPECT_EQ(Block(), expected_);  // nothing of it went to the keyboard
}

TEST(ColourComponentTest, EditsAreClampedAndEmptyOrUnreadableTextIsZero) {
    struct Case {
        std::string_view text;
        int value;
        bool rewrite;
    };
    for (const Case c : {Case{"0", 0, false},
                         {"255", 255, false},
                         {"300", 255, true},
                         {"", 0, true},
                         {"99999999999", 255, true},
                         {"1a", 0, true}}) {
        bool rewrite = false;
        EXPECT_EQ(ColourComponent(c.text, rewrite), c.value) << c.text;
        EXPECT_EQ(rewrite, c.rewrite) << c.text;
    }
}

}  // namespace
}  // namespace korvan::app
