// The program finding the virtual devices of the simulator: a tab per device as its cable is
// plugged, hidden again when it is pulled, and the receiver taking over from a pulled cable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramProcess.h"
#include "devsim/Simulator.h"

namespace korvan::e2e {
namespace {

using namespace std::chrono_literals;
using devsim::DeviceKind;
using devsim::Route;

const std::filesystem::path kProgram = std::filesystem::path(KORVAN_BINARY_DIR) / "bin/korvan-k7";
constexpr auto kDeadline = 20s;

class DevicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::filesystem::path bridge = home.Root() / "run" / "devsim";
        std::string error;
        ASSERT_TRUE(sim.Start({bridge, 1ms, false}, &error)) << error;
        home.Set("KORVAN_DEVSIM", "1");
        home.Set("KORVAN_DEVSIM_DIR", bridge.string());
    }
    void TearDown() override { sim.Stop(); }

    TestHome home;
    devsim::Simulator sim;
};

TEST_F(DevicesTest, EachPluggedDeviceGetsItsTabAndLosesItWhenPulled) {
    for (const DeviceKind device :
         {DeviceKind::Keyboard, DeviceKind::Mouse, DeviceKind::MousePad, DeviceKind::Headset})
        ASSERT_TRUE(sim.Plug(device, Route::Cable));
    ProgramProcess program(kProgram, home);
    ASSERT_TRUE(program.Started());
    for (const char* line : {"devices: keyboard shown", "devices: mouse shown",
                             "devices: MousePad shown", "devices: HD shown"})
        EXPECT_TRUE(program.WaitForLine(line, kDeadline)) << line;

    ASSERT_TRUE(sim.Unplug(DeviceKind::MousePad, Route::Cable));
    EXPECT_TRUE(program.WaitForLine("devices: MousePad hidden", kDeadline));
    ASSERT_TRUE(sim.Plug(DeviceKind::MousePad, Route::Cable));
    // Shown once at the start and once more now.
    EXPECT_TRUE(program.WaitForCount("devices: MousePad shown", 2, kDeadline));

    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(kDeadline), 0);
}

TEST_F(DevicesTest, TheReceiverTakesOverWhenTheCableIsPulled) {
    ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, Route::Receiver));
    ProgramProcess program(kProgram, home);
    ASSERT_TRUE(program.Started());
    // Behind the receiver the tab waits for the attach timer to find the link up.
    ASSERT_TRUE(program.WaitForLine("devices: keyboard shown", kDeadline));
    ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, Route::Cable));
    ASSERT_TRUE(sim.Unplug(DeviceKind::Keyboard, Route::Cable));
    // Back on the receiver the tab stays; it follows the radio link from then on.
    ASSERT_TRUE(sim.DropLink(DeviceKind::Keyboard, true));
    EXPECT_TRUE(program.WaitForLine("devices: keyboard hidden", kDeadline));
    ASSERT_TRUE(sim.DropLink(DeviceKind::Keyboard, false));
    EXPECT_TRUE(program.WaitForCount("devices: keyboard shown", 2, kDeadline));
    EXPECT_FALSE(program.Saw("devices: mouse shown"));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(kDeadline), 0);
}

}  // namespace
}  // namespace korvan::e2e
