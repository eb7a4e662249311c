#include "audiolight/BandLevels.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "catalog/DeviceCatalog.h"

namespace korvan::audiolight {
namespace {

using Levels25 = std::array<std::int32_t, kKeyboardBands>;

struct RecordingSink final : ILevelSink {
    std::vector<Levels25> keyboard;
    std::vector<std::vector<std::int32_t>> mouse;
    void KeyboardLevels(std::span<const std::int32_t, kKeyboardBands> levels) override {
        Levels25 copy{};
        std::copy(levels.begin(), levels.end(), copy.begin());
        keyboard.push_back(copy);
    }
    void MouseLevels(std::span<const std::int32_t> levels) override {
        mouse.emplace_back(levels.begin(), levels.end());
    }
};

std::vector<std::uint8_t> Frame(const std::vector<std::int32_t>& bins) {
    std::vector<std::uint8_t> bytes;
    for (const std::int32_t bin : bins) {
        const auto bits = static_cast<std::uint32_t>(bin);
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
    }
    return bytes;
}

std::vector<std::int32_t> Bins(std::int32_t value, std::size_t count = kFrameBins) {
    return std::vector<std::int32_t>(count, value);
}

// The rows of the supported-interface table: 0-3 keyboards, 4-7 mice, then pad and headset.
std::vector<std::uint16_t> TableKinds() {
    std::vector<std::uint16_t> kinds;
    for (const auto& row : catalog::kInterfaceRows)
        kinds.push_back(static_cast<std::uint16_t>(row.kind));
    return kinds;
}

class BandLevelsTest : public ::testing::Test {
  protected:
    void Feed(const std::vector<std::int32_t>& bins) { levels.OnFrame(Frame(bins), kinds, sink); }
    BandLevels levels;
    RecordingSink sink;
    std::vector<std::uint16_t> kinds = TableKinds();
};

TEST_F(BandLevelsTest, FirstSilentFrameLeavesEveryLevelAtZero) {
    Feed(Bins(0));
    for (const auto level : levels.Keyboard()) EXPECT_EQ(level, 0u);
    for (const auto level : levels.Mouse()) EXPECT_EQ(level, 0u);
}

TEST_F(BandLevelsTest, OneFrameFoldsTheChangeOncePerKeyboardAndMouseRow) {
    // A change of 1000 in each bin sums to 4000 per band; four keyboard rows fold it four times:
    // 1000, 1250, 1312, 1328. The mouse rows do the same over their ten bands.
    Feed(Bins(1000));
    for (const auto level : levels.Keyboard()) EXPECT_EQ(level, 1328u);
    for (const auto level : levels.Mouse()) EXPECT_EQ(level, 1328u);
}

TEST_F(BandLevelsTest, IdenticalFramesDivideEachLevelByFourFourTimes) {
    Feed(Bins(1000));
    Feed(Bins(1000));
    // 1328 / 4^4 = 5 (rounded down each time).
    for (const auto level : levels.Keyboard()) EXPECT_EQ(level, 5u);
    Feed(Bins(1000));
    for (const auto level : levels.Keyboard()) EXPECT_EQ(level, 0u);
    // A level below 256 falls to 0 in one identical frame.
    BandLevels fresh;
    RecordingSink quiet;
    fresh.OnFrame(Frame(Bins(60)), kinds, quiet);  // 60 * 4 folded four times: 79
    ASSERT_EQ(fresh.Keyboard()[0], 79u);
    fresh.OnFrame(Frame(Bins(60)), kinds, quiet);
    EXPECT_EQ(fresh.Keyboard()[0], 0u);
}

TEST_F(BandLevelsTest, EveryFifthBinAndTheBinsFrom124OnTakeNoPart) {
    std::vector<std::int32_t> bins(kFrameBins, 0);
    for (std::size_t i = 4; i < kFrameBins; i += 5) bins[i] = 5000;
    for (std::size_t i = 124; i < kFrameBins; ++i) bins[i] = 7000;
    Feed(bins);
    for (const auto level : levels.Keyboard()) EXPECT_EQ(level, 0u);
    for (const auto level : levels.Mouse()) EXPECT_EQ(level, 0u);
    // One bin of a band moves only that band.
    BandLevels single;
    RecordingSink sink2;
    std::vector<std::int32_t> one(kFrameBins, 0);
    one[5 * 7 + 3] = 400;  // band 7
    single.OnFrame(Frame(one), kinds, sink2);
    for (std::size_t b = 0; b < kKeyboardBands; ++b)
        EXPECT_EQ(single.Keyboard()[b], b == 7 ? 132u : 0u) << "band " << b;
}

TEST_F(BandLevelsTest, EveryThirdFrameReachesTheKeyboardWithTheLevelsOfItsFirstUpdate) {
    Feed(Bins(0));
    Feed(Bins(0));
    EXPECT_TRUE(sink.keyboard.empty());
    EXPECT_TRUE(sink.mouse.empty());
    Feed(Bins(1000));  // third frame: handed on right after the first of four updates
    ASSERT_EQ(sink.keyboard.size(), 1u);
    for (const auto level : sink.keyboard[0]) EXPECT_EQ(level, 1000);
    for (const auto level : levels.Keyboard()) EXPECT_EQ(level, 1328u);
    ASSERT_EQ(sink.mouse.size(), 1u);
    EXPECT_EQ(sink.mouse[0].size(), kMouseBands - 1);  // from band 1 on
    for (int frame = 0; frame < 5; ++frame) Feed(Bins(1000));
    EXPECT_EQ(sink.keyboard.size(), 2u);  // frames 3 and 6
    EXPECT_EQ(sink.mouse.size(), 2u);
}

TEST_F(BandLevelsTest, LevelsMoveWithoutAnyDeviceAttachedAndFollowTheRows) {
    // Presence plays no part: only the rows' kinds count. Without rows nothing is folded.
    BandLevels none;
    RecordingSink nobody;
    for (int i = 0; i < 3; ++i) none.OnFrame(Frame(Bins(i * 100)), {}, nobody);
    EXPECT_EQ(none.Keyboard()[0], 0u);
    EXPECT_TRUE(nobody.keyboard.empty());

    struct Case {
        std::vector<std::uint16_t> kinds;
        std::uint32_t keyboard, mouse;
    };
    const std::uint16_t kb = 1, kbRx = 9, ms = 2, msRx = 6, pad = 3;
    const std::vector<Case> cases = {
        {{kb}, 1000, 0},  {{kbRx, pad}, 1000, 0},     {{ms, msRx}, 0, 1250},
        {{pad, 7}, 0, 0}, {{kb, ms, kb}, 1250, 1000},
    };
    for (const Case& c : cases) {
        BandLevels band;
        RecordingSink s;
        band.OnFrame(Frame(Bins(1000)), c.kinds, s);
        EXPECT_EQ(band.Keyboard()[0], c.keyboard);
        EXPECT_EQ(band.Mouse()[0], c.mouse);
    }
}

TEST_F(BandLevelsTest, ShortEmptyAndOversizedFrames) {
    // An empty frame (or one without a whole bin) is ignored: counters do not move.
    levels.OnFrame({}, kinds, sink);
    levels.OnFrame(std::vector<std::uint8_t>{1, 2, 3}, kinds, sink);
    Feed(Bins(0));
    Feed(Bins(0));
    EXPECT_TRUE(sink.keyboard.empty());
    // Missing bins count as 0; bins past 500 are not read.
    Feed(Bins(1000, 2));                    // bins 0 and 1 only
    EXPECT_EQ(levels.Keyboard()[0], 664u);  // 2000 folded four times
    EXPECT_EQ(levels.Keyboard()[1], 0u);
    BandLevels big;
    big.OnFrame(Frame(Bins(1000, 600)), kinds, sink);
    EXPECT_EQ(big.Keyboard()[24], 1328u);
}

TEST_F(BandLevelsTest, ChangesAreTakenBetweenSignedBinsAndSumUnsigned) {
    // A recorder may send negative bins: the change is the distance between them.
    Feed(Bins(-1000));
    for (const auto level : levels.Keyboard()) EXPECT_EQ(level, 1328u);
    // Extreme bins wrap as the 32-bit unsigned sum does, without undefined behaviour.
    BandLevels extreme;
    extreme.OnFrame(Frame(Bins(std::numeric_limits<std::int32_t>::min())), kinds, sink);
    extreme.OnFrame(Frame(Bins(std::numeric_limits<std::int32_t>::max())), kinds, sink);
    SUCCEED();
}

}  // namespace
}  // namespace korvan::audiolight
