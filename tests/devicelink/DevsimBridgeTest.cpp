// The channel and the bridge backend against korvan-devsim, run in-process on a private folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "devicelink/DeviceCapture.h"
#include "devicelink/DeviceChannel.h"
#include "devsim/Simulator.h"
#include "platform/UniqueFd.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/DevsimBridgeBackend.h"
#include "platform/hid/FdHidHandle.h"

namespace korvan::devicelink {
namespace {

using devsim::DeviceKind;
using devsim::MemoryArea;
using devsim::Route;
using Bytes = std::vector<std::uint8_t>;

// Returns n bytes counting up from seed, wrapping past 255 because the elements are uint8_t; for
// example Pattern(4, 254) gives 254, 255, 0, 1. Tests use different seeds so a dump shows which
// write reached which memory area.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), seed);
    return b;
}

// Owns a fresh directory under /tmp for one test and deletes it, with everything inside, when
// destroyed.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template has to be a writable
        // array rather than a string literal.
        char name[] = "/tmp/korvan-link-XXXXXX";
        // The name is copied into path_ here, before the local array goes out of scope.
        path_ = ::mkdtemp(name);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Each test gets its own bridge folder, a simulator serving it and a backend pointed at the same
// folder. Members are destroyed in reverse order, so the backend and simulator go before folder_
// removes the directory.
class DevsimFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        bridge_ = folder_.Path() / "bridge";
        std::string error;
        // The options are given positionally: the bridge folder, 1 ms and false. An ASSERT in
        // SetUp aborts the test when the simulator cannot start and prints its error text.
        ASSERT_TRUE(sim_.Start({bridge_, std::chrono::milliseconds(1), false}, &error)) << error;
        // The backend is created only once the simulator is already serving the folder.
        backend_ = std::make_shared<platform::DevsimBridgeBackend>(bridge_);
    }
    // The simulator is stopped here, while the folder still exists.
    void TearDown() override { sim_.Stop(); }

    // The command collection's path of a product, from the listing.
    std::string CommandPath(std::uint16_t productId, std::uint32_t col = 4) {
        const auto paths = backend_->Enumerate();
        if (!paths) return {};
        for (const std::string& p : *paths) {
            const auto ids = platform::ParsePathIds(p);
            if (ids.productId == productId && ids.collectionNumber == col) return p;
        }
        return {};
    }

    // Opens a channel the way the connection monitor does.
    void Attach(DeviceChannel& channel, std::uint16_t productId, bool receiver,
                bool setType = true) {
        // Product 0x1630 is looked up with collection 0, while every other product uses collection
        // 4.
        const std::string path = CommandPath(productId, productId == 0x1630 ? 0 : 4);
        ASSERT_FALSE(path.empty());
        // A receiver route attaches through the channel's receiver endpoint and a cable route
        // through the wired one.
        HidDevice& endpoint = receiver ? channel.receiver() : channel.wired();
        ASSERT_TRUE(endpoint.Open(path, true, true, true, false)) << path;
        // The channel is marked open only after the endpoint opened. The connection type is 2 for
        // a receiver and 1 for a cable, and it is not set at all when setType is false.
        channel.SetOpen(true);
        if (setType) channel.SetConnectionType(receiver ? 2 : 1);
    }

    Bytes Dump(DeviceKind device, MemoryArea area) {
        // When the simulator has nothing for that device and area, the result is an empty vector
        // rather than an error.
        return sim_.DumpMemory(device, area).value_or(Bytes{});
    }

    TempFolder folder_;
    std::filesystem::path bridge_;
    devsim::Simulator sim_;
    std::shared_ptr<platform::DevsimBridgeBackend> backend_;
};

TEST_F(DevsimFixture, PluggedRoutesAreListedAndDescribed) {
    ASSERT_TRUE(sim_.Plug(DeviceKind::Keyboard, Route::Cable));
    ASSERT_TRUE(sim_.Plug(DeviceKind::Headset, Route::Cable));
    const std::string command = CommandPath(0x5055);
    ASSERT_FALSE(command.empty());
    // The listed path is the bridge folder behind a devsim: prefix, followed by a hid# part
    // carrying the vendor, product and interface markers.
    EXPECT_TRUE(command.starts_with("devsim:" + bridge_.string() + "/hid#vid_320f&pid_5055&mi_01"));
    const auto info = backend_->Describe(command);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->attributes.vendorId, 0x320F);
    EXPECT_EQ(info->collection.caps.usagePage, 0xFF1C);
    EXPECT_EQ(info->collection.caps.usage, 0x92);
    EXPECT_EQ(info->collection.caps.inputReportByteLength, 64);
    EXPECT_EQ(info->collection.caps.outputReportByteLength, 64);
    // Collection 3 of the same product is listed separately and has its own usage page.
    const auto events = backend_->Describe(CommandPath(0x5055, 3));
    ASSERT_TRUE(events);
    EXPECT_EQ(events->collection.caps.usagePage, 0x0C);
    const auto headset = backend_->Describe(CommandPath(0x1630, 0));
    ASSERT_TRUE(headset);
    // PathNumber reads the number after "&mi_", so this path carries interface 3 even though it
    // was looked up with collection 0.
    EXPECT_EQ(platform::PathNumber(CommandPath(0x1630, 0), "&mi_"), 3u);

    // Unplugging removes the paths; the cheap change check notices.
    EXPECT_TRUE(backend_->Exists(command));
    ASSERT_TRUE(sim_.Unplug(DeviceKind::Keyboard, Route::Cable));
    // Exists answers from the listing alone, without opening the device, and turns false as soon
    // as the route is unplugged.
    EXPECT_FALSE(backend_->Exists(command));
    EXPECT_TRUE(CommandPath(0x5055).empty());
}

TEST_F(DevsimFixture, OnlyOurOwnFolderAndItsSocketsAreTrusted) {
    ASSERT_TRUE(sim_.Plug(DeviceKind::Keyboard, Route::Cable));
    const std::string command = CommandPath(0x5055);
    ASSERT_FALSE(command.empty());
    // A path may not lead out of the bridge folder.
    EXPECT_EQ(backend_->Open("devsim:/etc/hid#vid_320f&pid_5055&mi_01&col04", {true, true}),
              nullptr);
    // The ".." component climbs out of the bridge folder, so Open returns null even though the
    // rest of the path names a listed device.
    EXPECT_EQ(backend_->Open("devsim:" + bridge_.string() + "/../hid#vid_320f&pid_5055", {true}),
              nullptr);
    // A folder others may write into is not listed nor opened.
    std::filesystem::permissions(bridge_, std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    // Enumerate still returns a value here, only an empty one, because the result is dereferenced
    // directly.
    EXPECT_TRUE(backend_->Enumerate()->empty());
    EXPECT_EQ(backend_->Open(command, {true, true}), nullptr);
    std::filesystem::permissions(bridge_, std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    // Removing the others_write bit again is enough for the same command path to open.
    EXPECT_NE(backend_->Open(command, {true, true}), nullptr);
}

// Every test in this suite runs once per route; the instantiation below supplies Cable and
// Receiver.
class DevsimRoutes : public DevsimFixture, public ::testing::WithParamInterface<Route> {};

TEST_P(DevsimRoutes, EveryKeyboardCommand) {
    const bool receiver = GetParam() == Route::Receiver;
    ASSERT_TRUE(sim_.Plug(DeviceKind::Keyboard, GetParam()));
    DeviceChannel channel(backend_);
    // The keyboard has a different product id on each route, so the product id chosen here follows
    // the parameter.
    Attach(channel, receiver ? 0x5088 : 0x5055, receiver);

    EXPECT_TRUE(channel.QueryLink());
    ASSERT_EQ(channel.BeginSession(), kResultSuccess);
    std::array<std::uint8_t, kDeviceInfoSize> info{};
    ASSERT_EQ(channel.ReadDeviceInfo(info), kResultSuccess);
    EXPECT_EQ(Bytes(info.begin(), info.end()), Dump(DeviceKind::Keyboard, MemoryArea::DeviceInfo));
    // Byte 5 of the device info is the key count, 104 for this keyboard. The block size is then
    // set to three bytes per key: 104 × 3 = 312.
    const std::uint16_t keys = info[5];
    ASSERT_EQ(keys, 104);
    ASSERT_TRUE(channel.SetBlockSize(static_cast<std::uint16_t>(keys * 3)));

    // The key map read gives the identity codes; what is written lands in the assignment map.
    const std::size_t table = keys * 3u;
    const Bytes identities = Dump(DeviceKind::Keyboard, MemoryArea::IdentityMap);
    Bytes keyMap(table);
    ASSERT_EQ(channel.ReadKeyMap(keyMap), kResultSuccess);
    // The map that comes back is compared with the identity map, while the writes below are
    // checked against the assignment maps.
    EXPECT_TRUE(std::equal(keyMap.begin(), keyMap.end(), identities.begin()));
    const Bytes newMap = Pattern(table, 7);
    ASSERT_EQ(channel.WriteKeyMap(newMap, 0), kResultSuccess);
    // The three maps get seeds 7, 9 and 11, so the first byte of each dump shows that each write
    // went to its own area.
    ASSERT_EQ(channel.WriteFnKeyMap(Pattern(table, 9), 0), kResultSuccess);
    ASSERT_EQ(channel.WriteKeyMap3(Pattern(table, 11), 0), kResultSuccess);
    // Writing page 1 gives kResultBadPage, while page 0 of the same data succeeded.
    EXPECT_EQ(channel.WriteKeyMap(newMap, 1), kResultBadPage);
    const Bytes written = Dump(DeviceKind::Keyboard, MemoryArea::KeyMap);
    EXPECT_TRUE(std::equal(newMap.begin(), newMap.end(), written.begin()));
    EXPECT_EQ(Dump(DeviceKind::Keyboard, MemoryArea::FnKeyMap)[0], 9);
    EXPECT_EQ(Dump(DeviceKind::Keyboard, MemoryArea::KeyMap3)[0], 11);

    const Bytes ledMap = Dump(DeviceKind::Keyboard, MemoryArea::LedMap);
    Bytes leds(keys);
    // The LED map holds one byte per key, so 104 bytes are read.
    ASSERT_EQ(channel.ReadKeyLedMap(leds), kResultSuccess);
    EXPECT_TRUE(std::equal(leds.begin(), leds.end(), ledMap.begin()));

    Bytes active(1);
    ASSERT_EQ(channel.ReadConfigBlock(active, 0), kResultSuccess);
    // The byte at config offset 0 selects the active block, and blocks are 40 bytes apart. An
    // active value of 2 therefore puts the settings at offset 80. Only 39 bytes are written and
    // read back.
    const std::uint16_t block = static_cast<std::uint16_t>(active[0] * 40);
    const Bytes settings = Pattern(39, 40);
    ASSERT_EQ(channel.WriteConfigBlock(settings, block), kResultSuccess);
    Bytes readBack(39);
    ASSERT_EQ(channel.ReadConfigBlock(readBack, block), kResultSuccess);
    EXPECT_EQ(readBack, settings);

    const Bytes colours = Pattern(keys * 3, 3);
    // Colours take three bytes per key, 312 in all. They are written and read back with the same
    // arguments, 2 and 512.
    ASSERT_EQ(channel.WriteKeyColors(colours, 2, 512), kResultSuccess);
    Bytes coloursBack(keys * 3);
    ASSERT_EQ(channel.ReadKeyColors(coloursBack, 2, 512), kResultSuccess);
    EXPECT_EQ(coloursBack, colours);

    ASSERT_EQ(channel.TakeLightControl(), kResultSuccess);
    const Bytes frame = Pattern(348, 1);
    // Light control is taken first. The 348-byte frame must then equal the LightFrame dump
    // exactly, not just as a prefix.
    ASSERT_EQ(channel.StreamLight(frame), kResultSuccess);
    EXPECT_EQ(Dump(DeviceKind::Keyboard, MemoryArea::LightFrame), frame);

    const Bytes macro = Pattern(300, 5);
    ASSERT_EQ(channel.WriteMacroData(macro), kResultSuccess);
    // Only the first 300 bytes of the macro area are compared, because the dump can be longer than
    // what was written.
    EXPECT_TRUE(std::equal(macro.begin(), macro.end(),
                           Dump(DeviceKind::Keyboard, MemoryArea::Macro).begin()));

    std::array<std::uint8_t, 6> power{};
    // The six power bytes are compared with the whole Power dump, so that area must be exactly six
    // bytes long.
    ASSERT_EQ(channel.ReadPowerStatus(power, 6, 0), kResultSuccess);
    EXPECT_EQ(Bytes(power.begin(), power.end()), Dump(DeviceKind::Keyboard, MemoryArea::Power));
    // The keyboard takes no recoil data: refused.
    EXPECT_EQ(channel.WriteShootData(Pattern(10, 0)), kResultRefusedFF);
    ASSERT_EQ(channel.EndSession(), kResultSuccess);
    // Counters confirm exactly one begun and one ended session over the whole test, and that light
    // control was taken.
    const auto counters = sim_.Counters(DeviceKind::Keyboard);
    EXPECT_EQ(counters.sessionsBegun, 1);
    EXPECT_EQ(counters.sessionsEnded, 1);
    EXPECT_TRUE(counters.lightControlTaken);
}

TEST_P(DevsimRoutes, MouseKeyMapAndRecoilData) {
    const bool receiver = GetParam() == Route::Receiver;
    ASSERT_TRUE(sim_.Plug(DeviceKind::Mouse, GetParam()));
    DeviceChannel channel(backend_);
    Attach(channel, receiver ? 0x221D : 0x50EF, receiver);
    std::array<std::uint8_t, kDeviceInfoSize> info{};
    ASSERT_EQ(channel.ReadDeviceInfo(info), kResultSuccess);
    // The mouse reports 11 keys, which gives 33 bytes at three per key for the block size and the
    // key maps.
    ASSERT_EQ(info[5], 11);
    ASSERT_TRUE(channel.SetBlockSize(33));
    Bytes identities(33);
    ASSERT_EQ(channel.ReadKeyMap(identities), kResultSuccess);
    const Bytes factory = Dump(DeviceKind::Mouse, MemoryArea::IdentityMap);
    EXPECT_TRUE(std::equal(identities.begin(), identities.end(), factory.begin()));
    const Bytes map = Pattern(33, 2);
    ASSERT_EQ(channel.WriteKeyMap(map, 0), kResultSuccess);
    const Bytes written = Dump(DeviceKind::Mouse, MemoryArea::KeyMap);
    EXPECT_TRUE(std::equal(map.begin(), map.end(), written.begin()));
    const Bytes shoot = Pattern(200, 9);
    ASSERT_EQ(channel.WriteShootData(shoot), kResultSuccess);
    EXPECT_TRUE(
        std::equal(shoot.begin(), shoot.end(), Dump(DeviceKind::Mouse, MemoryArea::Shoot).begin()));
    const Bytes settings = Pattern(71, 1);
    // The mouse's settings go to config offset 128, 71 bytes long.
    ASSERT_EQ(channel.WriteConfigBlock(settings, 128), kResultSuccess);
    Bytes settingsBack(71);
    ASSERT_EQ(channel.ReadConfigBlock(settingsBack, 128), kResultSuccess);
    EXPECT_EQ(settingsBack, settings);
}

TEST_P(DevsimRoutes, RefusalsComeBackAsTheirCodes) {
    const bool receiver = GetParam() == Route::Receiver;
    ASSERT_TRUE(sim_.Plug(DeviceKind::Keyboard, GetParam()));
    DeviceChannel channel(backend_);
    Attach(channel, receiver ? 0x5088 : 0x5055, receiver);
    // The fault fields are positional: a Refuse fault with code 0xFE, two unset options, 0x06,
    // then 2 and 1. The 200-byte config write that follows reports kResultRefusedFE.
    sim_.InjectFault(
        {devsim::FaultKind::Refuse, 0xFE, std::nullopt, std::nullopt, std::uint8_t{0x06}, 2, 1});
    EXPECT_EQ(channel.WriteConfigBlock(Pattern(200, 0), 0), kResultRefusedFE);
    // A fault carrying only its kind and code is enough to refuse the session start with
    // kResultRefusedFF.
    sim_.InjectFault({devsim::FaultKind::Refuse, 0xFF});
    EXPECT_EQ(channel.BeginSession(), kResultRefusedFF);
    // A Short fault makes the next reply too short, which comes back as kResultShortReply. The
    // BeginSession after it succeeds, so none of the injected faults outlasts the calls it hit.
    sim_.InjectFault({devsim::FaultKind::Short});
    Bytes block(20);
    EXPECT_EQ(channel.ReadConfigBlock(block, 0), kResultShortReply);
    EXPECT_EQ(channel.BeginSession(), kResultSuccess);
}

INSTANTIATE_TEST_SUITE_P(Routes, DevsimRoutes, ::testing::Values(Route::Cable, Route::Receiver),
                         [](const auto& info) {
                             return info.param == Route::Cable ? "Cable" : "Receiver";
                         });

TEST_F(DevsimFixture, ReceiverWithTheLinkDown) {
    ASSERT_TRUE(sim_.Plug(DeviceKind::Keyboard, Route::Receiver));
    DeviceChannel channel(backend_);
    Attach(channel, 0x5088, true);
    EXPECT_TRUE(channel.QueryLink());
    // DropLink with true takes the link down while the receiver stays plugged. QueryLink then
    // reports false and BeginSession returns kResultUnreachable. Passing false restores both.
    ASSERT_TRUE(sim_.DropLink(DeviceKind::Keyboard, true));
    EXPECT_FALSE(channel.QueryLink());
    EXPECT_EQ(channel.BeginSession(), kResultUnreachable);
    ASSERT_TRUE(sim_.DropLink(DeviceKind::Keyboard, false));
    EXPECT_TRUE(channel.QueryLink());
    EXPECT_EQ(channel.BeginSession(), kResultSuccess);
}

TEST_F(DevsimFixture, PadAndHeadsetKeepTheNewChannelChunk) {
    ASSERT_TRUE(sim_.Plug(DeviceKind::MousePad, Route::Cable));
    ASSERT_TRUE(sim_.Plug(DeviceKind::Headset, Route::Cable));
    // Both devices are plugged on the cable route at once, and each loop pass builds a fresh
    // channel for one of them.
    for (const auto& [device, product] : {std::pair{DeviceKind::MousePad, std::uint16_t{0x1004}},
                                          std::pair{DeviceKind::Headset, std::uint16_t{0x1630}}}) {
        DeviceChannel channel(backend_);
        // The connection type is left unset, and the channel is still expected to use a chunk size
        // of 24.
        Attach(channel, product, false, /*setType=*/false);
        EXPECT_EQ(channel.chunkSize(), 24);
        const Bytes settings = Pattern(21, 3);
        // Each device stores 21 bytes at config offset 64 and returns them unchanged.
        ASSERT_EQ(channel.WriteConfigBlock(settings, 64), kResultSuccess);
        Bytes back(21);
        ASSERT_EQ(channel.ReadConfigBlock(back, 64), kResultSuccess);
        EXPECT_EQ(back, settings);
        std::array<std::uint8_t, 6> power{};
        ASSERT_EQ(channel.ReadPowerStatus(power, 6, 0), kResultSuccess);
        EXPECT_EQ(Bytes(power.begin(), power.end()), Dump(device, MemoryArea::Power));
    }
}

TEST_F(DevsimFixture, UnplugMidTransferFailsWithinTheTimeout) {
    ASSERT_TRUE(sim_.Plug(DeviceKind::Keyboard, Route::Cable));
    DeviceChannel channel(backend_);
    Attach(channel, 0x5055, false);
    ASSERT_EQ(channel.BeginSession(), kResultSuccess);
    // The device disappears after the session has begun. The 300-byte macro write must then fail
    // with kResultWriteFailed, and the clock check requires that failure in under a second.
    ASSERT_TRUE(sim_.Unplug(DeviceKind::Keyboard, Route::Cable));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(channel.WriteMacroData(Pattern(300, 0)), kResultWriteFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace korvan::devicelink

// korvan-devsim as its own program: the HID layer finds its interfaces like any others.
namespace korvan::devicelink {
namespace {

// Starts a program with its standard output connected to a pipe that the test reads. On
// destruction it sends SIGTERM and reaps the child.
class ChildProcess {
  public:
    ChildProcess(const std::string& program, std::vector<std::string> args) {
        int fds[2];
        // O_CLOEXEC keeps both pipe ends out of the child, except the write end dup2'd onto
        // stdout. If pipe2 fails, pid_ stays -1 and Started() reports false.
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        // From here on, output_ owns the read end.
        output_.Reset(fds[0]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        // The program path itself becomes argv[0].
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        // data() gives mutable pointers into args, which lives until after the spawn. The argument
        // array must end with a null pointer.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number instead of setting errno. On failure, pid_ is reset
        // so the destructor does not signal anything.
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
    }
    ~ChildProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // Waits (with a deadline) until the program's output holds `text`.
    bool WaitForOutput(std::string_view text, std::chrono::milliseconds deadline) {
        // This event is never signalled, so WaitForFd returns only when the pipe is readable or
        // the deadline passes.
        platform::Event never;
        // The deadline is computed once, so all the reads together share a single time limit.
        const auto until = platform::DeadlineAfter(deadline);
        std::string seen;
        char buffer[256];
        while (seen.find(text) == std::string::npos) {
            if (platform::WaitForFd(output_.Get(), POLLIN, never, until) != platform::IoStatus::Ok)
                return false;
            const ssize_t n = ::read(output_.Get(), buffer, sizeof buffer);
            if (n <= 0) return false;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    bool Started() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
    platform::UniqueFd output_;
};

TEST(DevsimProcess, FoundAndDrivenAsASeparateProgram) {
    const std::string program = std::string(KORVAN_BINARY_DIR) + "/bin/korvan-devsim";
    // The test is skipped rather than failed when the simulator program has not been built.
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "no " << program;
    TempFolder folder;
    const auto bridge = folder.Path() / "bridge";
    ChildProcess sim(program, {"serve", "--dir", bridge.string(), "--devices", "keyboard",
                               "--routes", "cable,receiver"});
    ASSERT_TRUE(sim.Started());
    // The backend starts looking at the folder only after the child has printed "serving", within
    // ten seconds.
    ASSERT_TRUE(sim.WaitForOutput("serving", std::chrono::seconds(10)));

    auto backend = std::make_shared<platform::DevsimBridgeBackend>(bridge);
    InterfaceTable table;
    // A sink that accepts every Send and drops every Post, so the capture pass can run with
    // nothing receiving its messages.
    struct : ICaptureSink {
        bool Send(std::uint32_t, std::uintptr_t, std::intptr_t, platform::Event&) override {
            return true;
        }
        void Post(std::uint32_t, std::uintptr_t, std::intptr_t) override {}
    } sink;
    DeviceCapture capture(table, sink, 0xC000, backend);
    ASSERT_TRUE(capture.Pass());
    // A keyboard on both routes is expected to fill slots 0 through 3 of the interface table.
    for (std::size_t slot : {0, 1, 2, 3}) EXPECT_TRUE(table.Slot(slot).present) << slot;

    // Slot 0 is opened through the wired endpoint and slot 2 through the receiver endpoint, each
    // on a fresh channel.
    for (const std::size_t slot : {0, 2}) {
        DeviceChannel channel(backend);
        const bool receiver = slot == 2;
        HidDevice& endpoint = receiver ? channel.receiver() : channel.wired();
        ASSERT_TRUE(endpoint.Open(table.Slot(slot).path, true, true, true, false));
        channel.SetOpen(true);
        channel.SetConnectionType(receiver ? 2 : 1);
        EXPECT_TRUE(channel.QueryLink());
        std::array<std::uint8_t, kDeviceInfoSize> info{};
        ASSERT_EQ(channel.ReadDeviceInfo(info), kResultSuccess);
        EXPECT_EQ(info[5], 104);
    }
}

}  // namespace
}  // namespace korvan::devicelink
