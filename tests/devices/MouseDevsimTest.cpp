// The mouse object and its page against the simulated mouse of korvan-devsim (in-process,
// through the bridge backend the program uses): what page actions leave in the mouse's memory,
// byte for byte, and what a change made on the mouse does to the page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "../skin/SkinTestSupport.h"
#include "DevicePageFactory.h"
#include "TestFiles.h"
#include "devices/DeviceKinds.h"
#include "devices/LightPicture.h"
#include "devices/keyboard/MacroImage.h"
#include "devices/mouse/MousePageHandlers.h"
#include "devsim/Simulator.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/DevsimBridgeBackend.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/ResourceManager.h"
#include "skin/Slider.h"
#include "storage/MacroLibrary.h"
#include "storage/RecoilData.h"

namespace korvan::devices {
namespace {

using korvan::test::Eventually;
using korvan::test::ReadText;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using devsim::DeviceKind;
using devsim::MemoryArea;

const std::filesystem::path kData = std::filesystem::path(KORVAN_SOURCE_DIR) / "data";
constexpr std::uint16_t kMouseCable = 0x50EF;

using PageFactory = korvan::test::DevicePageFactory;

// The main window's routing of the page's notifications, as far as the mouse takes them.
class PageRoute : public skin::INotifyUI {
  public:
    void Notify(skin::TNotifyUI& msg) override {
        if (mouse) mouse->HandlePageNotify(msg);
    }
    CTarnisMouseDevice* mouse = nullptr;
};

class FakeSystemSettings : public mouse::ISystemSettings {
  public:
    bool Available(mouse::SystemPage) const override { return true; }
    bool Open(mouse::SystemPage page) override {
        opened.push_back(static_cast<int>(page));
        return true;
    }
    std::vector<int> opened;
};

class MouseDevsimTest : public skin::test::SkinTest {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvan-mouse-XXXXXX";
        root_ = ::mkdtemp(name);
        std::string error;
        ASSERT_TRUE(sim.Start({root_ / "bridge", 1ms, false}, &error)) << error;
        ASSERT_TRUE(sim.Plug(DeviceKind::Mouse, devsim::Route::Cable));
        backend_ = std::make_shared<platform::DevsimBridgeBackend>(root_ / "bridge");
        factory_ = std::make_unique<PageFactory>(DeviceContext{
            backend_,
            std::make_shared<platform::FixedFolders>(kData, root_ / "data", root_ / "config")});
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(kData / "skin");
        resources.LoadLanguage("lang/English.xml");
        ASSERT_NE(Attach(ReadText(kData / "skin/XML/DeviceXml/mousedevice.xml"), factory_.get()),
                  nullptr);
        ms = Find<CTarnisMouseDevice>("mouse_page");
        ASSERT_NE(ms, nullptr);
        ms->Setup(0, {});
        mouse::MousePageServices services;
        services.systemSettings = settings_;
        services.chooseColour = [this](std::uint32_t) { return chosenColour; };
        services.tell = [this](std::string_view text) { told.emplace_back(text); };
        ms->SetPageServices(services);
        ms->SetScreenSize(2560, 1440);
        route.mouse = ms;
        pm.AddNotifier(&route);
        devicelink::DeviceChannel& channel = ms->CommandChannel();
        ASSERT_TRUE(channel.wired().Open(PathOf(4), true, true, true, false));
        channel.SetOpen(true);
        channel.SetConnectionType(1);
        ms->LoadFromDevice();
    }
    void TearDown() override {
        if (ms) ms->Shutdown();
        sim.Stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string PathOf(std::uint32_t collection) {
        for (const std::string& p : backend_->Enumerate().value_or(std::vector<std::string>{})) {
            const auto ids = platform::ParsePathIds(p);
            if (ids.productId == kMouseCable && ids.collectionNumber == collection) return p;
        }
        return {};
    }
    Bytes DumpAt(MemoryArea area, std::size_t at, std::size_t n) {
        const Bytes all = sim.DumpMemory(DeviceKind::Mouse, area).value_or(Bytes{});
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
    void Send(std::string_view type, std::string_view name) {
        skin::TNotifyUI msg;
        msg.sType = type;
        msg.pSender = pm.FindControl(name);
        ASSERT_NE(msg.pSender, nullptr) << name;
        route.Notify(msg);
    }
    void Type(std::string_view edit, std::string text) {
        auto* control = Find<skin::CEditUI>(edit);
        ASSERT_NE(control, nullptr) << edit;
        control->SetText(std::move(text));
        Send(skin::notify::kKillFocus, edit);
    }
    std::string Text(std::string_view name) { return pm.FindControl(name)->GetText(); }
    bool Enabled(std::string_view name) { return pm.FindControl(name)->IsEnabled(); }
    bool Selected(std::string_view name) { return Find<skin::COptionUI>(name)->IsSelected(); }

    std::filesystem::path root_;
    devsim::Simulator sim;
    std::shared_ptr<platform::DevsimBridgeBackend> backend_;
    std::unique_ptr<PageFactory> factory_;
    std::shared_ptr<FakeSystemSettings> settings_ = std::make_shared<FakeSystemSettings>();
    std::optional<std::uint32_t> chosenColour;
    std::vector<std::string> told;
    PageRoute route;
    CTarnisMouseDevice* ms = nullptr;
};

TEST_F(MouseDevsimTest, ReadsTheButtonMapAndTheSettingsOfTheProfileInUse) {
    EXPECT_TRUE(ms->InfoRead());
    EXPECT_EQ(ms->Info().buttonCount, 11);
    // The simulated mouse has back before forward.
    const mouse::ButtonMap expected{0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(ms->Map(), expected);
    const mouse::ConfigBlock block = ms->LastReadBlock();
    const Bytes memory = DumpAt(MemoryArea::Config, 0, mouse::kConfigBlockSize);
    EXPECT_EQ(Bytes(block.begin() + 2, block.begin() + 9),
              Bytes(memory.begin() + 2, memory.begin() + 9));
    EXPECT_EQ(block[12], memory[12]);
    EXPECT_EQ(ms->ActiveStage(), memory[12]);
    // The page: ranges from the sensor, the profile's stages and the active one.
    EXPECT_EQ(Find<skin::CSliderUI>("DPI_slider_4")->GetMaxValue(), 153);
    EXPECT_EQ(Text("DPI_edit_0"), "400");
    EXPECT_EQ(Text("DPI_edit_1"), "800");
    EXPECT_TRUE(Selected("DPI_select_check_1"));
    EXPECT_FALSE(Enabled("DPI_enable_check_1"));
    EXPECT_TRUE(Enabled("DPI_enable_check_0"));
    EXPECT_TRUE(Selected("polling_rate_option_3"));
    EXPECT_TRUE(std::filesystem::exists(ms->CurrentProfileFile()));
}

TEST_F(MouseDevsimTest, PageActionsReachTheSettingsBlockByteForByte) {
    Choose("polling_rate_option_1");
    Type("DPI_edit_2", "5100");
    chosenColour = 0xFF102030;
    Send(skin::notify::kClick, "DPI_color_option_2");
    Choose("DPI_enable_check_4", false);
    Choose("DPI_select_check_2");
    auto* slider = Find<skin::CSliderUI>("DPI_slider_0");
    slider->UserDragSlider(10);
    EXPECT_EQ(Text("DPI_edit_0"), "1100");  // shown while moving
    slider->UserReleaseSlider();
    loop.RunPending();

    const storage::LightRecord light = ms->GetLightInfo();
    Bytes expected(mouse::kConfigBlockSize, 0);
    const Bytes head{0,
                     DumpAt(MemoryArea::Config, 1, 1)[0],  // the mode's device code
                     light.light,
                     static_cast<std::uint8_t>(4 - light.speed),
                     light.fx,
                     light.multiColor,
                     light.red,
                     light.green,
                     light.blue,
                     0,
                     0,
                     1,   // polling rate
                     2};  // active stage
    std::copy(head.begin(), head.end(), expected.begin());
    const Bytes stages{1, 0, 10, 0, 3,  0, 255, 0,   0,     // stage 0, moved
                       1, 0, 7,  0, 7,  0, 0,   255, 0,     // 1
                       1, 0, 49, 0, 15, 0, 16,  32,  48,    // 2, typed and coloured
                       1, 0, 31, 0, 31, 0, 255, 255, 0,     // 3
                       0, 0, 54, 0, 54, 0, 255, 0,   255};  // 4, out of the cycle
    std::copy(stages.begin(), stages.end(), expected.begin() + 14);
    expected[59] = 1;
    expected[61] = 0x0A;  // 2560
    expected[62] = 0xA0;  // 1440
    expected[63] = 0x05;
    EXPECT_EQ(DumpAt(MemoryArea::Config, 0, mouse::kConfigBlockSize), expected);
    EXPECT_EQ(Text("DPI_edit_2"), "5100");
    EXPECT_TRUE(told.empty());

    // The pointer settings stay in the profile.
    Choose("pointer_precision_check", false);
    Choose("mouse_device_seting_option_1");
    auto* scroll = Find<skin::CSliderUI>("scroll_speed_slider");
    scroll->UserSetSlider(7);
    loop.RunPending();
    EXPECT_EQ(ms->Words()[1] & 0xFFFF, 0u);
    EXPECT_EQ(ms->Words()[2], (1u << 16) | 7u);
    EXPECT_EQ(DumpAt(MemoryArea::Config, 0, mouse::kConfigBlockSize), expected);
}

TEST_F(MouseDevsimTest, TheLastStageInTheCycleCannotBeTakenOut) {
    Choose("DPI_enable_check_0", false);
    Choose("DPI_enable_check_3", false);
    Choose("DPI_enable_check_4", false);
    Choose("DPI_select_check_2");
    EXPECT_FALSE(Enabled("DPI_enable_check_2"));  // active
    EXPECT_TRUE(Enabled("DPI_enable_check_1"));
    Choose("DPI_enable_check_1", false);
    // Stage 2 is the only one left; enabling another frees it again.
    EXPECT_FALSE(Enabled("DPI_enable_check_2"));
    EXPECT_FALSE(Enabled("DPI_enable_check_0") == false);
    Choose("DPI_select_check_0");
    EXPECT_FALSE(Enabled("DPI_enable_check_2"));  // the only one in the cycle
    Choose("DPI_enable_check_0");
    EXPECT_TRUE(Enabled("DPI_enable_check_2"));
    EXPECT_EQ(DumpAt(MemoryArea::Config, 14, 1), Bytes{1});
}

TEST_F(MouseDevsimTest, KuvexEditsAreClampedAndChangeNothing) {
    const Bytes before = DumpAt(MemoryArea::Config, 0, mouse::kConfigBlockSize);
    // The page carries no such controls: the handler is driven as the route would.
    skin::CEditUI edit;
    edit.SetName("kuvex_DPI_edit_0");
    for (const auto& [typed, shown] :
         {std::pair{"150", "200"}, std::pair{"7000", "6500"}, std::pair{"", "200"}}) {
        edit.SetText(typed);
        skin::TNotifyUI msg;
        msg.sType = skin::notify::kKillFocus;
        msg.pSender = &edit;
        mouse::MousePageHandlers handlers({});
        EXPECT_TRUE(handlers.Handle(*ms, msg));
        EXPECT_EQ(edit.GetText(), shown);
    }
    EXPECT_EQ(DumpAt(MemoryArea::Config, 0, mouse::kConfigBlockSize), before);
}

TEST_F(MouseDevsimTest, SystemSettingsLinksOpenOnlyTheTwoPages) {
    Choose("mouse_device_seting_option_1");
    Send(skin::notify::kClick, "windowdeviceset_1");
    Send(skin::notify::kClick, "windowdeviceset_0");
    EXPECT_EQ(settings_->opened, (std::vector<int>{1, 0}));
    EXPECT_TRUE(pm.FindControl("windowdeviceset_0")->IsVisible());
    // Without a settings program the links are not shown.
    mouse::MousePageServices none;
    none.systemSettings = nullptr;
    ms->SetPageServices(none);
    EXPECT_FALSE(pm.FindControl("windowdeviceset_1")->IsVisible());
}

TEST_F(MouseDevsimTest, SubPagesFollowTheirOptions) {
    auto* layout = Find<skin::CTabLayoutUI>("mouse_device_seting_layout");
    EXPECT_EQ(layout->GetCurSel(), 0);
    Choose("mouse_device_seting_option_2");
    EXPECT_EQ(layout->GetCurSel(), 2);
    ms->ShowSubPage(7);
    EXPECT_EQ(layout->GetCurSel(), 0);
    EXPECT_TRUE(Selected("mouse_device_seting_option_0"));
}

void WriteMacros(const std::filesystem::path& folder) {
    {
        std::ofstream list(folder / "macro.config");
        list << R"({"MacroInfo":[)";
        for (int i = 0; i < 4; ++i)
            list << (i ? "," : "") << R"({"MacroName":"m)" << i
                 << R"(","Guid":"2024_01_01_00_00_00_00)" << i << R"("})";
        list << "]}";
    }
    const auto events = [&](int i, std::string_view body) {
        std::ofstream(folder / ("2024_01_01_00_00_00_00" + std::to_string(i) + ".mac"))
            << R"({"Events":[)" << body << "]}";
    };
    events(3, R"({"Action":"down","Button":4,"Type":1,"Delay":"10"},)"
              R"({"Action":"up","Button":4,"Type":1,"Delay":"300"})");
    events(1, R"({"Action":"down","Button":1,"Type":2,"Delay":"0"})");
}

TEST_F(MouseDevsimTest, KeyMapAndMacrosReachTheMouseRenumbered) {
    WriteMacros(ms->DeviceFolder());
    storage::KeyRecord forward = ms->Keys().at(3);
    forward.baseEntry.code = {0x70, 3, 0};
    ms->StoreKeyRecord(3, forward);
    storage::KeyRecord right = ms->Keys().at(1);
    right.baseEntry.code = {0x71, 1, 2};
    ms->StoreKeyRecord(1, right);
    storage::KeyRecord middle = ms->Keys().at(2);
    middle.baseEntry.code = {0x70, 9, 0};  // gone from the library
    ms->StoreKeyRecord(2, middle);

    EXPECT_EQ(ms->WriteCurrentKeyMaps(0), 1);
    Bytes expected = DumpAt(MemoryArea::IdentityMap, 0, 33);
    const auto put = [&](std::size_t position, Bytes code) {
        std::copy(code.begin(), code.end(), expected.begin() + position * 3);
    };
    put(1, {0x71, 0, 2});  // library 1 is the first used
    put(4, {0x70, 1, 0});  // forward sits at position 4
    EXPECT_EQ(DumpAt(MemoryArea::KeyMap, 0, 33), expected);

    const std::vector<int> used = ms->LoadMacroLibrary();
    EXPECT_EQ(used, (std::vector<int>{1, 3}));
    EXPECT_EQ(ms->WriteMacros(used), 0);
    const Bytes image = {0xAA, 0x55, 40, 0, 2,  0, 0,    0, 0,    0,    0,    0,
                         0,    0,    0,  0,                                        // header
                         20,   0,    28, 0,                                        // offsets
                         1,    0,    0,  0, 0,  0, 0x82, 1,                        // macro 1
                         2,    0,    0,  0, 10, 0, 0x81, 4, 0x2C, 0x01, 0x01, 4};  // macro 3
    EXPECT_EQ(DumpAt(MemoryArea::Macro, 0, image.size()), image);

    // The deleted macro's button takes its default back.
    ms->PruneMacroAssignments();
    EXPECT_EQ(ms->Keys().at(2).baseEntry.code, ms->Keys().at(2).defaultEntry.code);
    EXPECT_FALSE(ms->ButtonMarked(2));
    EXPECT_TRUE(ms->ButtonMarked(3));
    // The button list shows the changed buttons only.
    Choose("mouse_device_seting_option_2");
    auto* list = Find<skin::CListUI>("device_setkeyinfo_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), mouse::kLogicalButtons);
    auto* row = dynamic_cast<skin::CContainerUI*>(list->GetItemAt(3));
    EXPECT_TRUE(row->IsVisible());
    EXPECT_EQ(row->GetItemAt(0)->GetText(), "Forward button");
    EXPECT_EQ(row->GetItemAt(1)->GetText(), "m3");
    EXPECT_FALSE(list->GetItemAt(2)->IsVisible());
}

TEST_F(MouseDevsimTest, AMacroImageLargerThanTheMemoryIsNotSent) {
    const std::filesystem::path folder = ms->DeviceFolder();
    std::ofstream(folder / "macro.config")
        << R"({"MacroInfo":[{"MacroName":"big","Guid":"2024_01_01_00_00_00_000"}]})";
    std::ostringstream events;
    for (int i = 0; i < 300; ++i)
        events << (i ? "," : "") << R"({"Action":"down","Button":4,"Type":1,"Delay":"1"})";
    std::ofstream(folder / "2024_01_01_00_00_00_000.mac")
        << R"({"Events":[)" << events.str() << "]}";
    const Bytes before = DumpAt(MemoryArea::Macro, 0, 1024);
    // 16 + 2 + 4 + 1200 bytes in 1024: 198 too many.
    EXPECT_EQ(ms->WriteMacros({0}), (198 >> 2) + 1);
    EXPECT_EQ(DumpAt(MemoryArea::Macro, 0, 1024), before);
}

TEST_F(MouseDevsimTest, RecoilTablesReachTheMouseInTheMacroImageLayout) {
    EXPECT_EQ(ms->WriteRecoilData(), 1);
    storage::RecoilData recoil;
    recoil.SetUserFolder(ms->DeviceFolder());
    Bytes expected{0xAA, 0x55, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0};
    std::size_t offset = 24;
    for (int gun = 0; gun < 4; ++gun) {
        const Json::Value events = recoil.ReadEvents(gun);
        ASSERT_TRUE(events.isArray());
        expected[16 + gun * 2] = static_cast<std::uint8_t>(offset & 0xFF);
        expected[17 + gun * 2] = static_cast<std::uint8_t>(offset >> 8);
        expected.push_back(static_cast<std::uint8_t>(events.size() & 0xFF));
        expected.push_back(static_cast<std::uint8_t>(events.size() >> 8));
        expected.push_back(0);
        expected.push_back(0);
        for (const Json::Value& e : events) {
            const auto bytes = storage::MacroLibrary::EncodeEvent(e).bytes;
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        }
        offset = expected.size();
    }
    expected[2] = static_cast<std::uint8_t>(expected.size() & 0xFF);
    expected[3] = static_cast<std::uint8_t>(expected.size() >> 8);
    EXPECT_EQ(DumpAt(MemoryArea::Shoot, 0, expected.size()), expected);
}

TEST_F(MouseDevsimTest, AStageChosenOnTheMouseReachesThePageAndStays) {
    ms->AttachListener(Route::Cable, PathOf(3));
    ASSERT_TRUE(sim.SetDpiStage(3));
    EXPECT_TRUE(Eventually([&] {
        loop.WaitForPosted(20ms);
        loop.AdvanceBy(20ms);
        return Selected("DPI_select_check_3");
    }));
    EXPECT_EQ(ms->ActiveStage(), 3);
    EXPECT_FALSE(Enabled("DPI_enable_check_3"));
    // A page write afterwards keeps the mouse on the stage it chose.
    Choose("polling_rate_option_2");
    EXPECT_EQ(DumpAt(MemoryArea::Config, 11, 2), (Bytes{2, 3}));
}

TEST_F(MouseDevsimTest, AProfileSwitchedOnTheMouseIsKeptInTheBlockCopy) {
    ms->AttachListener(Route::Cable, PathOf(3));
    ASSERT_TRUE(sim.SwitchProfile(DeviceKind::Mouse, 2));
    EXPECT_TRUE(Eventually([&] {
        loop.WaitForPosted(20ms);
        loop.AdvanceBy(20ms);
        return ms->OnboardProfile() == 2;
    }));
    // The next settings read takes the profile's block.
    ms->ReadSettings();
    EXPECT_EQ(ms->LastReadBlock()[0], 2);
    EXPECT_EQ(ms->GetLightInfo().blue, 255);
}

TEST_F(MouseDevsimTest, ThePreviewFollowsThePressNotificationInTheRippleMode) {
    ms->AttachListener(Route::Cable, PathOf(3));
    storage::LightRecord light = ms->GetLightInfo();
    light.selectItem = 6;
    light.light = 4;
    light.speed = 0;  // 8 ticks a frame: the fade lasts two seconds
    light.multiColor = 0;
    light.red = 255;
    ms->SetLightParameters(light.selectItem | light.light << 8 | light.speed << 16,
                           light.multiColor | light.red << 8, 0, 0, 0);
    // Until a press the LEDs keep their white; a press starts a ripple that fades to dark
    // (255 falls by 15 a frame), and the next one lights them in the chosen colour again.
    ASSERT_TRUE(sim.SendEvent(DeviceKind::Mouse, 0x403));
    EXPECT_TRUE(Eventually([&] { return (ms->GetLedColour(0) >> 24) == 0; }));
    ASSERT_TRUE(sim.SendEvent(DeviceKind::Mouse, 0x403));
    EXPECT_TRUE(Eventually([&] {
        const std::uint32_t led = ms->GetLedColour(0);
        return (led >> 24) != 0 && (led & 0xFFFFFF) == 0x0000FF;
    }));
}

}  // namespace
}  // namespace korvan::devices
