// The keyboard light thread's pacing on a hand-moved clock: frames run when enough system ticks
// (1/64 s) have changed for the mode's frame period, and a pass asks to wait for the next tick
// instead of a millisecond.
#include <gtest/gtest.h>

#include "devices/keyboard/KeyboardLightDriver.h"

namespace korvan::devices::keyboard {
namespace {

using namespace std::chrono_literals;

class KeyboardLightDriverTest : public ::testing::Test {
  protected:
    void SetMode(int mode, int speed) {
        effects::LightRecord light;
        light.lightMode = static_cast<std::uint8_t>(mode);
        light.speed = static_cast<std::uint8_t>(speed);
        light.brightness = 4;
        driver.SetLight(light, {});
    }
    // Moves the clock and runs the pass the thread would run then.
    std::chrono::milliseconds Step(std::uint32_t ms) {
        ticks.Advance(ms);
        return driver.Pass();
    }

    effects::ManualTickSource ticks{1000};
    effects::SeededRandom random{7};
    KeyboardLightDriver driver{ticks, random};
};

TEST_F(KeyboardLightDriverTest, FramesFollowTheModesPeriodInTicks) {
    struct Case {
        int mode, speed, ticksPerFrame;
    };
    // Mode 29 runs at two ticks; mode 1 at speed 0 every 8; period 0 and 1 on every tick.
    for (const Case c : {Case{29, 0, 2}, Case{1, 0, 8}, Case{1, 2, 3}, Case{1, 4, 1},
                         Case{2, 0, 12}, Case{27, 0, 1}}) {
        SetMode(c.mode, c.speed);
        driver.Pass();  // notes the current tick
        const int before = driver.FramesRun();
        for (int t = 0; t < c.ticksPerFrame * 4; ++t) {
            Step(1);   // mostly within the tick: nothing counted
            Step(15);  // the next tick
        }
        EXPECT_EQ(driver.FramesRun() - before, 4) << "mode " << c.mode << " speed " << c.speed;
        SetMode(0, 0);
    }
}

TEST_F(KeyboardLightDriverTest, APassWaitsForTheNextFrameNotTheNextMillisecond) {
    SetMode(1, 0);  // a frame every 8 ticks
    driver.Pass();
    EXPECT_EQ(driver.Pass(), 16ms);  // the same tick: nothing to do until the next
    Step(16);
    const auto wait = Step(16);
    EXPECT_GT(wait, 60ms);  // the rest of the period, not one tick
    EXPECT_LE(wait, 8 * 16ms);
    const int before = driver.FramesRun();
    ticks.Advance(static_cast<std::uint32_t>(wait.count()));
    driver.Pass();
    EXPECT_EQ(driver.FramesRun(), before + 1);
}

TEST_F(KeyboardLightDriverTest, ModesWithoutAFrameFunctionRunTheirSteps) {
    SetMode(0, 0);
    for (int t = 0; t < 20; ++t) Step(16);
    EXPECT_EQ(driver.FramesRun(), 0);
}

}  // namespace
}  // namespace korvan::devices::keyboard
