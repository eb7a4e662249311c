// The simulator seen through its sockets, as the program's bridge client sees it.
#include "devsim/Simulator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "BridgeClient.h"
#include "devsim/BridgeFolder.h"
#include "devsim/ReportDescriptor.h"

namespace korvan::devsim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::BridgeClient;
using testing::Bytes;
using testing::MakeFrame;

constexpr int kEvents = 3;
constexpr int kCommands = 4;

std::uint16_t EventCode(const Bytes& report) {
    return static_cast<std::uint16_t>(report.at(1) | report.at(2) << 8);
}

Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

class SimulatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/dsimXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::string error;
        ASSERT_TRUE(sim_.Start(SimulatorOptions{dir_, 0ms, false}, &error)) << error;
    }
    void TearDown() override {
        sim_.Stop();
        fs::remove_all(dir_);
    }
    fs::path Socket(DeviceKind device, Route route, int collection) {
        return sim_.SocketPath(device, route, collection);
    }

    fs::path dir_;
    Simulator sim_;
};

TEST_F(SimulatorTest, PlugMakesOneSocketPerCollectionAndUnplugRemovesThemAndClosesClients) {
    ASSERT_TRUE(sim_.Plug(DeviceKind::Keyboard, Route::Cable));
    ASSERT_TRUE(sim_.Plug(DeviceKind::Headset, Route::Cable));
    for (const char* name :
         {"hid#vid_320f&pid_5055&mi_01&col01", "hid#vid_320f&pid_5055&mi_01&col02",
          "hid#vid_320f&pid_5055&mi_01&col03", "hid#vid_320f&pid_5055&mi_01&col04",
          "hid#vid_0c76&pid_1630&mi_03"})
        EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    EXPECT_FALSE(sim_.Plug(DeviceKind::MousePad, Route::Receiver));

    BridgeClient command(Socket(DeviceKind::Keyboard, Route::Cable, kCommands));
    BridgeClient events(Socket(DeviceKind::Keyboard, Route::Cable, kEvents));
    ASSERT_TRUE(command.Connected() && events.Connected());
    ASSERT_TRUE(sim_.Unplug(DeviceKind::Keyboard, Route::Cable));
    EXPECT_TRUE(command.WaitClosed());
    EXPECT_TRUE(events.WaitClosed());
    EXPECT_FALSE(fs::exists(Socket(DeviceKind::Keyboard, Route::Cable, kCommands)));
    EXPECT_TRUE(fs::exists(dir_ / "hid#vid_0c76&pid_1630&mi_03"));

    sim_.Stop();
    EXPECT_TRUE(fs::is_empty(dir_)) << "stopping unplugs everything";
}

TEST_F(SimulatorTest, AttributesGiveIdsAndTheWholeInterfaceDescriptor) {
    ASSERT_TRUE(sim_.Plug(DeviceKind::Mouse, Route::Receiver));
    BridgeClient client(Socket(DeviceKind::Mouse, Route::Receiver, kEvents));
    ASSERT_TRUE(client.Send('A', {}));
    const auto reply = client.Receive();
    ASSERT_TRUE(reply);
    ASSERT_GT(reply->size(), 7u);
    EXPECT_EQ((*reply)[0], 'A');
    EXPECT_EQ((*reply)[1] | (*reply)[2] << 8, 0x320F);
    EXPECT_EQ((*reply)[3] | (*reply)[4] << 8, 0x221D);
    EXPECT_EQ(reply->size() - 7, LayoutOf(DeviceKind::Mouse).descriptor.size());
}

TEST_F(SimulatorTest, DeviceInformationOverCableAndThroughTheReceiverIsTheSameRecord) {
    sim_.Plug(DeviceKind::Keyboard, Route::Cable);
    sim_.Plug(DeviceKind::Keyboard, Route::Receiver);
    BridgeClient cable(Socket(DeviceKind::Keyboard, Route::Cable, kCommands));
    BridgeClient receiver(Socket(DeviceKind::Keyboard, Route::Receiver, kCommands));
    const auto viaCable = cable.Read(0x03, 34, 56);
    const auto viaReceiver = receiver.Read(0x03, 34, 24);
    EXPECT_EQ(viaCable.frames, 1);
    EXPECT_EQ(viaReceiver.frames, 2);
    ASSERT_EQ(viaCable.data.size(), 34u);
    EXPECT_EQ(viaCable.data, viaReceiver.data);
    EXPECT_EQ(viaCable.data[5], 104);
}

TEST_F(SimulatorTest, ChunkedWritesOverBothRoutesLandInDeviceMemory) {
    sim_.Plug(DeviceKind::Keyboard, Route::Cable);
    sim_.Plug(DeviceKind::Keyboard, Route::Receiver);
    BridgeClient cable(Socket(DeviceKind::Keyboard, Route::Cable, kCommands));
    BridgeClient receiver(Socket(DeviceKind::Keyboard, Route::Receiver, kCommands));

    const Bytes keyMap = Pattern(312, 1), fnMap = Pattern(312, 2), colours = Pattern(312, 3);
    EXPECT_EQ(receiver.Write(0x09, keyMap, 24).frames, 13);
    EXPECT_EQ(cable.Write(0x27, fnMap, 56).frames, 6);
    EXPECT_EQ(cable.Write(0x0B, colours, 56, 2 * 512).lastStatus, 0);

    const auto area = [&](MemoryArea a, std::size_t from, std::size_t n) {
        const auto bytes = *sim_.DumpMemory(DeviceKind::Keyboard, a);
        return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
    };
    EXPECT_EQ(area(MemoryArea::KeyMap, 0, 312), keyMap);
    EXPECT_EQ(area(MemoryArea::FnKeyMap, 0, 312), fnMap);
    EXPECT_EQ(area(MemoryArea::KeyColors, 1024, 312), colours);
    EXPECT_EQ(cable.Read(0x0A, 312, 56, 2 * 512).data, colours);
}

TEST_F(SimulatorTest, RefusalOnDemandStopsTheTransferAtTheChosenChunk) {
    sim_.Plug(DeviceKind::Mouse, Route::Cable);
    BridgeClient client(Socket(DeviceKind::Mouse, Route::Cable, kCommands));
    sim_.InjectFault(
        Fault{.kind = FaultKind::Refuse, .refusalStatus = 0xFE, .command = 0x06, .skip = 2});
    const Bytes block = Pattern(71, 9);
    const auto before = *sim_.DumpMemory(DeviceKind::Mouse, MemoryArea::Config);
    const auto write = client.Write(0x06, block, 24);
    EXPECT_EQ(write.frames, 3);
    EXPECT_EQ(write.lastStatus, 0xFE);
    const auto after = *sim_.DumpMemory(DeviceKind::Mouse, MemoryArea::Config);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 48, after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + 48, before.end(), after.begin() + 48));
    // Used up: the next write goes through.
    EXPECT_EQ(client.Write(0x06, block, 24).lastStatus, 0);
}

TEST_F(SimulatorTest, DroppedLinkMakesTheReceiverAnswerUnreachableWhileTheCableWorks) {
    sim_.Plug(DeviceKind::Mouse, Route::Cable);
    sim_.Plug(DeviceKind::Mouse, Route::Receiver);
    BridgeClient cable(Socket(DeviceKind::Mouse, Route::Cable, kCommands));
    BridgeClient receiver(Socket(DeviceKind::Mouse, Route::Receiver, kCommands));
    EXPECT_EQ(receiver.Exchange(MakeFrame(0xAA))->at(8), 0xFF);

    ASSERT_TRUE(sim_.DropLink(DeviceKind::Mouse, true));
    const auto query = receiver.Exchange(MakeFrame(0xAA));
    EXPECT_EQ(query->at(3), 0xAA);
    EXPECT_EQ(query->at(8), 0x00);
    EXPECT_EQ(receiver.Exchange(MakeFrame(0x05, 0, 1))->at(3), 0xAA);
    EXPECT_EQ(cable.Exchange(MakeFrame(0x05, 0, 1))->at(3), 0x05);

    sim_.DropLink(DeviceKind::Mouse, false);
    EXPECT_EQ(receiver.Exchange(MakeFrame(0x05, 0, 1))->at(3), 0x05);
    EXPECT_FALSE(sim_.DropLink(DeviceKind::MousePad, true));
}

TEST_F(SimulatorTest, InjectedUnreachableLostAndWrongEchoRepliesReachTheHost) {
    sim_.Plug(DeviceKind::Keyboard, Route::Receiver);
    BridgeClient client(Socket(DeviceKind::Keyboard, Route::Receiver, kCommands));
    sim_.InjectFault(Fault{.kind = FaultKind::Unreachable});
    EXPECT_EQ(client.Exchange(MakeFrame(0x01))->at(3), 0xAA);

    // A lost reply: the next report the host reads belongs to the next frame.
    sim_.InjectFault(Fault{.kind = FaultKind::NoReply});
    ASSERT_TRUE(client.SendFrame(MakeFrame(0x01)));
    EXPECT_EQ(client.Exchange(MakeFrame(0x02))->at(3), 0x02);

    sim_.InjectFault(Fault{.kind = FaultKind::WrongEcho, .command = 0x03});
    sim_.InjectFault(Fault{.kind = FaultKind::Short});
    EXPECT_NE(client.Exchange(MakeFrame(0x03, 0, 24))->at(3), 0x03);
    EXPECT_EQ(client.Exchange(MakeFrame(0x03, 0, 24))->size(), 8u);
    EXPECT_EQ(client.Exchange(MakeFrame(0x03, 0, 24))->size(), 64u);
}

TEST_F(SimulatorTest, EventReportsReachEveryClientOfTheEventCollection) {
    sim_.Plug(DeviceKind::Keyboard, Route::Cable);
    BridgeClient first(Socket(DeviceKind::Keyboard, Route::Cable, kEvents));
    BridgeClient second(Socket(DeviceKind::Keyboard, Route::Cable, kEvents));
    BridgeClient commands(Socket(DeviceKind::Keyboard, Route::Cable, kCommands));
    ASSERT_TRUE(first.Connected() && second.Connected());

    ASSERT_TRUE(sim_.PressKey(DeviceKind::Keyboard, 30));
    const Bytes change{3};
    ASSERT_TRUE(sim_.ChangeSettingOnDevice(DeviceKind::Keyboard, 2, change));
    ASSERT_TRUE(sim_.SwitchProfile(DeviceKind::Keyboard, 2));
    for (BridgeClient* client : {&first, &second}) {
        std::vector<std::uint16_t> codes;
        for (int i = 0; i < 4; ++i) {
            const auto report = client->ReceiveReport();
            ASSERT_TRUE(report);
            EXPECT_EQ(report->at(0), 3);
            codes.push_back(EventCode(*report));
        }
        EXPECT_EQ(codes, (std::vector<std::uint16_t>{0x051E, 0x061E, 0x0401, 0x1002}));
    }
    EXPECT_EQ(sim_.DumpMemory(DeviceKind::Keyboard, MemoryArea::Config)->at(2), 3);
    EXPECT_EQ(commands.Exchange(MakeFrame(0x05, 0, 1))->at(8), 2) << "active profile";
}

TEST_F(SimulatorTest, EventsFollowTheRouteTheDeviceTalksThrough) {
    sim_.Plug(DeviceKind::Mouse, Route::Receiver);
    BridgeClient receiverEvents(Socket(DeviceKind::Mouse, Route::Receiver, kEvents));
    ASSERT_TRUE(sim_.SetDpiStage(3));
    // 0x11: stage in bits 4-7, on-board profile 0 in bits 0-3.
    EXPECT_EQ(EventCode(*receiverEvents.ReceiveReport()), 0x1130);

    sim_.DropLink(DeviceKind::Mouse, true);
    EXPECT_FALSE(sim_.SendEvent(DeviceKind::Mouse, 0x0401)) << "nothing crosses a dropped link";

    sim_.Plug(DeviceKind::Mouse, Route::Cable);
    BridgeClient cableEvents(Socket(DeviceKind::Mouse, Route::Cable, kEvents));
    ASSERT_TRUE(sim_.SendEvent(DeviceKind::Mouse, 0x0401));
    EXPECT_EQ(EventCode(*cableEvents.ReceiveReport()), 0x0401);
}

TEST_F(SimulatorTest, RepliesLeaveInTheOrderOfTheirRequestsWhateverTheLatency) {
    sim_.Plug(DeviceKind::Keyboard, Route::Cable);
    BridgeClient commands(Socket(DeviceKind::Keyboard, Route::Cable, kCommands));
    for (auto latency : {20ms, 0ms}) {
        sim_.SetLatency(latency);
        for (std::uint8_t code : {0x01, 0x03, 0x02})
            ASSERT_TRUE(commands.SendFrame(MakeFrame(code)));
        for (std::uint8_t code : {0x01, 0x03, 0x02})
            EXPECT_EQ(commands.ReceiveReport()->at(3), code);
    }
    EXPECT_EQ(sim_.Latency(), 0ms);
    // The log holds the replies in the order of the requests, each after its request.
    std::vector<std::uint8_t> asked, answered;
    for (const auto& record : sim_.Traffic()) {
        auto& list = record.direction == Direction::ToDevice ? asked : answered;
        list.push_back(record.bytes.at(3));
        EXPECT_LE(answered.size(), asked.size());
    }
    EXPECT_EQ(answered, asked);
    EXPECT_EQ(asked.size(), 6u);
}

TEST_F(SimulatorTest, HeadsetTakesFramesAndLedReportsOnItsSingleCollection) {
    sim_.Plug(DeviceKind::Headset, Route::Cable);
    BridgeClient client(Socket(DeviceKind::Headset, Route::Cable, 0));
    Bytes led(17, 0);
    led[0] = 0xFF;
    led[1] = 0x22;
    led[2] = 0xAA;
    led[4] = 247;
    ASSERT_TRUE(client.Send('O', led));
    const auto power = client.Read(0x1A, 6, 24);
    EXPECT_EQ(power.data.size(), 6u);
    const auto reports = sim_.LedReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], led);
}

TEST_F(SimulatorTest, UnplugInTheMiddleOfATransferClosesTheConnection) {
    sim_.Plug(DeviceKind::Keyboard, Route::Receiver);
    sim_.SetLatency(50ms);
    BridgeClient client(Socket(DeviceKind::Keyboard, Route::Receiver, kCommands));
    ASSERT_TRUE(client.SendFrame(MakeFrame(0x09, 0, 24, Pattern(24, 1))));
    sim_.Unplug(DeviceKind::Keyboard, Route::Receiver);
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_FALSE(client.SendFrame(MakeFrame(0x09, 24, 24, Pattern(24, 2))));

    // A reply made before the unplug never reaches a client of the next plug.
    sim_.Plug(DeviceKind::Keyboard, Route::Receiver);
    sim_.SetLatency(0ms);
    BridgeClient again(Socket(DeviceKind::Keyboard, Route::Receiver, kCommands));
    EXPECT_EQ(again.Exchange(MakeFrame(0x02))->at(3), 0x02);
}

TEST(Simulator, RefusesAFolderAnotherSimulatorServes) {
    char pattern[] = "/tmp/dsimXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    Simulator first, second;
    ASSERT_TRUE(first.Start(SimulatorOptions{pattern, 0ms, true}));
    std::string error;
    EXPECT_FALSE(second.Start(SimulatorOptions{pattern, 0ms, true}, &error));
    EXPECT_NE(error.find("another simulator"), std::string::npos);
    first.Stop();
    EXPECT_TRUE(second.Start(SimulatorOptions{pattern, 0ms, true})) << "stale files are replaced";
    second.Stop();
    fs::remove_all(pattern);
}

}  // namespace
}  // namespace korvan::devsim
