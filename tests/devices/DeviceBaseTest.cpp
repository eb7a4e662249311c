/*
 * Tests the shared device page base through CTarnisUSBDevice objects built from a small layout:
 * button binding, notification routing, function-panel switching, LED colour storage and
 * rendering, packed light parameters, data folders, the delayed settings re-read and the light
 * preview's wake-up pacing. The fixture parses kTwoPages with DeviceFactory, which makes every
 * Device element a mouse page, then calls Setup on both pages. The preview tests build their own
 * devices and open a virtual command channel by hand, since LightPass computes frames only while
 * the channel is open and the page is on screen. A last test checks that DeviceRegistry builds
 * each product's class from its element name.
 */
#include "devices/DeviceBase.h"
#include "devices/DeviceKinds.h"
#include "devices/mouse/MouseDevice.h"

#include <gtest/gtest.h>

#include "../devicelink/TestDevices.h"
#include "../skin/SkinTestSupport.h"
#include "platform/DebugLog.h"
#include "platform/hid/DevicePath.h"
#include "skin/DialogBuilder.h"

namespace korvan::devices {
namespace {

using namespace std::chrono_literals;

// Shipped data under the source tree supplies the default profiles; user data and config go to a
// temporary home.
const std::filesystem::path kShippedData = std::filesystem::path(KORVAN_SOURCE_DIR) / "data";

// A page as the layouts build it: a key picture with key and light buttons, the two function
// tab containers and a control whose name other pages share.
constexpr const char* kTwoPages = R"(<HorizontalLayout name="root">
  <Device name="page_a">
    <VerticalLayout name="SelectPanel">
      <DeviceKeyButton name="key_0"/><DeviceKeyButton name="key_1"/>
      <DeviceKeyButton name="light_0"/><DeviceKeyButton name="light_14"/>
      <DeviceKeyButton name="light_15"/><DeviceKeyButton name="key_x"/>
    </VerticalLayout>
    <TabLayout name="device_function_switch">
      <TabLayout name="device_key_function_switch">
        <Control/><Control/><Control/>
      </TabLayout>
      <Control/><Control/><Control/>
    </TabLayout>
    <Button name="shared_btn"/>
  </Device>
  <Device name="page_b"><Button name="shared_btn"/></Device>
</HorizontalLayout>)";

// Builds each "Device" element as a mouse object (15 lights, 11 keys).
class DeviceFactory : public skin::IDialogBuilderCallback {
  public:
    explicit DeviceFactory(DeviceContext context) : context_(std::move(context)) {}
    std::unique_ptr<skin::CControlUI> CreateControl(std::string_view name) override {
        // Every Device element becomes a mouse page, whatever its name.
        if (name == "Device")
            return std::make_unique<CTarnisUSBDevice>(catalog::Product::Mouse, context_);
        if (name == CDeviceKeyButtonUI::kClassName) return std::make_unique<CDeviceKeyButtonUI>();
        return nullptr;
    }

  private:
    DeviceContext context_;
};

class DeviceBaseTest : public skin::test::SkinTest {
  protected:
    void SetUp() override {
        ASSERT_NE(Attach(kTwoPages, &factory), nullptr);
        a = Find<CTarnisUSBDevice>("page_a");
        b = Find<CTarnisUSBDevice>("page_b");
        ASSERT_TRUE(a && b);
        // Setup runs before every test, with page indices in layout order, so binding is already
        // done when the tests look.
        a->Setup(0, {});
        b->Setup(1, {});
    }

    std::shared_ptr<platform::VirtualHidBackend> backend =
        std::make_shared<platform::VirtualHidBackend>();
    // A temporary folder, so the folder test writes only under the test's temporary directory.
    std::filesystem::path home = std::filesystem::path(::testing::TempDir()) / "device-base";
    DeviceFactory factory{DeviceContext{
        backend,
        std::make_shared<platform::FixedFolders>(kShippedData, home / "data", home / "config")}};
    CTarnisUSBDevice* a = nullptr;
    CTarnisUSBDevice* b = nullptr;
};

TEST_F(DeviceBaseTest, BindsNumberedButtonsWithinItsCountsAndLightsThemWhite) {
    // key_x carries no number and is not bound, and key_2 is absent from the layout, so
    // KeyButton(2) is null even though the mouse has 11 keys.
    EXPECT_EQ(a->KeyButton(0), Find<CDeviceKeyButtonUI>("key_0"));
    EXPECT_EQ(a->KeyButton(1), Find<CDeviceKeyButtonUI>("key_1"));
    EXPECT_EQ(a->LightButton(14), Find<CDeviceKeyButtonUI>("light_14"));
    EXPECT_EQ(a->LightButton(15), nullptr);  // beyond the mouse's 15 lights
    EXPECT_EQ(a->KeyButton(2), nullptr);
    // Bound light buttons start white at full alpha.
    EXPECT_EQ(a->LightButton(0)->Led(), (effects::LedColour{255, 255, 255, 255}));
    EXPECT_EQ(b->LightButton(0), nullptr);  // no "SelectPanel": empty lists
}

TEST_F(DeviceBaseTest, HandlesOnlyNotificationsOfItsOwnPage) {
    platform::ScopedDebugCapture debug;
    std::vector<std::string> heardByA, heardByB;
    a->OnNotifyType("click", [&](skin::TNotifyUI& m) { heardByA.push_back(m.pSender->GetName()); });
    b->OnNotifyType("click", [&](skin::TNotifyUI& m) { heardByB.push_back(m.pSender->GetName()); });
    // Both pages have a shared_btn; looking it up under page b finds b's copy.
    auto* sharedOfB = pm.FindSubControlByName(b, "shared_btn");
    ASSERT_NE(sharedOfB, nullptr);
    sharedOfB->Activate();
    loop.RunPending();
    // Only the page that owns the sender handles the click, though both listen for the same type.
    EXPECT_TRUE(heardByA.empty());
    EXPECT_EQ(heardByB, std::vector<std::string>{"shared_btn"});
    // The handled click writes that debug line exactly once.
    EXPECT_EQ(debug.Count("测试成功   、n"), 1u);
}

TEST_F(DeviceBaseTest, ShowFunctionSelectsTheFunctionPanels) {
    auto* outer = Find<skin::CTabLayoutUI>("device_function_switch");
    auto* inner = Find<skin::CTabLayoutUI>("device_key_function_switch");
    struct Case {
        int type, outer, inner;
    };
    // The mouse is a keyboard-or-mouse kind: type 4 has a panel of its own.
    for (const Case c : {Case{2, 0, 1}, Case{6, 0, 1}, Case{3, 1, 1}, Case{8, 1, 1}, Case{7, 0, 2},
                         Case{4, 3, 2}, Case{5, 2, 2}, Case{1, 0, 0}}) {
        // The type is stored as given and selects the outer and inner tab indices from the table;
        // type 1 puts both at 0.
        a->ShowFunction(c.type);
        EXPECT_EQ(a->GetFunctionType(), c.type);
        EXPECT_EQ(outer->GetCurSel(), c.outer) << c.type;
        EXPECT_EQ(inner->GetCurSel(), c.inner) << c.type;
    }
}

TEST_F(DeviceBaseTest, LedColoursStayWithinTheLightsAndPaintOnlyUnderLightControl) {
    // Index 14 is the last of 15 lights; 15 and -1 fall outside and are dropped.
    a->SetLedColour(14, 0x80112233);
    a->SetLedColour(15, 0xFFFFFFFF);
    a->SetLedColour(-1, 0xFFFFFFFF);
    EXPECT_EQ(a->GetLedColour(14), 0x80112233u);
    // A read outside the lights gives 0.
    EXPECT_EQ(a->GetLedColour(15), 0u);
    // With software light control off, rendering leaves the buttons white.
    a->SetSoftwareLightControl(false);
    a->RenderLights();
    EXPECT_EQ(a->LightButton(14)->Led(), (effects::LedColour{255, 255, 255, 255}));
    a->SetSoftwareLightControl(true);
    a->RenderLights();
    // The word holds alpha in the top byte, then blue, green, and red in the low byte: 0x80112233
    // gives red 0x33, green 0x22, blue 0x11, alpha 0x80.
    EXPECT_EQ(a->LightButton(14)->Led(), (effects::LedColour{0x33, 0x22, 0x11, 0x80}));
}

TEST_F(DeviceBaseTest, LightParametersRoundTripThroughTheirPackedWords) {
    // All five words come back unchanged, so the packing inside keeps every field.
    a->SetLightParameters(0x04030205, 0x33221101, 7, 8, 9);
    const auto words = a->GetLightParameters();
    EXPECT_EQ(words, (std::array<std::uint32_t, 5>{0x04030205, 0x33221101, 7, 8, 9}));
}

TEST_F(DeviceBaseTest, FoldersFollowTheDataName) {
    // The device folder sits under the user data root, named after the product's data name, and
    // exists after the call.
    EXPECT_EQ(a->DeviceFolder(), home / "data" / "mouse");
    EXPECT_TRUE(std::filesystem::is_directory(a->DeviceFolder()));
    // The default profile comes from shipped data, not from the user folder.
    EXPECT_EQ(a->DefaultProfileFile(), kShippedData / "DefaultData" / "mouse.Json");
    EXPECT_TRUE(std::filesystem::exists(a->DefaultProfileFile()));
    EXPECT_EQ(a->LightLibraryFile(), home / "data" / "mouse" / "kuvex_light.config");
}

TEST_F(DeviceBaseTest, ASettingsChangedEventRereadsOnTheUiThreadAfterItsDelay) {
    struct Changed : CTarnisUSBDevice {
        using CTarnisUSBDevice::CTarnisUSBDevice;
        void OnDeviceChanged() override { ++changes; }
        void FireEvent(int code) { OnEventCode(code); }
        int changes = 0;
    };
    // A keyboard page with no folders, added to the root so its delayed call runs on the loop.
    auto owned =
        std::make_unique<Changed>(catalog::Product::Keyboard, DeviceContext{backend, nullptr});
    Changed* device = owned.get();
    static_cast<skin::CContainerUI*>(pm.GetRoot())->Add(std::move(owned));
    device->FireEvent(kEventKeyboardSettingsChanged);
    // The second code has no effect; only the settings-changed event schedules a re-read.
    device->FireEvent(kEventNoEffect);
    loop.AdvanceBy(49);
    // At 49 ms nothing has run; the re-read fires at 50 ms on the loop.
    EXPECT_EQ(device->changes, 0);
    loop.AdvanceBy(1);
    EXPECT_EQ(device->changes, 1);
    loop.AdvanceBy(500);
    EXPECT_EQ(device->changes, 1);  // one event, one re-read
}

TEST_F(DeviceBaseTest, TheLightPassPreviewsTheModeWhileTheChannelIsOpen) {
    struct Previewed : CTarnisUSBDevice {
        using CTarnisUSBDevice::CTarnisUSBDevice;
        std::chrono::milliseconds Pass() { return LightPass(); }
    };
    Previewed mouse(catalog::Product::Mouse, DeviceContext{backend, nullptr});
    // Spectrum at speed 0: a new wheel colour every eight ticks of 1/64 s.
    mouse.SetLightParameters(0x00000401, 0, 0, 0, 0);
    // With the channel closed there is nothing to preview, so the pass asks to wake only after an
    // hour.
    EXPECT_EQ(mouse.Pass(), std::chrono::hours(1));  // channel closed: nothing due
    EXPECT_EQ(mouse.GetLedColour(0), 0u);

    auto command = std::make_shared<platform::VirtualHidDevice>(
        platform::InterfaceName(0x320F, 0x50EF, 1, 4), platform::HidAttributes{0x320F, 0x50EF, 1},
        devicelink::testing::kVendorInterface);
    backend->Add(command);
    ASSERT_TRUE(mouse.CommandChannel().wired().Open(command->Path(), true, true, true, false));
    mouse.CommandChannel().SetOpen(true);
    // Eight ticks of 1/64 s are 125 ms, when the next frame is due.
    EXPECT_EQ(mouse.Pass(), 125ms);
    const std::uint32_t first = mouse.GetLedColour(0);
    // The alpha byte is non-zero, so the first frame is lit.
    EXPECT_NE(first >> 24, 0u);  // lit
    mouse.CommandChannel().SetLightSynced(true);
    EXPECT_EQ(mouse.Pass(), std::chrono::hours(1));  // the shared effect drives it meanwhile
}

// The preview wakes no more often than the page paints (every 50 ms), computes the frames due
// since its last pass in one go, keeps its pace, and rests while the window is off screen.
TEST_F(DeviceBaseTest, ThePreviewComputesTheFramesDueSinceTheLastPaint) {
    struct Previewed : CTarnisUSBDevice {
        using CTarnisUSBDevice::CTarnisUSBDevice;
        std::chrono::milliseconds Pass() { return LightPass(); }
    };
    // Ticks start at 1000 so the reference source can start at the same time.
    auto ticks = std::make_shared<effects::ManualTickSource>(1000);
    Previewed mouse(catalog::Product::Mouse, DeviceContext{backend, nullptr, ticks});
    // Spectrum at speed 4: a frame every tick of 1/64 s (15 ms).
    mouse.SetLightParameters(0x00040401, 0, 0, 0, 0);
    auto command = std::make_shared<platform::VirtualHidDevice>(
        platform::InterfaceName(0x320F, 0x50EF, 1, 4), platform::HidAttributes{0x320F, 0x50EF, 1},
        devicelink::testing::kVendorInterface);
    backend->Add(command);
    ASSERT_TRUE(mouse.CommandChannel().wired().Open(command->Path(), true, true, true, false));
    mouse.CommandChannel().SetOpen(true);

    // The same effect stepped one frame at a time.
    effects::ManualTickSource referenceTicks(1000);
    effects::SeededRandom random;
    const auto reference =
        MakeLightPreview(catalog::Product::Mouse, mouse.LightCount(), referenceTicks, random);
    effects::LightRecord light;
    light.lightMode = 1;
    light.brightness = 4;
    light.speed = 4;
    reference->Restart(light);
    // Frames accumulate across calls: each frames(n) advances the reference n more frames and
    // packs LED 0 the way GetLedColour does, red in the low byte and alpha in the top.
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) reference->Frame(light);
        const auto c = reference->Leds()[0];
        return c.red | std::uint32_t{c.green} << 8 | std::uint32_t{c.blue} << 16 |
               std::uint32_t{c.alpha} << 24;
    };

    EXPECT_EQ(mouse.Pass(), 50ms);  // the next frame is due in 15 ms, the next paint in 50
    EXPECT_EQ(mouse.GetLedColour(0), frames(1));
    ticks->Advance(50);
    EXPECT_EQ(mouse.Pass(), 50ms);  // frames due at 15, 30 and 45 ms; the next at 60
    EXPECT_EQ(mouse.GetLedColour(0), frames(3));
    // 10 ms more reaches 60, so only the frame due at 60 ms is computed.
    ticks->Advance(10);
    EXPECT_EQ(mouse.Pass(), 50ms);
    EXPECT_EQ(mouse.GetLedColour(0), frames(1));

    // Off screen nothing is computed and the wake-up moves out to an hour.
    mouse.SetPageOnScreen(false);
    EXPECT_EQ(mouse.Pass(), std::chrono::hours(1));
    ticks->Advance(60000);
    mouse.SetPageOnScreen(true);
    // Back on screen the animation goes on from now: one frame, not a minute of them.
    EXPECT_EQ(mouse.Pass(), 50ms);
    // A single reference frame matches, so the minute off screen was skipped.
    EXPECT_EQ(mouse.GetLedColour(0), frames(1));

    // Another device's page is shown: this one rests too.
    mouse.SetVisible(false);
    EXPECT_EQ(mouse.Pass(), std::chrono::hours(1));
    mouse.SetVisible(true);
    EXPECT_EQ(mouse.Pass(), 50ms);
}

// The mouse runs its own renderers: they too rest while nobody looks and wake no more often
// than the page paints.
TEST_F(DeviceBaseTest, TheMousePreviewRestsOffScreenAndWakesNoFasterThanThePage) {
    // The mouse page uses its own renderers, so only the wake-up bounds are checked, not exact
    // frames.
    struct Previewed : CTarnisMouseDevice {
        using CTarnisMouseDevice::CTarnisMouseDevice;
        std::chrono::milliseconds Pass() { return LightPass(); }
    };
    Previewed mouse(DeviceContext{backend, nullptr});
    // Spectrum at speed 4: a frame every tick of 1/64 s.
    mouse.SetLightParameters(0x00040401, 0, 0, 0, 0);
    auto command = std::make_shared<platform::VirtualHidDevice>(
        platform::InterfaceName(0x320F, 0x50EF, 1, 4), platform::HidAttributes{0x320F, 0x50EF, 1},
        devicelink::testing::kVendorInterface);
    backend->Add(command);
    ASSERT_TRUE(mouse.CommandChannel().wired().Open(command->Path(), true, true, true, false));
    mouse.CommandChannel().SetOpen(true);
    const auto shown = mouse.Pass();
    // The wait is at least the 50 ms paint interval and under a second.
    EXPECT_GE(shown, 50ms);
    EXPECT_LT(shown, 1s);
    EXPECT_NE(mouse.GetLedColour(0) >> 24, 0u);  // lit
    mouse.SetPageOnScreen(false);
    EXPECT_EQ(mouse.Pass(), std::chrono::hours(1));
    mouse.SetPageOnScreen(true);
    EXPECT_GE(mouse.Pass(), 50ms);
}

TEST(DeviceRegistry, BuildsEachProductsClassByItsElementName) {
    DeviceRegistry registry(
        DeviceContext{std::make_shared<platform::VirtualHidBackend>(), nullptr});
    // Every catalog product must have an element name and a class that reports it.
    for (const catalog::Product product : catalog::kProducts) {
        const auto element = DeviceRegistry::ElementName(product);
        ASSERT_TRUE(element);
        const auto device = registry.Create(*element);
        ASSERT_NE(device, nullptr) << *element;
        EXPECT_EQ(device->Product(), product);
        EXPECT_EQ(device->GetClass(), *element);
        EXPECT_TRUE(device->IsClass(*element));
        // Each product class also counts as the base class.
        EXPECT_TRUE(device->IsClass(CTarnisUSBDevice::kClassName));
        // The light count comes from the catalog's lightButtons for that product.
        EXPECT_EQ(device->LightCount(),
                  static_cast<std::size_t>(catalog::Facts(product).lightButtons));
    }
    // An element name that matches no product builds nothing.
    EXPECT_EQ(registry.Create("HorizontalLayout"), nullptr);
}

}  // namespace
}  // namespace korvan::devices
