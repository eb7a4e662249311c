// Cost of the headset's audio operations on the UI thread, through the loaded library against a
// private PulseAudio: a microphone level (a server round trip), one equaliser band (an atomic
// state file write) and a preset choice (the switch and ten bands).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "PrivateSoundServer.h"
#include "devices/headset/AudioChipLibrary.h"
#include "devices/headset/HeadsetAudio.h"

namespace {

using korvan::test::PrivateSoundServer;
using namespace korvan::devices;

struct Session {
    PrivateSoundServer server{{.headsetIds = true}};
    std::unique_ptr<HeadsetAudio> audio;
    Session() {
        ::setenv("XDG_CONFIG_HOME", (server.Folder() / "config").c_str(), 1);
        auto loaded = AudioChipLibrary::Load(AudioChipLibraryPath(KORVAN_DATA_DIR));
        audio = std::make_unique<HeadsetAudio>(std::move(loaded.library));
        audio->Start();
    }
};

bool Ready(benchmark::State& state, const Session& session) {
    if (session.server.Failure().empty() && session.audio->Ready()) return true;
    state.SkipWithError("no private sound server or headset");
    return false;
}

void BM_MicrophoneLevel(benchmark::State& state) {
    Session session;
    if (!Ready(state, session)) return;
    int level = 0;
    for (auto _ : state) {
        level = (level + 1) % 101;
        benchmark::DoNotOptimize(session.audio->Write(L"VolumeScalarControl", level / 100.0));
    }
}
BENCHMARK(BM_MicrophoneLevel)->Unit(benchmark::kMicrosecond);

void BM_EqualiserBand(benchmark::State& state) {
    Session session;
    if (!Ready(state, session)) return;
    int value = 0;
    for (auto _ : state) {
        value = (value + 1) % 13;
        benchmark::DoNotOptimize(session.audio->Write(L"EQ_Slider4", value));
    }
}
BENCHMARK(BM_EqualiserBand)->Unit(benchmark::kMicrosecond);

void BM_PresetChoice(benchmark::State& state) {
    static const wchar_t* const kBands[] = {
        L"EQ_Slider1", L"EQ_Slider2", L"EQ_Slider3", L"EQ_Slider4", L"EQ_Slider5",
        L"EQ_Slider6", L"EQ_Slider7", L"EQ_Slider8", L"EQ_Slider9", L"EQ_Slider10"};
    Session session;
    if (!Ready(state, session)) return;
    int value = 0;
    for (auto _ : state) {
        value = (value + 1) % 13;
        session.audio->Write(L"Enable_EQ_GFX", 1);
        for (const wchar_t* band : kBands) session.audio->Write(band, value);
    }
}
BENCHMARK(BM_PresetChoice)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
