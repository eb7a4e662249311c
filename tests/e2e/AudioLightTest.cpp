// Sound played on the machine lights the keyboard: a pulsed tone into a private sound server's
// default output reaches the capture program the real program starts, and the keyboard's
// streamed frames light with it and go dark in silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include "PrivateSoundServer.h"
#include "ProgramProcess.h"
#include "devices/keyboard/KeyboardConfigBlock.h"
#include "devsim/Simulator.h"

namespace korvan::e2e {
namespace {

using namespace std::chrono_literals;
using devsim::DeviceKind;
using devsim::MemoryArea;
using devsim::Route;

const std::filesystem::path kProgram = std::filesystem::path(KORVAN_BINARY_DIR) / "bin/korvan-k7";
constexpr auto kDeadline = 20s;
constexpr int kStreamedAudioMode = 29;

// Waits (real time) until `done` holds or the deadline passes.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds deadline = kDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        ::poll(nullptr, 0, 20);
    }
    return done();
}

class AudioLightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!sound.Running()) GTEST_SKIP() << "no private sound server: " << sound.Failure();
        home.Set("PULSE_SERVER", sound.Address());
        const std::filesystem::path bridge = home.Root() / "run" / "devsim";
        std::string error;
        ASSERT_TRUE(sim.Start({bridge, 1ms, false}, &error)) << error;
        home.Set("KORVAN_DEVSIM", "1");
        home.Set("KORVAN_DEVSIM_DIR", bridge.string());
        ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, Route::Cable));
    }
    void TearDown() override { sim.Stop(); }

    // A first start writes the keyboard's profiles; the selected mode becomes the streamed
    // audio mode in every one of them and in the keyboard's active settings block. The audio
    // background goes black, so that silence is dark.
    void PutKeyboardInAudioMode() {
        {
            ProgramProcess program(kProgram, home);
            ASSERT_TRUE(program.WaitForLine("devices: keyboard shown", kDeadline));
            program.Signal(SIGTERM);
            ASSERT_EQ(program.WaitForExit(kDeadline), 0);
        }
        const std::regex selected(R"("SelectItem"\s*:\s*\d+)");
        const std::regex background(R"(("BkColor[RGB]")\s*:\s*\d+)");
        int profiles = 0;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(home.Root() / "data")) {
            if (entry.path().extension() != ".Json") continue;
            std::stringstream text;
            text << std::ifstream(entry.path()).rdbuf();
            if (!std::regex_search(text.str(), selected)) continue;
            const std::string audioMode = std::regex_replace(
                text.str(), selected, "\"SelectItem\" : " + std::to_string(kStreamedAudioMode));
            std::ofstream(entry.path()) << std::regex_replace(audioMode, background, "$1 : 0");
            ++profiles;
        }
        ASSERT_GT(profiles, 0) << "no keyboard profile written";
        const auto config = sim.DumpMemory(DeviceKind::Keyboard, MemoryArea::Config);
        ASSERT_TRUE(config && !config->empty());
        const std::uint8_t streamed = devices::keyboard::kStreamedModeByte;
        ASSERT_TRUE(
            sim.PokeMemory(DeviceKind::Keyboard, MemoryArea::Config,
                           (*config)[0] * std::size_t{devices::keyboard::kConfigSlotStride} + 1,
                           std::span(&streamed, 1)));
    }

    bool LastFrameLit() const {
        const auto frame = sim.DumpMemory(DeviceKind::Keyboard, MemoryArea::LightFrame);
        return frame && std::any_of(frame->begin(), frame->end(), [](auto b) { return b != 0; });
    }
    int FramesStreamed() const { return sim.Counters(DeviceKind::Keyboard).lightFrames; }

    test::PrivateSoundServer sound{{}};
    TestHome home;
    devsim::Simulator sim;
};

TEST_F(AudioLightTest, ATonePlayedLightsTheKeyboardAndSilenceDarkensIt) {
    PutKeyboardInAudioMode();
    if (HasFatalFailure()) return;
    const int framesBefore = FramesStreamed();
    ProgramProcess program(kProgram, home);
    ASSERT_TRUE(program.WaitForLine("devices: keyboard shown", kDeadline));
    // Silence first: the frames stream and stay dark.
    ASSERT_TRUE(WaitUntil([&] { return FramesStreamed() >= framesBefore + 10; }))
        << "no frames streamed";
    EXPECT_FALSE(LastFrameLit());

    // The band levels follow changes between spectrum frames, so the tone goes on and off.
    auto tone = std::async(std::launch::async, [&] { return sound.PlayTone(1000, 6, 0.15); });
    EXPECT_TRUE(WaitUntil([&] { return LastFrameLit(); })) << "the tone lit no frame";
    ASSERT_TRUE(tone.get());
    EXPECT_TRUE(WaitUntil([&] { return !LastFrameLit(); })) << "the frames stayed lit in silence";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(kDeadline), 0);
}

}  // namespace
}  // namespace korvan::e2e
