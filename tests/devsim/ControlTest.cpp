// The control socket that `korvan-devsim ctl` talks to.
#include "devsim/ControlCommands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "BridgeClient.h"
#include "devsim/BridgeFolder.h"
#include "devsim/Simulator.h"

namespace korvan::devsim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::BridgeClient;
using testing::MakeFrame;

// Each test gets a fresh temporary folder and a simulator started in it. The folder is removed
// only after the simulator has stopped.
class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so pattern then holds the created path.
        char pattern[] = "/tmp/dctlXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(sim_.Start(SimulatorOptions{dir_, 0ms, true}));
    }
    void TearDown() override {
        sim_.Stop();
        fs::remove_all(dir_);
    }
    // One command over the control socket; the reply may span several datagrams.
    std::string Ctl(const std::string& line) {
        // Each command opens its own connection to the control socket in the simulator's folder.
        BridgeClient control(dir_ / kControlSocketName);
        EXPECT_TRUE(control.Connected());
        std::string reply;
        if (!control.SendRaw(
                std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())))
            return "send failed";
        // Every reply datagram starts with a tag byte that is stripped here; a datagram tagged 'E'
        // ends the reply. A timeout also ends the loop and returns whatever arrived.
        while (auto chunk = control.Receive()) {
            reply.append(chunk->begin() + 1, chunk->end());
            if ((*chunk)[0] == 'E') break;
        }
        return reply;
    }

    fs::path dir_;
    Simulator sim_;
};

TEST_F(ControlTest, PlugFaultLogAndDumpDriveTheSimulator) {
    // Sets up the scenario: the keyboard is plugged through the receiver, and one 0x05 frame will
    // be refused with status 0xFE.
    EXPECT_EQ(Ctl("plug keyboard receiver"), "ok");
    EXPECT_TRUE(sim_.IsPlugged(DeviceKind::Keyboard, Route::Receiver));
    EXPECT_EQ(Ctl("fault refuse status=0xFE command=0x05 count=1"), "ok");

    // Column 4 is the keyboard's command collection, so this client can exchange frames with it.
    BridgeClient client(sim_.SocketPath(DeviceKind::Keyboard, Route::Receiver, 4));
    // The refusal shows as status 0xFE at byte 7 and uses up the one-shot fault.
    EXPECT_EQ(client.Exchange(MakeFrame(0x05, 0, 1))->at(7), 0xFE);
    EXPECT_EQ(Ctl("drop-link keyboard on"), "ok");
    // With the fault spent, the next change comes from the dropped link, which answers with 0xAA
    // at byte 3.
    EXPECT_EQ(client.Exchange(MakeFrame(0x05, 0, 1))->at(3), 0xAA);

    const std::string log = Ctl("log 2");
    // rfind from position 0 is a prefix test: the reply must start with "ok" followed by the log
    // lines.
    EXPECT_EQ(log.rfind("ok\n", 0), 0u);
    EXPECT_NE(log.find("keyboard/receiver col04 <- I 04"), std::string::npos);

    const std::string dump = Ctl("dump keyboard info");
    EXPECT_NE(dump.find("info (34 bytes)"), std::string::npos);
    // The dump gives the area size in its header, then hex rows that start at offset 0000.
    EXPECT_NE(dump.find("0000: 01 55 50"), std::string::npos);

    EXPECT_NE(Ctl("status").find("keyboard: cable=unplugged receiver=plugged link=down"),
              std::string::npos);
    EXPECT_EQ(Ctl("unplug keyboard receiver"), "ok");
    // Unplugging removes the socket file for that device and route.
    EXPECT_FALSE(fs::exists(sim_.SocketPath(DeviceKind::Keyboard, Route::Receiver, 4)));
}

TEST_F(ControlTest, LongRepliesArriveInSeveralDatagrams) {
    sim_.Plug(DeviceKind::Keyboard, Route::Cable);
    const std::string dump = Ctl("dump keyboard");
    // A full keyboard dump is over 16 KiB, so it arrives in several datagrams. Finding the final
    // light area proves the tail arrived too.
    EXPECT_GT(dump.size(), 16u * 1024);
    EXPECT_NE(dump.find("light (348 bytes)"), std::string::npos) << "the last area is complete";
}

struct BadCommand {
    const char* line;
    const char* error;
};

class ControlErrors : public ::testing::TestWithParam<BadCommand> {};

TEST_P(ControlErrors, AreReportedWithoutTouchingTheSimulator) {
    Simulator idle;  // not started: nothing may be plugged by a bad command anyway
    // Calls the command parser directly with no socket, so each bad line is checked in isolation.
    const std::string reply = ExecuteControlCommand(idle, GetParam().line);
    // Every error reply must start with "error:" and contain the fragment from the table.
    EXPECT_EQ(reply.rfind("error:", 0), 0u) << reply;
    EXPECT_NE(reply.find(GetParam().error), std::string::npos) << reply;
}

// Each case breaks a different step of parsing, from an empty line and an unknown verb to bad
// device or route names, missing or out-of-range arguments, and malformed fault options.
INSTANTIATE_TEST_SUITE_P(Table, ControlErrors,
                         ::testing::Values(BadCommand{"", "empty"},
                                           BadCommand{"frobnicate", "unknown command"},
                                           BadCommand{"plug toaster", "unknown device"},
                                           BadCommand{"plug mouse sideways", "unknown route"},
                                           BadCommand{"plug mousepad receiver", "cannot plug"},
                                           BadCommand{"press keyboard", "missing position"},
                                           BadCommand{"press keyboard 300", "bad number"},
                                           BadCommand{"change keyboard 0", "missing bytes"},
                                           BadCommand{"fault explode", "unknown fault"},
                                           BadCommand{"fault refuse sometimes", "key=value"},
                                           BadCommand{"dump mouse light", "no such area"},
                                           BadCommand{"latency -1", "bad number"}));

}  // namespace
}  // namespace korvan::devsim
