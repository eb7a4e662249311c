// Per-frame costs of the audio path: the capture program's spectrum of one 1024-sample block,
// and the application's band levels from one frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Spectrum.h"
#include "audiolight/BandLevels.h"
#include "catalog/DeviceCatalog.h"

namespace {

using namespace korvan;

void BM_SpectrumOfOneBlock(benchmark::State& state) {
    audiorecord::SpectrumAnalyzer analyzer;
    std::array<float, audiorecord::kBlockSamples> block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * i / 48000.0) +
                                      0.1 * std::sin(2 * std::numbers::pi * 3000 * i / 48000.0));
    for (auto _ : state) benchmark::DoNotOptimize(analyzer.Analyze(block));
}
BENCHMARK(BM_SpectrumOfOneBlock);

struct NullSink final : audiolight::ILevelSink {
    void KeyboardLevels(std::span<const std::int32_t, audiolight::kKeyboardBands>) override {}
    void MouseLevels(std::span<const std::int32_t>) override {}
};

void BM_BandLevelsOfOneFrame(benchmark::State& state) {
    std::vector<std::uint16_t> kinds;
    for (const auto& row : catalog::kInterfaceRows)
        kinds.push_back(static_cast<std::uint16_t>(row.kind));
    std::vector<std::uint8_t> a(2000), b(2000);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::uint8_t>(i * 7);
        b[i] = static_cast<std::uint8_t>(i * 13);
    }
    audiolight::BandLevels levels;
    NullSink sink;
    bool flip = false;
    for (auto _ : state) {
        levels.OnFrame(flip ? a : b, kinds, sink);
        flip = !flip;
    }
}
BENCHMARK(BM_BandLevelsOfOneFrame);

}  // namespace

BENCHMARK_MAIN();
