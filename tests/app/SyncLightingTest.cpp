#include "app/SyncLighting.h"

#include <gtest/gtest.h>

#include "devices/DeviceKinds.h"
#include "devices/effects/Tables.h"
#include "platform/DebugLog.h"
#include "platform/hid/VirtualHidBackend.h"

namespace korvan::app {
namespace {

namespace fx = devices::effects;
using catalog::Product;

TEST(SharedEffects, EachProductsModeMapsToItsSharedEffectAndBack) {
    struct Row {
        SharedEffect type;
        int keyboard, mouse, pad, headset;
    };
    const Row rows[] = {
        {SharedEffect::Breathing, 5, 2, 2, 2}, {SharedEffect::Static, 6, 3, 3, 3},
        {SharedEffect::Flash, 34, 4, 4, 4},    {SharedEffect::Spectrum, 4, 1, 1, 1},
        {SharedEffect::Off, 20, 10, 8, 8},
    };
    for (const Row& row : rows) {
        const std::pair<Product, int> modes[] = {{Product::Keyboard, row.keyboard},
                                                 {Product::Mouse, row.mouse},
                                                 {Product::MousePad, row.pad},
                                                 {Product::Headset, row.headset}};
        for (const auto& [product, mode] : modes) {
            EXPECT_EQ(SharedEffectOf(product, mode), row.type) << mode;
            EXPECT_EQ(ModeOf(row.type, product), mode);
        }
    }
    // Modes without a shared counterpart.
    EXPECT_EQ(SharedEffectOf(Product::Keyboard, 7), std::nullopt);
    EXPECT_EQ(SharedEffectOf(Product::Keyboard, 2), std::nullopt);
    EXPECT_EQ(SharedEffectOf(Product::Mouse, 5), std::nullopt);
}

TEST(SyncEffect, StepsComputeOneColourAtTheSharedBrightness) {
    SyncParameters p{SharedEffect::Static, 2, 0, 1, 0, 10, 20, 30};
    SyncEffect effect;
    EXPECT_EQ(effect.Step(p, 0), (fx::LedColour{10, 20, 30, 135}));

    p.type = SharedEffect::Off;
    EXPECT_EQ(effect.Step(p, 0), fx::LedColour{});

    // Breathing follows the curve in the shared direction, the colour kept unless colourful.
    p = {SharedEffect::Breathing, 4, 0, 1, 0, 10, 20, 30};
    effect.Reset();
    for (int i = 0; i < 63; ++i) effect.Step(p, 0);
    EXPECT_EQ(effect.Step(p, 0), (fx::LedColour{10, 20, 30, 255 * 255 / 256}));
    p.colourful = 1;
    effect.Reset();
    // Up from 0: phase 1 moves the hue once, phase 2 no more.
    EXPECT_EQ(effect.Step(p, 0), fx::WithAlpha(fx::Wheel(16), 255 * fx::kBreathingCurve[1] / 256));
    EXPECT_EQ(effect.Step(p, 0), fx::WithAlpha(fx::Wheel(16), 255 * fx::kBreathingCurve[2] / 256));

    // Spectrum walks the wheel one place a step.
    p = {SharedEffect::Spectrum, 1, 0, 0, 0, 0, 0, 0};
    effect.Reset();
    effect.Step(p, 0);
    EXPECT_EQ(effect.Step(p, 0), fx::WithAlpha(fx::Wheel(2), 80));
}

TEST(SyncEffect, FlashTogglesEverySpeedTableTimesTwoHundredMilliseconds) {
    const SyncParameters p{SharedEffect::Flash, 4, 2, 0, 0, 1, 2, 3};  // speed 2: 4 x 200 ms
    SyncEffect effect;
    EXPECT_EQ(effect.Step(p, 800), (fx::LedColour{1, 2, 3, 255}));  // on
    EXPECT_EQ(effect.Step(p, 1599), (fx::LedColour{1, 2, 3, 255}));
    EXPECT_EQ(effect.Step(p, 1600), fx::LedColour{});  // off
    EXPECT_EQ(effect.Step(p, 2400), (fx::LedColour{1, 2, 3, 255}));
    // Colourful: the hue moves on by 14 at each toggle.
    SyncParameters colourful = p;
    colourful.colourful = 1;
    effect.Reset();
    EXPECT_EQ(effect.Step(colourful, 800), fx::WithAlpha(fx::Wheel(14), 255));
}

TEST(SyncEffect, FramesFollowTheSpeedTableInSystemTicks) {
    EXPECT_EQ(SyncFramePeriod(0), std::chrono::milliseconds(125));  // 8 ticks of 1/64 s
    EXPECT_EQ(SyncFramePeriod(4), std::chrono::milliseconds(15));
}

class SyncLightingTest : public ::testing::Test {
  protected:
    SyncLightingTest() {
        for (devices::CTarnisUSBDevice* d : all) d->SetLightParameters(0, 0, 7, 8, 9);
    }
    static std::uint32_t Word(int a, int b, int c, int d) {
        return static_cast<std::uint32_t>(a | b << 8 | c << 16 | d << 24);
    }

    std::shared_ptr<platform::VirtualHidBackend> backend =
        std::make_shared<platform::VirtualHidBackend>();
    devices::DeviceContext context{backend, nullptr};
    devices::CTarnisMouseDevice mouse{context};
    devices::CTarnisKeyboardDevice keyboard{context};
    devices::CTarnisMousePadDevice pad{context};
    devices::CTarnisHS6533Device headset{context};
    std::vector<devices::CTarnisUSBDevice*> all{&mouse, &keyboard, &pad, &headset};
    std::vector<devices::CTarnisUSBDevice*> connected{&mouse, &keyboard, &headset};
    fx::ManualTickSource ticks;
    SyncLighting sync{ticks};
    BasicDeviceLighting lighting;
};

TEST_F(SyncLightingTest, KeyboardModeTwentyTurnsEveryConnectedDeviceOff) {
    for (devices::CTarnisUSBDevice* d : connected) d->CommandChannel().SetOpen(true);
    keyboard.SetLightParameters(Word(20, 3, 2, 1), Word(0, 40, 50, 60), 7, 8, 9);
    ASSERT_TRUE(sync.Start(keyboard, all, lighting, {1920, 1080}));

    EXPECT_EQ(sync.Parameters().type, SharedEffect::Off);
    const std::pair<devices::CTarnisUSBDevice*, int> expected[] = {
        {&keyboard, 20}, {&mouse, 10}, {&headset, 8}};
    for (const auto& [device, mode] : expected) {
        SCOPED_TRACE(device->Facts().name);
        EXPECT_TRUE(device->LightSynced());
        const auto words = device->GetLightParameters();
        // The shared values come along; options of the device stay its own.
        EXPECT_EQ(words[0], Word(mode, 3, 2, 1));
        EXPECT_EQ(words[1], Word(0, 40, 50, 60));
        EXPECT_EQ(words[2], 7u);
    }
    // The pad is not connected: untouched.
    EXPECT_FALSE(pad.LightSynced());
    EXPECT_EQ(pad.GetLightParameters()[0], 0u);

    // A pass puts the one colour on every LED of the synchronised devices.
    for (devices::CTarnisUSBDevice* d : all) d->SetLedColour(0, 0x01020304);
    EXPECT_EQ(sync.Pass(), SyncFramePeriod(2));
    for (devices::CTarnisUSBDevice* d : connected) {
        EXPECT_EQ(d->GetLedColour(0), 0u);
        EXPECT_EQ(d->GetLedColour(static_cast<int>(d->LightCount()) - 1), 0u);
    }
    EXPECT_EQ(pad.GetLedColour(0), 0x01020304u);
}

TEST_F(SyncLightingTest, AModeWithoutASharedEffectChangesNothing) {
    for (devices::CTarnisUSBDevice* d : all) d->CommandChannel().SetOpen(true);
    keyboard.SetLightParameters(Word(7, 3, 2, 1), 0, 0, 0, 0);
    EXPECT_FALSE(sync.Start(keyboard, all, lighting, {}));
    for (devices::CTarnisUSBDevice* d : all) EXPECT_FALSE(d->LightSynced());
    EXPECT_EQ(mouse.GetLightParameters()[0], 0u);
    EXPECT_EQ(sync.Pass(), SyncLighting::kIdleWait);
}

TEST_F(SyncLightingTest, StaticColourReachesEveryLedAndRestsOnceNothingIsSynchronised) {
    mouse.CommandChannel().SetOpen(true);
    pad.CommandChannel().SetOpen(true);
    mouse.SetLightParameters(Word(3, 4, 0, 0), Word(0, 0xFF, 0x80, 0x01), 0, 0, 0);  // static
    ASSERT_TRUE(sync.Start(mouse, all, lighting, {}));
    EXPECT_EQ(pad.GetLightParameters()[0], Word(3, 4, 0, 0));
    sync.Pass();
    const std::uint32_t expected = PackLed({0xFF, 0x80, 0x01, 255});
    for (int i = 0; i < static_cast<int>(pad.LightCount()); ++i)
        EXPECT_EQ(pad.GetLedColour(i), expected) << i;
    EXPECT_EQ(mouse.GetLedColour(0), expected);

    mouse.SetLightSynced(false);
    pad.SetLightSynced(false);
    EXPECT_EQ(sync.Pass(), SyncLighting::kIdleWait);
}

TEST_F(SyncLightingTest, TheThreadEndsWhenItsStopEventIsSet) {
    platform::ScopedDebugCapture capture;
    mouse.CommandChannel().SetOpen(true);
    mouse.SetLightParameters(Word(1, 4, 4, 0), 0, 0, 0, 0);  // spectrum, fastest
    sync.StartThread();
    ASSERT_TRUE(sync.Start(mouse, all, lighting, {}));
    EXPECT_TRUE(sync.ThreadRunning());
    EXPECT_EQ(sync.StopThread(), platform::WorkerThread::StopResult::Ended);
    EXPECT_FALSE(sync.ThreadRunning());
    EXPECT_TRUE(capture.Contains("同步灯光线程设定退出"));
}

}  // namespace
}  // namespace korvan::app
