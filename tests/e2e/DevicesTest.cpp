// The program finding the virtual devices of the simulator: a tab per device as its cable is
// plugged, hidden again when it is pulled, and the receiver taking over from a pulled cable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "ProgramProcess.h"
#include "devsim/Simulator.h"
#include "platform/Event.h"
#include "platform/ipc/MessageBus.h"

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

// Another program asks for the device list; the reply reaches it on its own endpoint.
TEST_F(DevicesTest, ADeviceListQueryIsAnsweredToWorkTool) {
    ProgramProcess program(kProgram, home);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitForLine("app: listening", kDeadline));
    const std::filesystem::path bus = home.Root() / "run" / "korvan-k7";
    std::mutex lock;
    std::optional<platform::BusMessage> reply;
    platform::Event arrived(platform::ResetMode::Manual);
    auto workTool = platform::BusEndpoint::Open(bus, "WorkTool", [&](platform::BusMessage m) {
        if (m.name != "WM_COPYDATA") return;  // the program's broadcasts
        std::lock_guard guard(lock);
        reply = std::move(m);
        arrived.Set();
    });
    ASSERT_TRUE(workTool);
    ASSERT_TRUE(platform::SendBusMessage(bus, "KORVAN K7",
                                         {"{4695579F-999A-41d4-9FAF-EFFCE93EBF18}", 0, 0, {}}));
    ASSERT_TRUE(arrived.Wait(kDeadline));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(reply->wParam, 5u);
        ASSERT_EQ(reply->data.size(), 1024u);
        const std::vector<std::uint8_t> head(reply->data.begin(), reply->data.begin() + 32);
        EXPECT_EQ(head, (std::vector<std::uint8_t>{2, 0, 0,    0,    3, 0, 0, 0, 0, 0,    0,
                                                   0, 2, 0,    0,    0, 4, 0, 0, 0, 0x0F, 0x32,
                                                   0, 0, 0xEF, 0x50, 0, 0, 2, 0, 0, 0}));
    }
    EXPECT_TRUE(program.WaitForLine("app: device list sent to WorkTool", kDeadline));
    workTool.reset();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(kDeadline), 0);
}

// A game reports an event: the selected device shows the game's light mode for five seconds.
TEST_F(DevicesTest, AGameEventLightsTheSelectedDeviceForAWhile) {
    ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, Route::Cable));
    ProgramProcess program(kProgram, home);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitForLine("devices: keyboard shown", kDeadline));
    const std::filesystem::path bus = home.Root() / "run" / "korvan-k7";
    ASSERT_TRUE(platform::SendBusMessage(bus, "KORVAN K7", {"Game_Start", 0, 3, {}}));
    EXPECT_TRUE(program.WaitForLine("app: game event: light mode 3 for 5 s", kDeadline));
    // Back to the mode of the default profile.
    EXPECT_TRUE(program.WaitForLine("app: light mode 1 back after the game event", kDeadline));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(kDeadline), 0);
}

}  // namespace
}  // namespace korvan::e2e
