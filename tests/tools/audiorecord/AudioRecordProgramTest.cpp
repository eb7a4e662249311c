// The capture program itself against a private sound server: a tone played into the default
// output shows in the spectrum frames it sends, silence gives zero frames, the commands start
// and stop the capture, and only one runs per user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "PrivateSoundServer.h"
#include "ProgramProcess.h"
#include "audiolight/RecorderLink.h"
#include "platform/ipc/MessageBus.h"

namespace korvan::audiorecord {
namespace {

using namespace std::chrono_literals;

std::filesystem::path Program() {
    return std::filesystem::path(KORVAN_BINARY_DIR) / "bin" / "korvan-audiorecord";
}

// Collects what the program sends to the link's endpoint.
class FramePeer {
  public:
    explicit FramePeer(const std::filesystem::path& folder) {
        endpoint_ = platform::BusEndpoint::Open(
            folder, std::string(audiolight::kLinkEndpoint), [this](platform::BusMessage message) {
                if (message.name != audiolight::kCopyDataMessage || message.wParam != 1) return;
                std::vector<std::int32_t> bins(message.data.size() / 4);
                std::memcpy(bins.data(), message.data.data(), bins.size() * 4);
                std::lock_guard lock(mutex_);
                frames_.push_back(std::move(bins));
            });
    }
    bool Open() const { return endpoint_ != nullptr; }
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return frames_.size();
    }
    // Waits (real time) until a frame after the first `from` satisfies `test`.
    template <typename Test>
    bool WaitForFrame(std::size_t from, Test test, std::chrono::milliseconds deadline = 10s) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard lock(mutex_);
                for (std::size_t i = from; i < frames_.size(); ++i)
                    if (test(frames_[i])) return true;
            }
            ::poll(nullptr, 0, 20);
        }
        return false;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::vector<std::int32_t>> frames_;
    std::unique_ptr<platform::BusEndpoint> endpoint_;
};

std::int32_t Peak(const std::vector<std::int32_t>& bins) {
    return bins.empty() ? 0 : *std::max_element(bins.begin(), bins.end());
}

class AudioRecordProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<korvan::test::PrivateSoundServer>(
            korvan::test::PrivateSoundServer::Options{.sinkChannels = 1});
        if (!server_->Running()) GTEST_SKIP() << "no private sound server: " << server_->Failure();
        home.Set("PULSE_SERVER", server_->Address());
    }
    std::filesystem::path BusFolder() const { return home.Root() / "run" / "korvan-k7"; }

    e2e::TestHome home;
    std::unique_ptr<korvan::test::PrivateSoundServer> server_;
};

TEST_F(AudioRecordProgramTest, ToneMakesSpectrumFramesAndSilenceZeroFrames) {
    e2e::ProgramProcess recorder(Program(), home);
    ASSERT_TRUE(recorder.WaitForLine("audiorecord: ready", 10s));
    FramePeer peer(BusFolder());
    ASSERT_TRUE(peer.Open());
    audiolight::BusRecorderChannel channel(BusFolder());
    audiolight::RecorderLink link(channel, std::string(audiolight::kLinkEndpoint), ::getpid());

    // Attached and armed but not sending: no capture, no frames.
    link.StartSequence(false);
    ASSERT_TRUE(link.RecorderKnown());
    ASSERT_TRUE(recorder.WaitForLine("audiorecord: command 3 (0)", 10s));
    EXPECT_FALSE(recorder.Saw("audiorecord: capture on"));

    link.SetCaptureWanted(true);
    ASSERT_TRUE(recorder.WaitForLine("audiorecord: capture on", 10s));
    // The null sink's monitor delivers silence: zero frames of 500 bins.
    ASSERT_TRUE(peer.WaitForFrame(0, [](const auto& f) { return f.size() == 500 && Peak(f) == 0; }))
        << "no silent frame";

    const std::size_t beforeTone = peer.Count();
    std::thread player([&] { EXPECT_TRUE(server_->PlayTone(1000, 1.5)); });
    // 1 kHz at 48 kHz in 1024-sample blocks lies in bin 21; amplitude 0.5 is -6 dBFS.
    const bool toneSeen = peer.WaitForFrame(beforeTone, [](const auto& f) {
        return f.size() == 500 && std::max_element(f.begin(), f.end()) - f.begin() == 21 &&
               Peak(f) > 3000;
    });
    player.join();
    EXPECT_TRUE(toneSeen) << "no frame with the tone";
    const std::size_t afterTone = peer.Count();
    EXPECT_TRUE(peer.WaitForFrame(afterTone, [](const auto& f) { return Peak(f) == 0; }))
        << "no silent frame after the tone";

    // Command 2 stops the capture itself; the stop sequence ends the program.
    link.SetCaptureWanted(false);
    EXPECT_TRUE(recorder.WaitForLine("audiorecord: capture off", 10s));
    link.StopSequence();
    EXPECT_EQ(recorder.WaitForExit(10s), 0);
}

TEST_F(AudioRecordProgramTest, OnlyOneRunsPerUser) {
    e2e::ProgramProcess first(Program(), home);
    ASSERT_TRUE(first.WaitForLine("audiorecord: ready", 10s));
    e2e::ProgramProcess second(Program(), home);
    EXPECT_EQ(second.WaitForExit(10s), 0);
    EXPECT_TRUE(second.Saw("audiorecord: already running"));
    first.Signal(SIGTERM);
    EXPECT_EQ(first.WaitForExit(10s), 0);
}

TEST_F(AudioRecordProgramTest, EndsByItselfWhenNoApplicationAttaches) {
    // The application that started it ended before it could attach.
    e2e::ProgramProcess recorder(Program(), home);
    ASSERT_TRUE(recorder.WaitForLine("audiorecord: ready", 10s));
    EXPECT_EQ(recorder.WaitForExit(15s), 0);
    EXPECT_TRUE(recorder.Saw("audiorecord: no application; ending"));
}

}  // namespace
}  // namespace korvan::audiorecord
