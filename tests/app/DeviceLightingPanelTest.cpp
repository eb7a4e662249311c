// The lighting panel on the mouse, mouse pad and headset pages against the simulated devices of
// korvan-devsim: what the user does on the panel reaches the device's settings block byte for
// byte and its profile, through the main window's routing table and the lighting handlers, and
// every lighting notification of those pages is taken.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../devices/DevicePageFactory.h"
#include "../devices/FakeAudioChip.h"
#include "../skin/SkinTestSupport.h"
#include "TestFiles.h"
#include "app/ControlRegistration.h"
#include "app/DeviceLighting.h"
#include "app/LightCommit.h"
#include "app/LightingHandlers.h"
#include "app/MainRoutes.h"
#include "app/SyncLighting.h"
#include "devices/effects/Sources.h"
#include "devices/headset/HeadsetDevice.h"
#include "devices/mouse/MouseDevice.h"
#include "devsim/Simulator.h"
#include "panels/LightControl.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/DevsimBridgeBackend.h"
#include "skin/ColorPalette.h"
#include "skin/Edit.h"
#include "skin/List.h"
#include "skin/ResourceManager.h"
#include "skin/Slider.h"
#include "storage/LightModes.h"

namespace korvan::app {
namespace {

using korvan::test::ReadText;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using devsim::DeviceKind;
using devsim::MemoryArea;
namespace fx = devices::effects;

const std::filesystem::path kData = std::filesystem::path(KORVAN_SOURCE_DIR) / "data";

struct Page {
    const char* name;
    DeviceKind kind;
    catalog::Product product;
    const char* layout;
    const char* element;
    std::size_t blockSize;
    // The mouse takes the direction from the profile; the pad and headset keep the one they
    // reported.
    bool writesDirection;
};

void PrintTo(const Page& page, std::ostream* out) {
    *out << page.name;
}

const Page kPages[] = {
    {"mouse", DeviceKind::Mouse, catalog::Product::Mouse, "mousedevice.xml", "mouse_page", 71,
     true},
    {"mousepad", DeviceKind::MousePad, catalog::Product::MousePad, "mousepaddevice.xml",
     "mousepad_page", 21, false},
    {"headset", DeviceKind::Headset, catalog::Product::Headset, "hs6533device.xml", "headset_page",
     21, false},
};

// Hands the page's lighting notifications through the main window's routing table; each must
// be taken by the handlers (none reaches the pages still to be built).
class Router : public skin::INotifyUI {
  public:
    Router(LightingHandlers& handlers, devices::CTarnisUSBDevice*& device) {
        routes_.Bind(MainRoute::Lighting, [&handlers, &device](skin::TNotifyUI& msg, int index) {
            if (device) {
                EXPECT_TRUE(handlers.Handle(MainRoute::Lighting, *device, msg, index));
            }
        });
    }
    void Notify(skin::TNotifyUI& msg) override { routes_.Route(msg); }

  private:
    MainRoutes routes_;
};

class DeviceLightingPanelTest : public skin::test::SkinTest,
                                public ::testing::WithParamInterface<Page> {
  protected:
    void SetUp() override {
        const Page& p = GetParam();
        char name[] = "/tmp/korvan-devlight-XXXXXX";
        root_ = ::mkdtemp(name);
        std::string error;
        ASSERT_TRUE(sim.Start({root_ / "bridge", 1ms, false}, &error)) << error;
        ASSERT_TRUE(sim.Plug(p.kind, devsim::Route::Cable));
        backend_ = std::make_shared<platform::DevsimBridgeBackend>(root_ / "bridge");
        factory_ = std::make_unique<korvan::test::DevicePageFactory>(devices::DeviceContext{
            backend_,
            std::make_shared<platform::FixedFolders>(kData, root_ / "data", root_ / "config")});
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(kData / "skin");
        resources.LoadLanguage("lang/English.xml");
        RegisterCustomControls(skin::CControlFactory::GetInstance());
        ASSERT_NE(Attach(ReadText(kData / "skin/XML/DeviceXml" / p.layout), factory_.get()),
                  nullptr);
        pm.AddNotifier(&router_);
        device = Find<devices::CTarnisUSBDevice>(p.element);
        ASSERT_NE(device, nullptr);
        if (auto* hs = dynamic_cast<devices::CTarnisHS6533Device*>(device))
            hs->SetAudioChipSource([] { return std::make_unique<devices::test::FakeAudioChip>(); });
        device->Setup(0, {});
        handlers_.SetScreen([] { return ScreenSize{2560, 1440}; });
        devicelink::DeviceChannel& channel = device->CommandChannel();
        ASSERT_TRUE(channel.wired().Open(CommandPath(), true, true, true, false));
        channel.SetOpen(true);
        channel.SetConnectionType(1);
        device->LoadFromDevice();
        device->OnDeviceChanged();
        if (auto* mouse = dynamic_cast<devices::CTarnisMouseDevice*>(device))
            mouse->ShowSubPage(4);  // the lighting
        panel = device->LightPanel();
        ASSERT_NE(panel, nullptr);
        modes = storage::LoadLightModes(
                    kData / catalog::kDefaultDataFolder / storage::kDefaultLightFileName, p.product)
                    .modes;
    }
    void TearDown() override {
        if (device) device->Shutdown();
        sim.Stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string CommandPath() {
        std::vector<std::string> mine;
        for (const std::string& p : backend_->Enumerate().value_or(std::vector<std::string>{}))
            if (platform::ParsePathIds(p).productId == catalog::Facts(GetParam().product).productId)
                mine.push_back(p);
        if (mine.size() == 1) return mine[0];  // the headset has one collection
        for (const std::string& p : mine)
            if (platform::ParsePathIds(p).collectionNumber == 4) return p;
        return {};
    }
    Bytes Block() {
        const Bytes all = sim.DumpMemory(GetParam().kind, MemoryArea::Config).value_or(Bytes{});
        const std::size_t n = GetParam().blockSize;
        return all.size() >= n ? Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n))
                               : Bytes{};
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
    void Click(std::string_view name) {
        ASSERT_TRUE(Find<skin::CControlUI>(name)->UserClick()) << name;
        loop.RunPending();
    }
    std::uint8_t Code(int mode) { return static_cast<std::uint8_t>(modes.at(mode).value); }

    std::filesystem::path root_;
    devsim::Simulator sim;
    std::shared_ptr<platform::DevsimBridgeBackend> backend_;
    std::unique_ptr<korvan::test::DevicePageFactory> factory_;
    LightingHandlers handlers_;
    devices::CTarnisUSBDevice* device = nullptr;
    Router router_{handlers_, device};
    panels::CLightControlUI* panel = nullptr;
    std::vector<storage::LightMode> modes;
};

TEST_P(DeviceLightingPanelTest, TheDeviceFillsThePanelWithItsKindModesAndSettings) {
    const storage::LightRecord light = device->ProfileData().GetLightInfo();
    EXPECT_EQ(panel->DeviceKind(), static_cast<int>(catalog::Facts(GetParam().product).kind));
    EXPECT_EQ(Find<skin::CComboUI>("light_combo_modeSelect")->GetCount(),
              static_cast<int>(modes.size()));
    EXPECT_EQ(panel->ModeSelection(), light.selectItem);
    EXPECT_EQ(panel->Brightness(), light.light);
    EXPECT_EQ(panel->EditText("deng_edit_R"), std::to_string(light.red));
    EXPECT_EQ(Find<skin::CSliderUI>("deng_speed_slider")->GetMaxValue(), 4);
    EXPECT_TRUE(panel->IsVisible());
}

TEST_P(DeviceLightingPanelTest, PanelChangesReachTheSettingsBlockByteForByte) {
    const bool mouse = GetParam().product == catalog::Product::Mouse;
    SelectMode(2);  // breathing on every kind
    Bytes expected = Block();
    ASSERT_EQ(expected.size(), GetParam().blockSize);
    EXPECT_EQ(expected[1], Code(2));
    if (mouse) {  // the page's screen size travels with the lighting
        EXPECT_EQ(expected[60], 2560 & 0xFF);
        EXPECT_EQ(expected[61], 2560 >> 8);
        EXPECT_EQ(expected[62], 1440 & 0xFF);
    }
    EXPECT_EQ(device->ProfileData().GetLightInfo().selectItem, 2);

    SelectMode(0);  // the wave: every group, the direction too
    ASSERT_TRUE(Find<skin::CSliderUI>("deng_light_slider")->UserSetSlider(2));
    ASSERT_TRUE(Find<skin::CSliderUI>("deng_speed_slider")->UserSetSlider(4));
    loop.RunPending();
    const std::uint8_t fxBefore = expected[4];
    // The other direction than the profile's.
    const std::uint8_t fxStored = device->ProfileData().GetLightInfo().fx;
    Click(fxStored ? "deng_FXR_check" : "deng_FXL_check");
    const std::uint8_t fx = device->ProfileData().GetLightInfo().fx;
    EXPECT_NE(fx, fxStored);
    expected[1] = Code(0);
    expected[2] = 2;
    expected[3] = 0;  // speed 4 is written as 0
    expected[4] = GetParam().writesDirection ? fx : fxBefore;
    EXPECT_EQ(Block(), expected);

    // Multicolour on, then a typed colour above 255 takes it off again.
    if (!panel->MultiColour()) Click("deng_7color_check");
    expected[5] = 1;
    EXPECT_EQ(Block(), expected);
    TypeInto("deng_edit_G", "300");
    EXPECT_EQ(panel->EditText("deng_edit_G"), "255");
    EXPECT_FALSE(panel->MultiColour());
    expected[5] = 0;
    expected[7] = 255;
    EXPECT_EQ(Block(), expected);

    ASSERT_TRUE(Find<skin::CColorPaletteUI>("deng_Color_Pallet")->UserChooseColor(0xFF102030));
    loop.RunPending();
    expected[6] = 0x10;
    expected[7] = 0x20;
    expected[8] = 0x30;
    EXPECT_EQ(Block(), expected);
    EXPECT_EQ(panel->EditText("deng_edit_B"), "48");

    Click("color_option_3");
    const std::uint32_t preset = Find<skin::CControlUI>("color_option_3")->GetBkColor();
    expected[6] = static_cast<std::uint8_t>(preset >> 16);
    expected[7] = static_cast<std::uint8_t>(preset >> 8);
    expected[8] = static_cast<std::uint8_t>(preset);
    EXPECT_EQ(Block(), expected);

    // The palette dialog's seven-colour choice.
    handlers_.SetColourDialog([](std::uint32_t) { return PickedColour{0, true}; });
    Click("deng_colordp_btn");
    expected[5] = 1;
    EXPECT_EQ(Block(), expected);

    // The profile keeps what the device got, and the preview follows it.
    const storage::LightRecord stored = device->ProfileData().GetLightInfo();
    EXPECT_EQ(stored.light, 2);
    EXPECT_EQ(stored.speed, 4);
    EXPECT_EQ(stored.multiColor, 1);
    EXPECT_EQ(LightOf(*device).red, expected[6]);
    EXPECT_EQ(LightOf(*device).lightMode, 0);
}

TEST_P(DeviceLightingPanelTest, APageNotificationOfTheKeyboardsOwnPartsChangesNothing) {
    SelectMode(3);
    const Bytes before = Block();
    const storage::LightRecord light = device->ProfileData().GetLightInfo();
    // A click on an LED of the picture and the keyboard's custom buttons are taken quietly.
    for (const char* name : {"light_3", "custom_bright_color_btn", "custom_off_color_btn"}) {
        skin::TNotifyUI msg;
        msg.sType = skin::notify::kClick;
        msg.pSender = pm.FindControl(name);
        if (!msg.pSender) continue;
        EXPECT_TRUE(handlers_.Handle(MainRoute::Lighting, *device, msg, 3)) << name;
    }
    EXPECT_EQ(Block(), before);
    EXPECT_EQ(device->ProfileData().GetLightInfo(), light);
}

TEST_P(DeviceLightingPanelTest, ARefusedWriteIsToldWhereTheKindReportsIt) {
    std::vector<std::string> told;
    handlers_.SetTell([&](std::string_view key) { told.emplace_back(key); });
    sim.InjectFault(
        devsim::Fault{.kind = devsim::FaultKind::Refuse, .device = GetParam().kind, .count = 0});
    SelectMode(2);
    sim.ClearFaults();
    // The choice stays in the profile for the next write.
    EXPECT_EQ(device->ProfileData().GetLightInfo().selectItem, 2);
    // The pad and the headset report no failures of their block write.
    if (GetParam().product == catalog::Product::Mouse)
        EXPECT_EQ(told, std::vector<std::string>{"mouse_write_failed_text"});
    else
        EXPECT_TRUE(told.empty());
}

// "deng_same_mode" on the pad's page: every open device takes its own kind's mode of the shared
// effect with the pad's values, shows it and gets it written.
class SharedEffectDevsimTest : public skin::test::SkinTest {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvan-shared-XXXXXX";
        root_ = ::mkdtemp(name);
        std::string error;
        ASSERT_TRUE(sim.Start({root_ / "bridge", 1ms, false}, &error)) << error;
        for (const Page& p : kPages) ASSERT_TRUE(sim.Plug(p.kind, devsim::Route::Cable));
        backend_ = std::make_shared<platform::DevsimBridgeBackend>(root_ / "bridge");
        factory_ = std::make_unique<korvan::test::DevicePageFactory>(devices::DeviceContext{
            backend_,
            std::make_shared<platform::FixedFolders>(kData, root_ / "data", root_ / "config")});
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(kData / "skin");
        resources.LoadLanguage("lang/English.xml");
        RegisterCustomControls(skin::CControlFactory::GetInstance());
        std::string pages = "<VerticalLayout>";
        for (const Page& p : kPages)
            pages += std::string(R"(<Include source="XML\DeviceXml\)") + p.layout + R"("/>)";
        ASSERT_NE(Attach(pages + "</VerticalLayout>", factory_.get()), nullptr);
        for (const Page& p : kPages) {
            auto* device = Find<devices::CTarnisUSBDevice>(p.element);
            ASSERT_NE(device, nullptr);
            if (auto* hs = dynamic_cast<devices::CTarnisHS6533Device*>(device))
                hs->SetAudioChipSource(
                    [] { return std::make_unique<devices::test::FakeAudioChip>(); });
            device->Setup(0, {});
            devicelink::DeviceChannel& channel = device->CommandChannel();
            ASSERT_TRUE(channel.wired().Open(CommandPath(p.product), true, true, true, false));
            channel.SetOpen(true);
            channel.SetConnectionType(1);
            device->LoadFromDevice();
            device->OnDeviceChanged();
            devices_.push_back(device);
        }
    }
    void TearDown() override {
        for (devices::CTarnisUSBDevice* device : devices_) device->Shutdown();
        sim.Stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::string CommandPath(catalog::Product product) {
        std::vector<std::string> mine;
        for (const std::string& p : backend_->Enumerate().value_or(std::vector<std::string>{}))
            if (platform::ParsePathIds(p).productId == catalog::Facts(product).productId)
                mine.push_back(p);
        if (mine.size() == 1) return mine[0];
        for (const std::string& p : mine)
            if (platform::ParsePathIds(p).collectionNumber == 4) return p;
        return {};
    }
    Bytes Block(const Page& p) {
        const Bytes all = sim.DumpMemory(p.kind, MemoryArea::Config).value_or(Bytes{});
        return all.size() >= p.blockSize
                   ? Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(p.blockSize))
                   : Bytes{};
    }

    std::filesystem::path root_;
    devsim::Simulator sim;
    std::shared_ptr<platform::DevsimBridgeBackend> backend_;
    std::unique_ptr<korvan::test::DevicePageFactory> factory_;
    std::vector<devices::CTarnisUSBDevice*> devices_;
};

TEST_F(SharedEffectDevsimTest, ThePadsStaticColourReachesEveryDeviceInItsOwnMode) {
    devices::CTarnisUSBDevice* pad = devices_[1];
    storage::LightRecord light = pad->ProfileData().GetLightInfo();
    light.selectItem = 3;  // static
    light.light = 2;
    light.speed = 1;
    light.fx = 0;
    light.multiColor = 0;
    light.red = 0x11;
    light.green = 0x22;
    light.blue = 0x33;
    CommitLight(*pad, light, {});
    std::vector<Bytes> before;
    for (const Page& p : kPages) before.push_back(Block(p));

    fx::ManualTickSource ticks;
    SyncLighting sync{ticks};
    BasicDeviceLighting lighting;
    ASSERT_TRUE(sync.Start(*pad, devices_, lighting, {2560, 1440}));
    EXPECT_EQ(sync.Parameters().type, SharedEffect::Static);
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        const Page& p = kPages[i];
        SCOPED_TRACE(p.name);
        devices::CTarnisUSBDevice& device = *devices_[i];
        const int mode = ModeOf(SharedEffect::Static, p.product);
        const auto modes =
            storage::LoadLightModes(
                kData / catalog::kDefaultDataFolder / storage::kDefaultLightFileName, p.product)
                .modes;
        Bytes expected = before[i];
        expected[1] = static_cast<std::uint8_t>(modes.at(static_cast<std::size_t>(mode)).value);
        expected[2] = 2;
        expected[3] = 3;  // speed 1
        if (p.writesDirection) expected[4] = 0;
        expected[5] = 0;
        expected[6] = 0x11;
        expected[7] = 0x22;
        expected[8] = 0x33;
        if (p.product == catalog::Product::Mouse) {  // with the screen it was handed
            expected[60] = 2560 & 0xFF;
            expected[61] = 2560 >> 8;
            expected[62] = 1440 & 0xFF;
            expected[63] = 1440 >> 8;
        }
        EXPECT_EQ(Block(p), expected);
        EXPECT_TRUE(device.LightSynced());
        EXPECT_EQ(device.ProfileData().GetLightInfo().selectItem, mode);
        EXPECT_EQ(device.LightPanel()->ModeSelection(), mode);
    }
}

TEST_F(SharedEffectDevsimTest, TheHeadsetsTabsChooseBetweenLightingAndEqualiser) {
    devices::CTarnisUSBDevice& headset = *devices_[2];
    auto* equaliser = headset.GetManager()->FindSubControlByName(&headset, "Voice6533ControlItem");
    ASSERT_NE(equaliser, nullptr);
    headset.ShowFunction(6);  // "6533_voice_Op_tab"
    EXPECT_FALSE(headset.LightPanel()->IsVisible());
    EXPECT_TRUE(equaliser->IsVisible());
    headset.ShowFunction(1);  // "deng_Op_tab"
    EXPECT_TRUE(headset.LightPanel()->IsVisible());
    EXPECT_FALSE(equaliser->IsVisible());
}

INSTANTIATE_TEST_SUITE_P(Pages, DeviceLightingPanelTest, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvan::app
