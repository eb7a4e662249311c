// The keyboard object and its page against the simulated keyboard of korvan-devsim (in-process,
// through the bridge backend the program uses): what a page action leaves in the keyboard's
// memory, byte for byte, and what a change made on the keyboard does to the page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "../skin/SkinTestSupport.h"
#include "DevicePageFactory.h"
#include "TestFiles.h"
#include "devices/DeviceKinds.h"
#include "devices/LightPicture.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "devsim/Simulator.h"
#include "panels/DeviceProfile.h"
#include "panels/KeySetControl.h"
#include "panels/LightControl.h"
#include "panels/MacroControl.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/DevsimBridgeBackend.h"
#include "skin/DialogBuilder.h"
#include "skin/Labels.h"
#include "skin/ResourceManager.h"
#include "skin/Slider.h"

namespace korvan::devices {
namespace {

using korvan::test::Eventually;
using korvan::test::ReadText;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using devsim::DeviceKind;
using devsim::MemoryArea;

const std::filesystem::path kData = std::filesystem::path(KORVAN_SOURCE_DIR) / "data";

using PageFactory = korvan::test::DevicePageFactory;

class KeyboardDevsimTest : public skin::test::SkinTest {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvan-kbd-XXXXXX";
        root_ = ::mkdtemp(name);
        std::string error;
        ASSERT_TRUE(sim.Start({root_ / "bridge", 1ms, false}, &error)) << error;
        ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, devsim::Route::Cable));
        backend_ = std::make_shared<platform::DevsimBridgeBackend>(root_ / "bridge");
        factory_ = std::make_unique<PageFactory>(DeviceContext{
            backend_,
            std::make_shared<platform::FixedFolders>(kData, root_ / "data", root_ / "config")});
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(kData / "skin");
        resources.LoadLanguage("lang/English.xml");
        ASSERT_NE(Attach(ReadText(kData / "skin/XML/DeviceXml/keyboarddevice.xml"), factory_.get()),
                  nullptr);
        kb = Find<CTarnisKeyboardDevice>("keyboard_page");
        ASSERT_NE(kb, nullptr);
        kb->Setup(0, {});
        devicelink::DeviceChannel& channel = kb->CommandChannel();
        ASSERT_TRUE(channel.wired().Open(PathOf(4), true, true, true, false));
        channel.SetOpen(true);
        channel.SetConnectionType(1);
        kb->LoadFromDevice();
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
    Bytes Dump(MemoryArea area) {
        return sim.DumpMemory(DeviceKind::Keyboard, area).value_or(Bytes{});
    }
    Bytes DumpAt(MemoryArea area, std::size_t at, std::size_t n) {
        const Bytes all = Dump(area);
        return at + n <= all.size() ? Bytes(all.begin() + static_cast<std::ptrdiff_t>(at),
                                            all.begin() + static_cast<std::ptrdiff_t>(at + n))
                                    : Bytes{};
    }
    void Choose(std::string_view option, bool on = true) {
        auto* control = Find<skin::COptionUI>(option);
        ASSERT_NE(control, nullptr) << option;
        control->Selected(on, true);
        loop.RunPending();
    }

    std::filesystem::path root_;
    devsim::Simulator sim;
    std::shared_ptr<platform::DevsimBridgeBackend> backend_;
    std::unique_ptr<PageFactory> factory_;
    CTarnisKeyboardDevice* kb = nullptr;
};

TEST_F(KeyboardDevsimTest, ReadsTheKeyTablesAndTheSettingsOfTheSlotInUse) {
    EXPECT_EQ(kb->Positions().PositionOf(0), 0);
    EXPECT_EQ(kb->Positions().PositionOf(13), 13);
    EXPECT_EQ(kb->Positions().PositionOf(14), 14);
    const Bytes config = Dump(MemoryArea::Config);
    ASSERT_GE(config.size(), 40u);
    const keyboard::ConfigBlock block = kb->LastReadBlock();
    EXPECT_TRUE(std::equal(block.begin() + 1, block.end(), config.begin() + 1));
    // The page shows the switches the keyboard holds; the polling rate is the profile's.
    EXPECT_EQ(kb->System().winFlag, config[21]);
    EXPECT_TRUE(std::filesystem::exists(kb->CurrentProfileFile()));
}

TEST_F(KeyboardDevsimTest, PageSwitchesReachTheSettingsBlockByteForByte) {
    keyboard::ConfigBlock expected = kb->LastReadBlock();
    Choose("polling_rate_option_1");
    Choose("winlockflag_option");
    Choose("6flag_option");
    expected[0] = 0;
    expected[16] = 0;
    expected[20] = 1;
    expected[21] = 1;
    expected[22] = 1;
    EXPECT_EQ(DumpAt(MemoryArea::Config, 0, 39), Bytes(expected.begin(), expected.end()));
    // The repeat settings stay on the page and in the profile.
    Choose("repeat_delay_check_2");
    EXPECT_EQ(Find<skin::CLabelUI>("repeat_delay_time_label1")->GetText(), "Repeat delay: 750ms");
    EXPECT_EQ(DumpAt(MemoryArea::Config, 0, 39), Bytes(expected.begin(), expected.end()));
    EXPECT_EQ(kb->System().repeatDelay, 2);
}

TEST_F(KeyboardDevsimTest, StreamedModeIsWrittenAsFEAndKeepsTheModeOnRead) {
    storage::LightRecord light = kb->GetLightInfo();
    light.selectItem = 29;
    light.speed = 4;
    kb->SetLightInfo(light);
    kb->WriteSettings(0, 0);
    EXPECT_EQ(DumpAt(MemoryArea::Config, 1, 3), (Bytes{0xFE, light.light, 0}));
    kb->ReadSettings();
    EXPECT_EQ(kb->GetLightInfo().selectItem, 29);
    EXPECT_EQ(kb->GetLightInfo().speed, 4);
}

TEST_F(KeyboardDevsimTest, KeyAssignmentsReachBothMaps) {
    const Bytes identity = Dump(MemoryArea::IdentityMap);
    ASSERT_GE(identity.size(), 312u);
    const int key = 64;  // A
    const std::size_t p = kb->Positions().PositionOf(key);
    ASSERT_NE(p, keyboard::kNoPosition);
    kb->SelectKey(key);
    storage::KeyRecord record = kb->Keys().at(key);
    record.baseEntry.code = {0x20, 0, 0x05};   // B
    record.fnEntry.code = {0x30, 0xE9, 0x00};  // volume up
    kb->StoreKeyRecord(record);
    EXPECT_EQ(kb->WriteCurrentKeyMaps(0), 1);
    const Bytes base = DumpAt(MemoryArea::KeyMap, 0, 312);
    const Bytes fn = DumpAt(MemoryArea::FnKeyMap, 0, 312);
    EXPECT_EQ(Bytes(base.begin() + p * 3, base.begin() + p * 3 + 3), (Bytes{0x20, 0, 0x05}));
    EXPECT_EQ(Bytes(fn.begin() + p * 3, fn.begin() + p * 3 + 3), (Bytes{0x30, 0xE9, 0}));
    EXPECT_EQ(kb->KeyLabelOf(key), "keyboard_key_B");
    EXPECT_EQ(kb->KeyLabelOf(0), "keyboard_key_Esc");
    // Esc keeps its own code.
    EXPECT_EQ(Bytes(base.begin(), base.begin() + 3), Bytes(identity.begin(), identity.begin() + 3));
}

TEST_F(KeyboardDevsimTest, PaintingAKeyInCustomModeWritesTheWholeGroup) {
    storage::LightRecord light = kb->GetLightInfo();
    light.selectItem = CTarnisKeyboardDevice::kCustomMode;
    light.customGroup = 2;
    light.red = 0x11;
    light.green = 0x22;
    light.blue = 0x33;
    kb->SetLightInfo(light);
    kb->PaintCustomKey(0);
    const std::size_t led = kb->Positions().LedOf(0);
    const Bytes group = DumpAt(MemoryArea::KeyColors, 2 * 512, 312);
    ASSERT_EQ(group.size(), 312u);
    EXPECT_EQ(Bytes(group.begin() + led * 3, group.begin() + led * 3 + 3),
              (Bytes{0x11, 0x22, 0x33}));
}

TEST_F(KeyboardDevsimTest, AChangeMadeOnTheKeyboardReachesThePage) {
    kb->AttachListener(Route::Cable, PathOf(3));
    auto* winLock = Find<skin::COptionUI>("winlockflag_option");
    const bool before = winLock->IsSelected();
    const std::uint8_t value = before ? 0 : 1;
    ASSERT_TRUE(sim.ChangeSettingOnDevice(DeviceKind::Keyboard, 21, std::span(&value, 1)));
    EXPECT_TRUE(Eventually([&] {
        loop.WaitForPosted(20ms);
        loop.AdvanceBy(60ms);
        return winLock->IsSelected() != before;
    }));
    EXPECT_EQ(kb->System().winFlag, value);
}

TEST_F(KeyboardDevsimTest, AKeyPressedOnTheKeyboardLightsItsKeyInAReactiveMode) {
    kb->AttachListener(Route::Cable, PathOf(3));
    storage::LightRecord light = kb->GetLightInfo();
    light.selectItem = 7;  // hold and fade
    light.light = 4;
    kb->SetLightInfo(light);
    const int key = 64;  // A
    ASSERT_TRUE(Eventually([&] { return (kb->GetLedColour(key) >> 24) == 0; }));
    ASSERT_TRUE(sim.PressKey(DeviceKind::Keyboard, kb->Positions().PositionOf(key),
                             devsim::KeyAction::Press));
    EXPECT_TRUE(Eventually([&] { return (kb->GetLedColour(key) >> 24) != 0; }));
    EXPECT_EQ(kb->GetLedColour(0) >> 24, 0u);  // the others stay dark
}

TEST_F(KeyboardDevsimTest, PowerStatusGoesToThePowerViewUnlessTheWindowIsHidden) {
    std::vector<Bytes> shown;
    kb->SetPowerView(
        [&](std::span<const std::uint8_t> s) { shown.emplace_back(s.begin(), s.end()); });
    kb->RefreshPower();
    ASSERT_EQ(shown.size(), 1u);
    Bytes expected = Dump(MemoryArea::Power);
    expected[3] = 0;  // over the cable
    EXPECT_EQ(shown[0], expected);
    kb->SetWindowHidden(true);
    kb->RefreshPower();
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(KeyboardDevsimTest, ModeTwentyNineStreamsFrames) {
    storage::LightRecord light = kb->GetLightInfo();
    light.selectItem = 29;
    kb->SetLightInfo(light);
    const int before = sim.Counters(DeviceKind::Keyboard).lightFrames;
    EXPECT_TRUE(Eventually([&] {
        kb->RenderLights();
        return sim.Counters(DeviceKind::Keyboard).lightFrames >= before + 3;
    }));
    EXPECT_EQ(Dump(MemoryArea::LightFrame).size(), 348u);
    EXPECT_TRUE(Eventually([&] { return kb->StreamStats().sent >= 3; }));
}

TEST_F(KeyboardDevsimTest, ASwitchTheKeyboardRefusedIsWrittenAgain) {
    // Refused once, as on a route switch in the middle: the page writes it once more.
    sim.InjectFault(
        {devsim::FaultKind::Refuse, 0xFF, DeviceKind::Keyboard, std::nullopt, 0x06, 0, 1});
    Choose("wflag_option");
    EXPECT_EQ(DumpAt(MemoryArea::Config, 19, 1), Bytes{1});
    EXPECT_FALSE(kb->SettingsPending());
    // Refused for good: the change waits and goes first at the next read of the keyboard.
    sim.InjectFault(
        {devsim::FaultKind::Refuse, 0xFF, DeviceKind::Keyboard, std::nullopt, 0x06, 0, 0});
    Choose("wflag_option", false);
    EXPECT_TRUE(kb->SettingsPending());
    EXPECT_EQ(DumpAt(MemoryArea::Config, 19, 1), Bytes{1});
    sim.ClearFaults();
    kb->LoadFromDevice();
    EXPECT_EQ(DumpAt(MemoryArea::Config, 19, 1), Bytes{0});
    EXPECT_FALSE(Find<skin::COptionUI>("wflag_option")->IsSelected());
}

TEST_F(KeyboardDevsimTest, AKeyTableReadThatFailsKeepsTheTablesLastRead) {
    const Bytes keyMap = Dump(MemoryArea::KeyMap);
    sim.InjectFault(
        {devsim::FaultKind::Refuse, 0xFF, DeviceKind::Keyboard, std::nullopt, 0x07, 2, 1});
    kb->ReadKeyTables();
    ASSERT_NE(kb->Positions().PositionOf(64), keyboard::kNoPosition);
    EXPECT_EQ(kb->WriteCurrentKeyMaps(0), 1);
    EXPECT_EQ(Dump(MemoryArea::KeyMap), keyMap);  // written as it was: every key in place
}

TEST_F(KeyboardDevsimTest, KeyMapsAreNotWrittenWithoutTheKeyboardsKeyTables) {
    // A second object whose first read of the key tables fails.
    CTarnisKeyboardDevice other(DeviceContext{
        backend_, std::make_shared<platform::FixedFolders>(kData, root_ / "data2", root_ / "c2")});
    ASSERT_TRUE(other.CommandChannel().wired().Open(PathOf(4), true, true, true, false));
    other.CommandChannel().SetOpen(true);
    sim.InjectFault(
        {devsim::FaultKind::Refuse, 0xFF, DeviceKind::Keyboard, std::nullopt, 0x07, 0, 1});
    other.ReadKeyTables();
    other.LoadProfile();
    const Bytes keyMap = Dump(MemoryArea::KeyMap);
    EXPECT_EQ(other.WriteCurrentKeyMaps(0), 0);
    EXPECT_EQ(Dump(MemoryArea::KeyMap), keyMap);
    other.Shutdown();
}

TEST_F(KeyboardDevsimTest, UsedMacrosGoToTheKeyboardInKeyOrder) {
    const std::filesystem::path folder = kb->DeviceFolder();
    {
        std::ofstream list(folder / "macro.config");
        list << R"({"MacroInfo":[)";
        for (int i = 0; i < 6; ++i)
            list << (i ? "," : "") << R"({"MacroName":"m)" << i
                 << R"(","Guid":"2024_01_01_00_00_00_00)" << i << R"("})";
        list << "]}";
    }
    const auto events = [&](int i, std::string_view body) {
        std::ofstream(folder / ("2024_01_01_00_00_00_00" + std::to_string(i) + ".mac"))
            << R"({"Events":[)" << body << "]}";
    };
    events(5, R"({"Action":"down","Button":4,"Type":1,"Delay":"10"},)"
              R"({"Action":"up","Button":4,"Type":1,"Delay":"300"})");
    events(2, R"({"Action":"down","Button":1,"Type":2,"Delay":"0"})");
    std::vector<storage::KeyRecord> keys = kb->Keys();
    ASSERT_GE(keys.size(), 70u);
    keys[22].baseEntry.code = {0x70, 5, 0};
    keys[23].baseEntry.code = {0x70, 5, 1};
    keys[24].fnEntry.code = {0x71, 2, 3};
    kb->SelectKey(22);
    kb->StoreKeyRecord(keys[22]);
    kb->SelectKey(23);
    kb->StoreKeyRecord(keys[23]);
    kb->SelectKey(24);
    kb->StoreKeyRecord(keys[24]);
    const std::vector<int> used = kb->LoadMacroLibrary();
    EXPECT_EQ(used, (std::vector<int>{5, 2}));
    EXPECT_EQ(kb->WriteMacros(used), 0);
    const Bytes image = {0xAA, 0x55, 40, 0, 2,  0, 0,    0, 0,    0,    0,    0,
                         0,    0,    0,  0,                                       // header
                         20,   0,    32, 0,                                       // offsets
                         2,    0,    0,  0, 10, 0, 0x81, 4, 0x2C, 0x01, 0x01, 4,  // macro 5
                         1,    0,    0,  0, 0,  0, 0x82, 1};                      // macro 2
    EXPECT_EQ(DumpAt(MemoryArea::Macro, 0, image.size()), image);
    EXPECT_EQ(kb->WriteCurrentKeyMaps(0), 1);
    const auto code = [&](MemoryArea area, int key) {
        const std::size_t p = kb->Positions().PositionOf(key);
        return DumpAt(area, p * 3, 3);
    };
    EXPECT_EQ(code(MemoryArea::KeyMap, 22), (Bytes{0x70, 0, 0}));
    EXPECT_EQ(code(MemoryArea::KeyMap, 23), (Bytes{0x70, 0, 1}));
    EXPECT_EQ(code(MemoryArea::FnKeyMap, 24), (Bytes{0x71, 1, 3}));
}

TEST_F(KeyboardDevsimTest, OnBoardProfileKeysAndReloadRequestsReachTheObject) {
    kb->AttachListener(Route::Cable, PathOf(3));
    ASSERT_TRUE(sim.SwitchProfile(DeviceKind::Keyboard, 2));
    EXPECT_TRUE(Eventually([&] { return kb->Slot() == 2; }));
    // The page refresh it asks for runs before the file is changed below.
    ASSERT_TRUE(loop.WaitForPosted(5s));
    loop.AdvanceBy(60ms);
    // 1026: the profile file is read again (here changed behind the object's back).
    {
        storage::CKeyboardProfiledata other;
        other.Load(kb->CurrentProfileFile());
        other.SetProfilePath(kb->CurrentProfileFile());
        keyboard::SystemStages stages = kb->System();
        stages.repeat = 42;
        other.SetKeyboardSystem(stages.ToWords());
        ASSERT_TRUE(other.Save());
    }
    ASSERT_TRUE(sim.SendEvent(DeviceKind::Keyboard, 0x402));
    EXPECT_TRUE(Eventually([&] {
        loop.WaitForPosted(20ms);
        loop.AdvanceBy(60ms);
        return kb->System().repeat == 42;
    }));
    EXPECT_EQ(Find<skin::CSliderUI>("repeat_rate_slider")->GetValue(), 42);
}

// A page with key buttons and the Fn option, without a keyboard attached.
constexpr const char* kKeyPage = R"(<TarnisKeyboardDevice name="keyboard_page">
  <VerticalLayout name="SelectPanel">
    <DeviceKeyButton name="key_0"/><DeviceKeyButton name="key_1"/><DeviceKeyButton name="key_110"/>
  </VerticalLayout>
  <HorizontalLayout name="Keyset_Fn_Layout" visible="false"><Option name="keyset_fn"/></HorizontalLayout>
  <TabLayout name="device_function_switch">
    <TabLayout name="device_key_function_switch"><Control/><Control/><Control/></TabLayout>
  </TabLayout>
</TarnisKeyboardDevice>)";

class KeyboardPageTest : public skin::test::SkinTest {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvan-kbpage-XXXXXX";
        root_ = ::mkdtemp(name);
        factory_ = std::make_unique<PageFactory>(DeviceContext{
            std::make_shared<platform::DevsimBridgeBackend>(root_ / "none"),
            std::make_shared<platform::FixedFolders>(kData, root_ / "data", root_ / "config")});
        ASSERT_NE(Attach(kKeyPage, factory_.get()), nullptr);
        kb = Find<CTarnisKeyboardDevice>("keyboard_page");
        ASSERT_NE(kb, nullptr);
        kb->Setup(0, {});
        ASSERT_EQ(kb->LoadProfile(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::filesystem::path root_;
    std::unique_ptr<PageFactory> factory_;
    CTarnisKeyboardDevice* kb = nullptr;
};

TEST_F(KeyboardPageTest, TheProfileIsTheListsSelectedOneAndResetsToTheDefaults) {
    // A first start: the list made "Profile1" from the defaults and the object took it.
    EXPECT_FALSE(kb->GetProfileName().empty());
    EXPECT_TRUE(std::filesystem::exists(kb->DeviceFolder() / "ProfileList.ini"));
    EXPECT_EQ(kb->CurrentProfileFile(), kb->DeviceFolder() / (kb->GetProfileName() + ".Json"));
    const keyboard::SystemStages defaults = kb->System();
    Find<skin::COptionUI>("keyset_fn")->Selected(true, true);
    loop.RunPending();
    ASSERT_TRUE(kb->FnLayerShown());
    kb->ResetToDefaults();
    EXPECT_FALSE(kb->FnLayerShown());
    EXPECT_EQ(kb->System(), defaults);
    EXPECT_EQ(kb->LoadProfile(), 1);  // what the reset stored
    EXPECT_FALSE(kb->FnLayerShown());
}

TEST_F(KeyboardPageTest, FnLayerBlocksTheFixedKeysOnTheKeyPage) {
    auto* layout = Find<skin::CControlUI>("Keyset_Fn_Layout");
    auto* option = Find<skin::COptionUI>("keyset_fn");
    kb->ShowFunction(2);
    kb->UpdateKeyAvailability();
    EXPECT_TRUE(layout->IsVisible());
    EXPECT_TRUE(kb->KeyButton(0)->IsEnabled());  // Esc, while the base layer is edited
    EXPECT_FALSE(kb->KeyButton(keyboard::kFnKeyIndex)->IsEnabled());
    option->Selected(true, true);  // the user picks the Fn layer
    loop.RunPending();
    EXPECT_TRUE(kb->FnLayerShown());
    EXPECT_FALSE(kb->KeyButton(0)->IsEnabled());
    EXPECT_TRUE(kb->KeyButton(1)->IsEnabled());  // F1 has no fixed Fn function
    kb->ShowFunction(1);
    kb->UpdateKeyAvailability();
    EXPECT_FALSE(layout->IsVisible());
    EXPECT_TRUE(kb->KeyButton(0)->IsEnabled());
    EXPECT_TRUE(kb->KeyButton(keyboard::kFnKeyIndex)->IsEnabled());
    // The flag lives in the profile.
    EXPECT_EQ(kb->LoadProfile(), 1);
    EXPECT_TRUE(kb->FnLayerShown());
}

TEST_F(KeyboardPageTest, MacrosOfAKeyboardNeverReadAreNotCalledTooLarge) {
    const std::filesystem::path folder = kb->DeviceFolder();
    std::ofstream(folder / "macro.config")
        << R"({"MacroInfo":[{"MacroName":"m","Guid":"2024_01_01_00_00_00_000"}]})";
    std::ofstream(folder / "2024_01_01_00_00_00_000.mac")
        << R"({"Events":[{"Action":"down","Button":4,"Type":1,"Delay":"10"}]})";
    EXPECT_EQ(kb->WriteMacros({0}), 0);
}

}  // namespace
}  // namespace korvan::devices
