#include "devicelink/DeviceChannel.h"

#include <gtest/gtest.h>

#include <future>
#include <numeric>

#include "TestDevices.h"
#include "platform/DebugLog.h"
#include "platform/hid/DevicePath.h"

namespace korvan::devicelink {
namespace {

using namespace std::chrono_literals;
using platform::ScopedDebugCapture;
using platform::VirtualHidBackend;
using platform::VirtualHidDevice;
using testing::Bytes;
using testing::FakeFirmware;

struct FrameSummary {
    std::uint8_t command, length;
    std::uint16_t offset;
    bool operator==(const FrameSummary&) const = default;
};

std::vector<FrameSummary> Summaries(const std::vector<Bytes>& frames) {
    std::vector<FrameSummary> out;
    for (const Bytes& f : frames)
        out.push_back({f[3], f[4], static_cast<std::uint16_t>(f[5] | f[6] << 8)});
    return out;
}

Bytes Pattern(std::size_t n) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), std::uint8_t{1});
    return b;
}

// A keyboard reachable over its cable and through its receiver, both served by one firmware.
class ChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cable_ = std::make_shared<VirtualHidDevice>(platform::InterfaceName(0x320F, 0x5055, 1, 4),
                                                    HidAttributes{0x320F, 0x5055, 1},
                                                    testing::kVendorInterface);
        dongle_ = std::make_shared<VirtualHidDevice>(platform::InterfaceName(0x320F, 0x5088, 1, 4),
                                                     HidAttributes{0x320F, 0x5088, 1},
                                                     testing::kVendorInterface);
        backend_->Add(cable_);
        backend_->Add(dongle_);
        firmware_.Attach(cable_);
        firmware_.Attach(dongle_);
        ASSERT_TRUE(channel_.wired().Open(cable_->Path(), true, true, true, false));
        ASSERT_TRUE(channel_.receiver().Open(dongle_->Path(), true, true, true, false));
        channel_.SetOpen(true);
        UseCable();
    }
    void UseCable() { channel_.SetConnectionType(1); }
    void UseReceiver() { channel_.SetConnectionType(2); }
    std::vector<FrameSummary> CableFrames() const { return Summaries(cable_->Written()); }
    std::vector<FrameSummary> ReceiverFrames() const { return Summaries(dongle_->Written()); }

    std::shared_ptr<VirtualHidBackend> backend_ = std::make_shared<VirtualHidBackend>();
    std::shared_ptr<VirtualHidDevice> cable_, dongle_;
    FakeFirmware firmware_;
    // Short timeouts: a frame nobody answers costs the test little.
    DeviceChannel channel_{backend_, {200ms, 200ms, 200ms}};
};

// The reply the firmware gives to a request header, with one data byte.
Bytes ReplyTo(std::uint8_t command, std::uint8_t length, std::uint16_t offset, std::uint8_t data) {
    Bytes reply(64, 0);
    reply[0] = 0x04;
    reply[3] = command;
    reply[4] = length;
    reply[5] = static_cast<std::uint8_t>(offset & 0xFF);
    reply[6] = static_cast<std::uint8_t>(offset >> 8);
    reply[8] = data;
    return reply;
}

TEST(Frame, ChecksumIsTheSumOfBytesThreeToSixtyThree) {
    const Frame begin = BuildFrame(Command::BeginSession, 0, 0);
    EXPECT_EQ(begin[0], 0x04);
    EXPECT_EQ(begin[1], 0x01);
    EXPECT_EQ(begin[2], 0x00);
    EXPECT_EQ(begin[3], 0x01);

    const Bytes payload(56, 0xFF);
    const Frame full = BuildFrame(Command::QueryLink, 56, 0x1234, payload);
    const std::uint32_t sum = 0xAA + 56 + 0x34 + 0x12 + 56 * 0xFF;
    EXPECT_EQ(full[1] | full[2] << 8, sum & 0xFFFF);
    EXPECT_EQ(full[5], 0x34);
    EXPECT_EQ(full[6], 0x12);
    EXPECT_EQ(full[7], 0);
}

TEST_F(ChannelTest, ConnectionTypeChoosesRouteAndChunk) {
    const struct {
        int type;
        bool receiver;
        std::uint8_t chunk;
    } cases[] = {{1, false, 56}, {5, false, 56}, {0, false, 56}, {2, true, 24}};
    for (const auto& c : cases) {
        channel_.SetConnectionType(c.type);
        EXPECT_EQ(channel_.viaReceiver(), c.receiver) << c.type;
        EXPECT_EQ(channel_.chunkSize(), c.chunk) << c.type;
    }
    DeviceChannel fresh(backend_);
    EXPECT_FALSE(fresh.viaReceiver());
    EXPECT_EQ(fresh.chunkSize(), 24);
    EXPECT_EQ(fresh.blockSize(), 512);
    EXPECT_FALSE(fresh.IsOpen());
}

TEST_F(ChannelTest, WritesAreCutIntoChunksOfTheRoute) {
    const Bytes data = Pattern(100);
    ASSERT_EQ(channel_.WriteConfigBlock(data, 200), kResultSuccess);
    EXPECT_EQ(CableFrames(), (std::vector<FrameSummary>{{0x06, 56, 200}, {0x06, 44, 256}}));
    EXPECT_TRUE(std::equal(data.begin(), data.end(),
                           firmware_.Memory(Command::WriteConfigBlock).begin() + 200));

    UseReceiver();
    ASSERT_EQ(channel_.WriteMacroData(data), kResultSuccess);
    EXPECT_EQ(ReceiverFrames(),
              (std::vector<FrameSummary>{
                  {0x15, 24, 0}, {0x15, 24, 24}, {0x15, 24, 48}, {0x15, 24, 72}, {0x15, 4, 96}}));
    // Recoil data keeps 56-byte chunks through the receiver.
    dongle_->ClearWritten();
    ASSERT_EQ(channel_.WriteShootData(data), kResultSuccess);
    EXPECT_EQ(ReceiverFrames(), (std::vector<FrameSummary>{{0x17, 56, 0}, {0x17, 44, 56}}));
    EXPECT_EQ(CableFrames().size(), 2u);  // nothing more went over the cable
}

TEST_F(ChannelTest, ReadsGatherChunksAndDeviceInfoIsAllOrNothing) {
    const Bytes info = Pattern(34);
    std::copy(info.begin(), info.end(), firmware_.Memory(Command::ReadDeviceInfo).begin());
    UseReceiver();
    std::array<std::uint8_t, kDeviceInfoSize> record{};
    ASSERT_EQ(channel_.ReadDeviceInfo(record), kResultSuccess);
    EXPECT_EQ(ReceiverFrames(), (std::vector<FrameSummary>{{0x03, 24, 0}, {0x03, 10, 24}}));
    EXPECT_TRUE(std::equal(info.begin(), info.end(), record.begin()));

    // A refusal of the second chunk leaves the caller's record untouched.
    firmware_.FaultAt(firmware_.Frames() + 1, {.status = 0xFF});
    std::array<std::uint8_t, kDeviceInfoSize> untouched{};
    EXPECT_EQ(channel_.ReadDeviceInfo(untouched), kResultRefusedFF);
    EXPECT_EQ(untouched, (std::array<std::uint8_t, kDeviceInfoSize>{}));

    UseCable();
    const Bytes colours = Pattern(120);
    std::copy(colours.begin(), colours.end(),
              firmware_.Memory(Command::WriteKeyColors).begin() + 2 * 512);
    Bytes read(120);
    ASSERT_EQ(channel_.ReadKeyColors(read, 2, 512), kResultSuccess);
    EXPECT_EQ(read, colours);
}

TEST_F(ChannelTest, BlockSizeBoundsKeyTables) {
    EXPECT_TRUE(channel_.SetBlockSize(512));
    EXPECT_FALSE(channel_.SetBlockSize(513));
    EXPECT_EQ(channel_.blockSize(), 512);
    ASSERT_TRUE(channel_.SetBlockSize(300));
    Bytes ledMap(300);
    ASSERT_EQ(channel_.ReadKeyLedMap(ledMap), kResultSuccess);
    EXPECT_EQ(CableFrames(), (std::vector<FrameSummary>{{0x1B, 56, 0}, {0x1B, 44, 56}}));

    cable_->ClearWritten();
    const Bytes keyMap = Pattern(300);
    EXPECT_EQ(channel_.WriteKeyMap(keyMap, 1), kResultBadPage);
    EXPECT_EQ(channel_.WriteFnKeyMap(keyMap, 2), kResultBadPage);
    EXPECT_TRUE(CableFrames().empty());
    ASSERT_EQ(channel_.WriteKeyMap(keyMap, 0), kResultSuccess);
    EXPECT_EQ(CableFrames().size(), 6u);  // 5 × 56 + 20
    Bytes back(300);
    ASSERT_EQ(channel_.ReadKeyMap(back), kResultSuccess);
    EXPECT_EQ(back, keyMap);
    Bytes tooShort(100);
    EXPECT_EQ(channel_.ReadKeyMap(tooShort), kResultBufferTooShort);  // nothing sent or overrun
}

TEST_F(ChannelTest, RefusalStopsTheTransferAtThatChunk) {
    firmware_.FaultAt(2, {.status = 0xFE});
    EXPECT_EQ(channel_.WriteConfigBlock(Pattern(200), 0), kResultRefusedFE);
    EXPECT_EQ(CableFrames().size(), 3u);  // the fourth chunk is never sent
    firmware_.FaultAt(3, {.status = 0xFF});
    EXPECT_EQ(channel_.BeginSession(), kResultRefusedFF);
}

TEST_F(ChannelTest, QueryLink) {
    EXPECT_TRUE(channel_.QueryLink());  // cable: no traffic at all
    EXPECT_TRUE(CableFrames().empty());
    UseReceiver();
    EXPECT_TRUE(channel_.QueryLink());
    firmware_.SetLinkUp(false);
    EXPECT_FALSE(channel_.QueryLink());
    firmware_.SetLinkUp(true);
    firmware_.FaultAt(firmware_.Frames(), {.status = 0xFE});
    EXPECT_FALSE(channel_.QueryLink());
    EXPECT_EQ(ReceiverFrames().size(), 3u);
    EXPECT_EQ(ReceiverFrames().front().command, 0xAA);
}

TEST_F(ChannelTest, UnreachableBehindReceiverButReadPastOverCable) {
    // The receiver answers 0xAA for the keyboard: -101 at once, no second read.
    UseReceiver();
    firmware_.FaultAt(0, {.command = 0xAA});
    EXPECT_EQ(channel_.BeginSession(), kResultUnreachable);

    // Over the cable an unsolicited 0xAA report ahead of the reply is simply read past.
    UseCable();
    Bytes stray(64, 0);
    stray[0] = 0x04;
    stray[3] = 0xAA;
    firmware_.FaultAt(1, {.extraBefore = {stray}});
    EXPECT_EQ(channel_.BeginSession(), kResultSuccess);
}

TEST_F(ChannelTest, RepliesThatNeverEchoAreAFailureNotData) {
    // Two replies for another command: nothing trustworthy came back.
    firmware_.Memory(Command::ReadConfigBlock)[0] = 0x55;
    Bytes other(64, 0);
    other[0] = 0x04;
    other[3] = 0x07;
    other[8] = 0x99;
    firmware_.FaultAt(0, {.silent = true, .extraBefore = {other, other}});
    Bytes block(1, 0);
    EXPECT_EQ(channel_.ReadConfigBlock(block, 0), kResultNoEcho);
    EXPECT_EQ(block[0], 0);
    // One stray report ahead of the echo is read past.
    firmware_.FaultAt(1, {.extraBefore = {other}});
    EXPECT_EQ(channel_.ReadConfigBlock(block, 0), kResultSuccess);
    EXPECT_EQ(block[0], 0x55);
}

TEST_F(ChannelTest, ALateReplyIsNeverTakenForTheNextRequest) {
    firmware_.Memory(Command::ReadConfigBlock)[0] = 0x55;
    firmware_.FaultAt(0, {.silent = true});
    Bytes block(1, 0);
    EXPECT_EQ(channel_.ReadConfigBlock(block, 0), kResultNoReply);
    // The answer to that request turns up after the channel gave up on it.
    cable_->PushInput(ReplyTo(0x05, 1, 0, 0x99));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(channel_.ReadConfigBlock(block, 0), kResultSuccess);
        EXPECT_EQ(block[0], 0x55) << "request " << i << " got a stale reply";
    }
}

// Firmware that echoes only the command code is served in full, over both routes; firmware that
// echoes the whole header is held to it once it has shown it. Either way the answer to a request
// the channel gave up on is never taken for the next one.
TEST_F(ChannelTest, BothKindsOfFirmwareAreServedAndNeitherTakesALateReply) {
    const Bytes data = Pattern(100);
    for (const bool commandOnly : {true, false}) {
        for (const bool receiver : {false, true}) {
            SCOPED_TRACE(std::string(commandOnly ? "command echo" : "header echo") +
                         (receiver ? ", receiver" : ", cable"));
            firmware_.EchoCommandOnly(commandOnly);
            channel_.SetOpen(true);  // a new connection: nothing known of the firmware
            receiver ? UseReceiver() : UseCable();
            VirtualHidDevice& route = receiver ? *dongle_ : *cable_;
            Bytes& config = firmware_.Memory(Command::WriteConfigBlock);
            std::fill(config.begin(), config.end(), 0);

            EXPECT_EQ(channel_.BeginSession(), kResultSuccess);
            std::array<std::uint8_t, kDeviceInfoSize> info{};
            EXPECT_EQ(channel_.ReadDeviceInfo(info), kResultSuccess);
            EXPECT_EQ(channel_.WriteConfigBlock(data, 40), kResultSuccess);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), config.begin() + 40));
            Bytes block(100, 0);
            EXPECT_EQ(channel_.ReadConfigBlock(block, 40), kResultSuccess);
            EXPECT_EQ(block, data);

            // A request goes unanswered; its reply turns up after the channel gave up on it.
            firmware_.FaultAt(firmware_.Frames(), {.silent = true});
            Bytes four(4, 0);
            EXPECT_EQ(channel_.ReadConfigBlock(four, 40), kResultNoReply);
            Bytes late = ReplyTo(0x05, 4, 40, 0x99);
            if (commandOnly) std::fill_n(late.begin() + 4, 3, 0);
            route.PushInput(late);
            EXPECT_EQ(channel_.ReadConfigBlock(four, 40), kResultSuccess);
            EXPECT_EQ(four, Bytes(data.begin(), data.begin() + 4));
            EXPECT_EQ(channel_.EndSession(), kResultSuccess);
        }
    }
}

TEST_F(ChannelTest, ALateReplyAfterTheRequestIsReadPastOnceTheFirmwareEchoesTheHeader) {
    const Bytes data = Pattern(4);
    std::copy(data.begin(), data.end(), firmware_.Memory(Command::ReadConfigBlock).begin() + 40);
    Bytes block(4, 0);
    // The first read shows that this firmware echoes length and offset.
    ASSERT_EQ(channel_.ReadConfigBlock(block, 40), kResultSuccess);
    // A reply of the same command for another block comes in ahead of the real one.
    firmware_.FaultAt(1, {.extraBefore = {ReplyTo(0x05, 1, 0, 0x99)}});
    EXPECT_EQ(channel_.ReadConfigBlock(block, 40), kResultSuccess);
    EXPECT_EQ(block, data);
    // Two of them: nothing trustworthy came back.
    firmware_.FaultAt(2, {.extraBefore = {ReplyTo(0x05, 1, 0, 0x99), ReplyTo(0x05, 4, 0, 0x98)}});
    EXPECT_EQ(channel_.ReadConfigBlock(block, 40), kResultNoEcho);
    // Firmware that left its echo twice is no longer held to it: the next read is served.
    EXPECT_EQ(channel_.ReadConfigBlock(block, 40), kResultSuccess);
    EXPECT_EQ(block, data);
}

TEST_F(ChannelTest, AnUnansweredFrameIsWaitedForOnce) {
    for (const bool receiver : {false, true}) {
        SCOPED_TRACE(receiver ? "receiver" : "cable");
        receiver ? UseReceiver() : UseCable();
        VirtualHidDevice& route = receiver ? *dongle_ : *cable_;
        firmware_.FaultAt(firmware_.Frames(), {.silent = true});
        const std::size_t reads = route.ReadCount();
        EXPECT_EQ(channel_.BeginSession(), kResultNoReply);
        EXPECT_EQ(route.ReadCount(), reads + 1);  // one timeout, not two
        EXPECT_EQ(channel_.BeginSession(), kResultSuccess);
    }
}

TEST_F(ChannelTest, TransfersPastTheSixteenBitOffsetsAreRefused) {
    // Group 128 of 512 bytes would start at 65536, which the wire would carry as 0.
    EXPECT_EQ(channel_.WriteKeyColors(Bytes(512, 0x11), 128, 512), kResultOutOfRange);
    EXPECT_EQ(channel_.WriteConfigBlock(Pattern(100), 65500), kResultOutOfRange);
    Bytes colours(10);
    EXPECT_EQ(channel_.ReadKeyColors(colours, 0xFFFF, 1), kResultOutOfRange);
    std::array<std::uint8_t, 6> status{};
    EXPECT_EQ(channel_.ReadPowerStatus(status, 6, 65534), kResultOutOfRange);
    EXPECT_TRUE(CableFrames().empty());
    // Ending exactly at 65536 is still a transfer (which this firmware refuses by its size).
    EXPECT_EQ(channel_.WriteConfigBlock(Pattern(36), 65500), kResultRefusedFE);
    EXPECT_EQ(CableFrames(), (std::vector<FrameSummary>{{0x06, 36, 65500}}));
}

TEST_F(ChannelTest, AShortReplyCarriesNoData) {
    firmware_.Memory(Command::ReadConfigBlock)[0] = 0x55;
    firmware_.FaultAt(0, {.cut = 8});
    Bytes block(4, 0);
    EXPECT_EQ(channel_.ReadConfigBlock(block, 0), kResultShortReply);
    EXPECT_EQ(block, Bytes(4, 0));
    // For a write the header and status are the whole answer.
    firmware_.FaultAt(1, {.cut = 8});
    EXPECT_EQ(channel_.WriteConfigBlock(block, 0), kResultSuccess);
    firmware_.FaultAt(2, {.cut = 5});
    EXPECT_EQ(channel_.BeginSession(), kResultShortReply);
}

TEST_F(ChannelTest, NotOpenOrFailedWrite) {
    channel_.SetOpen(false);
    {
        ScopedDebugCapture debug;
        EXPECT_EQ(channel_.BeginSession(), kResultNotOpen);
        EXPECT_FALSE(channel_.QueryLink() && channel_.viaReceiver());
        EXPECT_TRUE(debug.Lines().empty());
    }
    EXPECT_TRUE(CableFrames().empty());
    channel_.SetOpen(true);
    cable_->SetWritesFail(true);
    EXPECT_EQ(channel_.WriteConfigBlock(Pattern(10), 0), kResultWriteFailed);
    cable_->SetWritesFail(false);
    cable_->SetWritesHang(true);  // a write that never completes ends by its timeout
    EXPECT_EQ(channel_.TakeLightControl(), kResultWriteFailed);
}

TEST_F(ChannelTest, UnplugInTheMiddleOfAChunkedWrite) {
    firmware_.FaultAt(2, {.unplug = true});
    const auto start = std::chrono::steady_clock::now();
    const int result = channel_.WriteMacroData(Pattern(300));
    EXPECT_NE(result, kResultSuccess);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);  // no timeout: the read fails at once
    EXPECT_EQ(cable_->WriteCount(), 3u);
    EXPECT_EQ(channel_.WriteMacroData(Pattern(10)), kResultWriteFailed);
    EXPECT_FALSE(channel_.busy());
}

TEST_F(ChannelTest, PowerStatusCopiesNoMoreThanTheBufferHolds) {
    const Bytes power = Pattern(64);
    std::copy(power.begin(), power.end(), firmware_.Memory(Command::ReadPowerStatus).begin());
    std::array<std::uint8_t, 6> status{};
    ASSERT_EQ(channel_.ReadPowerStatus(status, 6, 0), kResultSuccess);
    EXPECT_EQ(CableFrames(), (std::vector<FrameSummary>{{0x1A, 6, 0}}));
    EXPECT_TRUE(std::equal(status.begin(), status.end(), power.begin()));
    ASSERT_EQ(channel_.ReadPowerStatus(status, 200, 0), kResultSuccess);
}

TEST_F(ChannelTest, ExchangeWritesTheFrameDumpFastDoesNot) {
    ScopedDebugCapture debug;
    ASSERT_EQ(channel_.BeginSession(), kResultSuccess);
    const auto lines = debug.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "命令");
    EXPECT_EQ(lines[1],
              "04 01 00 01   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  "
              "00 00 00 00  00 00 00 00");
    EXPECT_EQ(lines[3], "返回");
    EXPECT_EQ(lines[4].substr(0, 12), "04 01 00 01 ");

    ScopedDebugCapture fast;
    ASSERT_EQ(channel_.StreamLight(Pattern(100)), kResultSuccess);
    EXPECT_TRUE(fast.Lines().empty());
}

TEST_F(ChannelTest, LightStreamDropsItsChunksWhileAnotherExchangeRuns) {
    // Hold a configuration read inside its exchange until the stream has tried.
    platform::Event entered, release;
    cable_->SetResponder([&](std::span<const std::uint8_t> out) {
        if (out[3] == 0x05) {
            entered.Set();
            release.Wait(5s);
        }
        Bytes reply(out.begin(), out.end());
        reply[7] = 0;
        return std::vector<Bytes>{reply};
    });
    auto config = std::async(std::launch::async, [&] {
        Bytes block(10);
        return channel_.ReadConfigBlock(block, 0);
    });
    ASSERT_TRUE(entered.Wait(5s));
    int streamed;
    std::size_t dropped;
    {
        ScopedDebugCapture debug;
        streamed = channel_.StreamLight(Pattern(348));
        dropped = debug.Count("放弃灯光数据");
    }
    release.Set();
    EXPECT_EQ(config.get(), kResultSuccess);
    EXPECT_EQ(streamed, kResultSuccess);
    EXPECT_EQ(dropped, 7u);  // 348 bytes in 56-byte chunks
    EXPECT_EQ(CableFrames().size(), 1u);
    // Once idle, the stream goes out.
    ASSERT_EQ(channel_.StreamLight(Pattern(348)), kResultSuccess);
    EXPECT_EQ(CableFrames().size(), 8u);
}

TEST_F(ChannelTest, ConcurrentCommandsNeverInterleave) {
    auto writer = std::async(std::launch::async, [&] {
        int failures = 0;
        for (int i = 0; i < 50; ++i) failures += channel_.WriteConfigBlock(Pattern(120), 0) != 1;
        return failures;
    });
    int failures = 0;
    for (int i = 0; i < 50; ++i) {
        std::array<std::uint8_t, 6> status{};
        failures += channel_.ReadPowerStatus(status, 6, 0) != 1;
        failures += channel_.StreamLight(Pattern(100)) != 1;
    }
    EXPECT_EQ(failures + writer.get(), 0);
}

}  // namespace
}  // namespace korvan::devicelink
