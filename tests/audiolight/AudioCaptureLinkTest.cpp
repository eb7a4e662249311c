#include "audiolight/AudioCaptureLink.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "TestFiles.h"
#include "platform/DebugLog.h"
#include "skin/MessageLoop.h"

namespace korvan::audiolight {
namespace {

using namespace std::chrono_literals;
using test::FakeChannel;
using test::FakeProcess;
using test::FakeTargets;
using test::TempDir;

std::vector<std::uint8_t> Ints(const std::vector<std::int32_t>& values) {
    std::vector<std::uint8_t> bytes;
    for (const std::int32_t v : values)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b)));
    return bytes;
}

platform::BusMessage CopyData(CopyDataKind kind, std::vector<std::uint8_t> bytes) {
    return {std::string(kCopyDataMessage), static_cast<std::uint64_t>(kind), 1, std::move(bytes)};
}

class AudioCaptureLinkTest : public ::testing::Test {
  protected:
    AudioCaptureLinkTest() {
        AudioLinkConfig config;
        config.busFolder = bus.Path();
        auto channelOwned = std::make_unique<FakeChannel>();
        auto processOwned = std::make_unique<FakeProcess>();
        channel = channelOwned.get();
        process = processOwned.get();
        config.channel = std::move(channelOwned);
        config.process = std::move(processOwned);
        config.userStyleFile = user.Path() / "AudioFile.json";
        config.defaultStyleFile =
            std::filesystem::path(KORVAN_SOURCE_DIR) / "data" / "DefaultData" / "AudioFile.json";
        config.timing = timing;
        link = std::make_unique<AudioCaptureLink>(loop, targets, std::move(config));
    }
    ~AudioCaptureLinkTest() override { link.reset(); }

    TempDir bus;
    TempDir user;
    skin::VirtualMessageLoop loop;
    FakeTargets targets;
    FakeChannel* channel = nullptr;
    FakeProcess* process = nullptr;
    // The watch stays out of the way unless a test asks for it.
    WatchTiming timing{std::chrono::hours(1), 0ms};
    std::unique_ptr<AudioCaptureLink> link;
};

TEST_F(AudioCaptureLinkTest, StartLaunchesThenAttachesAfter100MsAndStopEndsTheRecorder) {
    ASSERT_TRUE(link->Start());
    EXPECT_EQ(process->launches, 1);
    // The style colour of the start-up is dropped: the recorder is not known yet.
    EXPECT_TRUE(channel->sent.empty());
    loop.AdvanceBy(99ms);
    EXPECT_TRUE(channel->sent.empty());
    loop.AdvanceBy(1ms);
    // No device shows an audio mode: attached and armed, but not sending.
    EXPECT_EQ(channel->Commands(), (std::vector<std::uint64_t>{0, 3, 110}));
    const auto& attach = channel->sent[0];
    EXPECT_EQ(std::string(attach.data.begin(), attach.data.end()), kLinkEndpoint);
    EXPECT_EQ(channel->sent[2].data.size(), kStyleColourBytes);
    channel->sent.clear();
    link->Stop();
    EXPECT_EQ(channel->Commands(), (std::vector<std::uint64_t>{2, 4, 5}));
}

TEST_F(AudioCaptureLinkTest, CaptureFollowsTheDevicesAudioModesOncePerSecond) {
    targets.audioMode = true;
    process->running = true;
    link->Start();
    EXPECT_EQ(process->launches, 0);  // one already runs
    loop.AdvanceBy(100ms);
    // The style colour goes before capture is asked for.
    EXPECT_EQ(channel->Commands(), (std::vector<std::uint64_t>{0, 3, 110, 1}));
    channel->sent.clear();
    loop.AdvanceBy(1000ms);
    EXPECT_TRUE(channel->sent.empty());  // unchanged: nothing to say
    targets.audioMode = false;
    loop.AdvanceBy(1000ms);
    EXPECT_EQ(channel->Commands(), (std::vector<std::uint64_t>{2}));
    targets.audioMode = true;
    loop.AdvanceBy(1000ms);
    EXPECT_EQ(channel->Commands(), (std::vector<std::uint64_t>{2, 1}));
}

TEST_F(AudioCaptureLinkTest, ARecorderThatCannotBeFoundOrStartedReceivesNothing) {
    platform::ScopedDebugCapture debug;
    process->launchWorks = false;
    channel->found = false;
    EXPECT_FALSE(link->Start());
    EXPECT_TRUE(debug.Contains("Record open failed!"));
    EXPECT_TRUE(link->RecorderCannotStart());
    loop.AdvanceBy(100ms);
    link->OnColourSlider(RecorderCommand::Red, 5);
    EXPECT_TRUE(link->ApplyStyles(storage::AudioStyles{}));  // saved all the same
    link->Stop();
    EXPECT_TRUE(channel->sent.empty());
    EXPECT_FALSE(link->Link().RecorderKnown());
}

TEST_F(AudioCaptureLinkTest, ARecorderThatComesUpLateIsAttachedAtTheNextLook) {
    channel->found = false;
    link->Start();
    loop.AdvanceBy(100ms);
    EXPECT_TRUE(channel->sent.empty());
    channel->found = true;
    loop.AdvanceBy(1000ms);
    EXPECT_EQ(channel->Commands(), (std::vector<std::uint64_t>{0, 3, 110}));
    EXPECT_TRUE(link->Link().RecorderKnown());
}

TEST_F(AudioCaptureLinkTest, ColourSlidersAndStylesReachAKnownRecorder) {
    link->Start();
    loop.AdvanceBy(100ms);
    channel->sent.clear();
    link->OnColourSlider(RecorderCommand::Green, 7);
    ASSERT_EQ(channel->Commands(), (std::vector<std::uint64_t>{7}));
    EXPECT_EQ(channel->sent[0].lParam, 7);
    storage::AudioStyles styles;
    styles.current = 1;
    styles.levels = {0, 0, 0, 3, 0, 8, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(link->ApplyStyles(styles));
    ASSERT_EQ(channel->Commands(), (std::vector<std::uint64_t>{7, 110}));
    EXPECT_EQ(channel->sent[1].data, [] {
        auto bytes = Ints({3, 1, 8});  // green 0 goes out as 1
        bytes.resize(kStyleColourBytes, 0);
        return bytes;
    }());
    // Saved: a new link reads the edited styles.
    EXPECT_EQ(storage::ReadAudioStyles(user.Path() / "AudioFile.json", {}), styles);
    // A recorder that went away is forgotten until the next start sequence finds it.
    channel->accepting = false;
    link->OnColourSlider(RecorderCommand::Blue, 1);
    EXPECT_FALSE(link->Link().RecorderKnown());
}

TEST_F(AudioCaptureLinkTest, FramesBecomeKeyboardLevelsAndColoursReachTheKeyboard) {
    link->Start();
    for (int frame = 0; frame < 3; ++frame)
        link->OnRecorderData(
            CopyData(CopyDataKind::Spectrum, Ints(std::vector<std::int32_t>(500, 1000 * frame))));
    ASSERT_EQ(targets.keyboard.levels.size(), 1u);
    EXPECT_EQ(targets.keyboard.levels[0].size(), kKeyboardBands);
    EXPECT_EQ(targets.keyboard.lastCount, 500);
    ASSERT_EQ(targets.mouse.levels.size(), 1u);
    EXPECT_EQ(targets.mouse.levels[0].size(), kMouseBands - 1);

    link->OnRecorderData(CopyData(CopyDataKind::Colour, Ints({10, 20, 30})));
    ASSERT_EQ(targets.keyboard.spectrum.size(), 1u);
    EXPECT_EQ(targets.keyboard.spectrum[0], (std::vector<std::int32_t>{10, 20, 30, 0, 0, 0}));
    EXPECT_EQ(targets.keyboard.lastCount, 6);
    link->OnRecorderData(CopyData(CopyDataKind::Colour, Ints({1, 2, 3, 4, 5, 6, 7, 8})));
    EXPECT_EQ(targets.keyboard.spectrum[1], (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    // Empty data, other kinds and other messages are ignored.
    link->OnRecorderData(CopyData(CopyDataKind::Colour, {}));
    link->OnRecorderData(CopyData(CopyDataKind::StyleColour, Ints({1, 2, 3})));
    link->OnRecorderData({"other", 2, 0, Ints({1, 2, 3})});
    EXPECT_EQ(targets.keyboard.spectrum.size(), 2u);

    // Without a keyboard the levels still move; nothing is handed on.
    targets.keyboardAttached = false;
    for (int frame = 0; frame < 3; ++frame)
        link->OnRecorderData(CopyData(CopyDataKind::Spectrum, Ints({frame * 50})));
    EXPECT_EQ(targets.keyboard.levels.size(), 1u);
    EXPECT_EQ(link->Levels().Keyboard()[1], 0u);
}

TEST_F(AudioCaptureLinkTest, DataArriveOverTheBusOnTheUiThread) {
    link->Start();
    ASSERT_TRUE(platform::SendBusMessage(bus.Path(), std::string(kLinkEndpoint),
                                         CopyData(CopyDataKind::Colour, Ints({9, 8, 7}))));
    ASSERT_TRUE(test::PumpUntil(loop, [&] { return !targets.keyboard.spectrum.empty(); }));
    EXPECT_EQ(targets.keyboard.spectrum[0][0], 9);
    link->Stop();
    EXPECT_FALSE(platform::SendBusMessage(bus.Path(), std::string(kLinkEndpoint),
                                          CopyData(CopyDataKind::Colour, Ints({1}))));
}

TEST(RecorderWatchTest, ARecorderThatDiedIsStartedAgainAndAttached) {
    platform::ScopedDebugCapture debug;
    FakeProcess process;
    process.running = true;
    platform::Event restarted(platform::ResetMode::Manual);
    RecorderWatch watch(process, [&] { restarted.Set(); }, {2ms, 2ms});
    watch.Start();
    process.running = false;  // the recorder dies
    ASSERT_TRUE(process.launched.Wait(10s));
    ASSERT_TRUE(restarted.Wait(10s));
    watch.Stop();
    EXPECT_FALSE(watch.Running());
    EXPECT_TRUE(debug.Contains("AudioDaemonThreadPrc stop"));
}

// The watch looks every millisecond of real time; the pauses between starts go by the loop's
// virtual clock.
class RecorderBackoffTest : public ::testing::Test {
  protected:
    // Waits until the watch has made a whole look at the clock as it is now.
    bool Looked() {
        const int from = process.looks;
        return korvan::test::Eventually([&] { return process.looks >= from + 2; });
    }
    bool Launched(int count) {
        return korvan::test::Eventually([&] { return process.launches == count; });
    }

    platform::ScopedDebugCapture debug;
    skin::VirtualMessageLoop loop;
    FakeProcess process;
    std::atomic<int> restarts{0};
    RecorderWatch watch{process, [this] { ++restarts; }, WatchTiming{1ms, 0ms},
                        [this] { return std::chrono::milliseconds(loop.Now()); }};
};

TEST_F(RecorderBackoffTest, ARecorderThatCannotStartIsStartedLessAndLessOftenAndSaidOnce) {
    // The recorder is started but never runs: it ends at once (its lock or endpoint refused).
    watch.Start();
    ASSERT_TRUE(Launched(1));
    for (const auto pause : {2s, 4s, 8s, 16s, 32s, 60s, 60s}) {
        SCOPED_TRACE(pause.count());
        const int before = process.launches;
        loop.AdvanceBy(pause - 1ms);
        ASSERT_TRUE(Looked());
        EXPECT_EQ(process.launches, before);
        EXPECT_TRUE(watch.CannotStart());
        loop.AdvanceBy(1ms);
        ASSERT_TRUE(Launched(before + 1));
    }
    EXPECT_EQ(debug.Count("the capture program cannot start"), 1u);
    EXPECT_EQ(debug.Count("recorder not running; starting it"), 1u);

    // It comes up: the count starts again, and a recorder that dies later is started at once.
    process.running = true;
    ASSERT_TRUE(Looked());
    EXPECT_FALSE(watch.CannotStart());
    EXPECT_TRUE(debug.Contains("audiolight: the capture program runs again"));
    const int before = process.launches;
    process.running = false;
    ASSERT_TRUE(Launched(before + 1));
    watch.Stop();
}

TEST_F(RecorderBackoffTest, AProgramThatCannotBeLaunchedIsBackedOffToo) {
    process.launchWorks = false;
    EXPECT_FALSE(watch.Launch());  // the main window's first start
    EXPECT_TRUE(watch.CannotStart());
    watch.Start();
    loop.AdvanceBy(1999ms);
    ASSERT_TRUE(Looked());
    EXPECT_EQ(process.launches, 1);
    loop.AdvanceBy(1ms);
    ASSERT_TRUE(Launched(2));
    loop.AdvanceBy(3999ms);
    ASSERT_TRUE(Looked());
    EXPECT_EQ(process.launches, 2);
    watch.Stop();
    EXPECT_EQ(restarts, 0);  // never attached
    EXPECT_EQ(debug.Count("the capture program cannot start"), 1u);
}

TEST_F(AudioCaptureLinkTest, TheWatchsRestartRunsTheStartSequenceOnTheUiThread) {
    // Stand-alone link whose watch looks every few milliseconds.
    link.reset();
    AudioLinkConfig config;
    config.busFolder = bus.Path();
    auto channelOwned = std::make_unique<FakeChannel>();
    auto processOwned = std::make_unique<FakeProcess>();
    FakeChannel& fastChannel = *channelOwned;
    FakeProcess& fastProcess = *processOwned;
    fastProcess.running = true;
    config.channel = std::move(channelOwned);
    config.process = std::move(processOwned);
    config.userStyleFile = user.Path() / "AudioFile.json";
    config.timing = {2ms, 2ms};
    AudioCaptureLink fast(loop, targets, std::move(config));
    fast.Start();
    fastProcess.running = false;
    ASSERT_TRUE(fastProcess.launched.Wait(10s));
    ASSERT_TRUE(test::PumpUntil(loop, [&] { return !fastChannel.sent.empty(); }));
    EXPECT_EQ(fastChannel.Commands()[0], 0u);
    fast.Stop();
}

}  // namespace
}  // namespace korvan::audiolight
