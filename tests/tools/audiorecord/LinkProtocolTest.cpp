// The application's link and the recorder, each with its own idea of the protocol, talking over
// a private bus folder: the recorder here is the program's own code, fed samples directly.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "AudioTestSupport.h"
#include "Recorder.h"
#include "Wire.h"
#include "audiolight/AudioCaptureLink.h"

namespace korvan::audiorecord {
namespace {

using namespace std::chrono_literals;
using audiolight::test::FakeProcess;
using audiolight::test::FakeTargets;
using audiolight::test::PumpUntil;
using audiolight::test::TempDir;

std::vector<float> Tone(std::size_t samples, double frequency) {
    std::vector<float> out(samples);
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * i / 48000.0));
    return out;
}

template <typename Done>
bool WaitFor(platform::Event& changed, Done done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        changed.Wait(50ms);
    }
    return true;
}

class LinkProtocolTest : public ::testing::Test {
  protected:
    LinkProtocolTest() {
        endpoint = platform::BusEndpoint::Open(
            bus.Path(), std::string(kEndpointName),
            [this](platform::BusMessage message) { recorder.OnMessage(message); });
        auto process = std::make_unique<FakeProcess>();
        process->running = true;
        audiolight::AudioLinkConfig config;
        config.busFolder = bus.Path();
        config.channel = std::make_unique<audiolight::BusRecorderChannel>(bus.Path());
        config.process = std::move(process);
        config.userStyleFile = user.Path() / "AudioFile.json";
        config.defaultStyleFile =
            std::filesystem::path(KORVAN_SOURCE_DIR) / "data" / "DefaultData" / "AudioFile.json";
        config.timing = {std::chrono::hours(1), 0ms};
        link = std::make_unique<audiolight::AudioCaptureLink>(loop, targets, std::move(config));
    }
    ~LinkProtocolTest() override {
        link.reset();
        endpoint.reset();
    }

    TempDir bus;
    TempDir user;
    skin::VirtualMessageLoop loop;
    FakeTargets targets;
    Recorder recorder{bus.Path()};
    std::unique_ptr<platform::BusEndpoint> endpoint;
    std::unique_ptr<audiolight::AudioCaptureLink> link;
};

TEST_F(LinkProtocolTest, StartSequenceFramesDemandAndStopSequence) {
    ASSERT_TRUE(endpoint);
    targets.audioMode = true;
    link->Start();
    loop.AdvanceBy(100ms);
    ASSERT_TRUE(WaitFor(recorder.Changed(), [&] { return recorder.WantsCapture(); }));

    // Frames reach the keyboard: levels every third frame, and the style colour (style 0 is red)
    // as bright as the tone is loud.
    // Fed at a pace the link keeps up with: a link that falls behind misses frames.
    const auto tone = Tone(kBlockSamples * 6, 1000);
    for (std::size_t block = 0; block < 6; ++block) {
        recorder.OnSamples(
            std::span<const float>(tone).subspan(block * kBlockSamples, kBlockSamples));
        ASSERT_TRUE(PumpUntil(loop, [&] { return targets.keyboard.spectrum.size() == block + 1; }));
    }
    EXPECT_EQ(targets.keyboard.levels.size(), 2u);
    EXPECT_EQ(recorder.FramesSent(), 6u);
    const auto& levels = targets.keyboard.levels.front();
    // 1 kHz lies in bin 21, band 4 (bins 20-23).
    EXPECT_GT(levels[4], 0);
    EXPECT_EQ(levels[20], 0);
    const auto& colour = targets.keyboard.spectrum.front();
    EXPECT_GT(colour[0], 100);
    EXPECT_EQ(colour[2], 0);

    // No device in an audio mode any more: the recorder stops capturing and sends nothing.
    targets.audioMode = false;
    loop.AdvanceBy(1000ms);
    ASSERT_TRUE(WaitFor(recorder.Changed(), [&] { return !recorder.WantsCapture(); }));
    recorder.OnSamples(Tone(kBlockSamples * 3, 1000));
    EXPECT_EQ(recorder.FramesSent(), 6u);

    link->Stop();
    ASSERT_TRUE(WaitFor(recorder.Changed(), [&] { return recorder.QuitRequested(); }));
}

TEST(RecorderTest, ALinkThatStoppedListeningIsLetGoAndCaptureStops) {
    TempDir bus;
    Recorder recorder(bus.Path());
    const auto command = [&](std::uint64_t c, std::string payload = {}) {
        recorder.OnMessage({std::string(kCommandName), c, 1, {payload.begin(), payload.end()}});
    };
    command(0, "nobody listens here");
    command(3);
    command(1);
    ASSERT_TRUE(recorder.WantsCapture());
    recorder.OnSamples(Tone(kBlockSamples, 500));
    EXPECT_FALSE(recorder.WantsCapture());
    EXPECT_EQ(recorder.FramesSent(), 0u);
    // A link whose process has ended is let go even while nothing is captured.
    command(0, "link");
    command(1);
    ASSERT_TRUE(recorder.WantsCapture());
    EXPECT_TRUE(recorder.CheckLink());
    recorder.OnMessage({std::string(kCommandName), 0, 0x7ffffff0, {'l', 'i', 'n', 'k'}});
    EXPECT_FALSE(recorder.CheckLink());
    EXPECT_FALSE(recorder.WantsCapture());
    // Messages of other names are not commands.
    recorder.OnMessage({"KORVAN K7", 1, 0, {}});
    EXPECT_FALSE(recorder.WantsCapture());
}

}  // namespace
}  // namespace korvan::audiorecord
