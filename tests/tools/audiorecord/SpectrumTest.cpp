#include "Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace korvan::audiorecord {
namespace {

std::array<float, kBlockSamples> Sine(double bin, double amplitude) {
    std::array<float, kBlockSamples> block{};
    for (std::size_t i = 0; i < kBlockSamples; ++i)
        block[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * bin * i /
                                                           static_cast<double>(kBlockSamples)));
    return block;
}

TEST(SpectrumTest, SilenceGivesAZeroFrame) {
    SpectrumAnalyzer analyzer;
    const std::array<float, kBlockSamples> silence{};
    const SpectrumFrame frame = analyzer.Analyze(silence);
    EXPECT_TRUE(std::all_of(frame.bins.begin(), frame.bins.end(), [](auto b) { return b == 0; }));
    EXPECT_EQ(frame.loudness, 0);
}

TEST(SpectrumTest, ASinePeaksAtItsBinOnTheDecibelScale) {
    SpectrumAnalyzer analyzer;
    struct Case {
        double bin;
        double amplitude;
        std::int32_t expected;  // 50 per dB above -70 dBFS
    };
    for (const Case c : {Case{20, 1.0, 3500}, Case{100, 0.1, 2500}, Case{400, 0.01, 1500}}) {
        const SpectrumFrame frame = analyzer.Analyze(Sine(c.bin, c.amplitude));
        const auto peak = std::max_element(frame.bins.begin(), frame.bins.end());
        EXPECT_EQ(peak - frame.bins.begin(), static_cast<std::ptrdiff_t>(c.bin));
        EXPECT_NEAR(*peak, c.expected, 5) << "bin " << c.bin;
        // The window keeps the tone to its neighbourhood: far bins stay at the floor.
        const auto far = static_cast<std::size_t>(c.bin) > 250 ? 10 : 490;
        EXPECT_EQ(frame.bins[far], 0) << "bin " << c.bin;
        EXPECT_GT(frame.loudness, 0);
    }
}

TEST(SpectrumTest, BlocksAreAssembledFromChunksOfAnySize) {
    BlockAssembler assembler;
    std::vector<float> samples(kBlockSamples * 2 + 100);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i);
    std::vector<float> firsts;
    for (std::size_t at = 0; at < samples.size(); at += 333) {
        const std::size_t n = std::min<std::size_t>(333, samples.size() - at);
        assembler.Add(
            std::span<const float>(samples).subspan(at, n),
            [&](std::span<const float, kBlockSamples> block) { firsts.push_back(block[0]); });
    }
    EXPECT_EQ(firsts, (std::vector<float>{0.0f, static_cast<float>(kBlockSamples)}));
    assembler.Clear();
    int blocks = 0;
    assembler.Add(std::span<const float>(samples).first(kBlockSamples - 1),
                  [&](auto) { ++blocks; });
    EXPECT_EQ(blocks, 0);
}

}  // namespace
}  // namespace korvan::audiorecord
