#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

#include "TestSources.h"
#include "devices/effects/KeyboardEffectEngine.h"
#include "devices/effects/KeyboardTables.h"
#include "devices/effects/Tables.h"

namespace korvan::devices::effects {
namespace {

using testing::MakeLight;
using testing::ScriptedRandom;

class KeyboardAudio : public ::testing::Test {
  protected:
    void Start(int style, bool wheelColours = false) {
        light = MakeLight(29, 4, 4, 1);
        audio = {static_cast<std::uint8_t>(style),        1, 2, 3, 200, 100, 50,
                 static_cast<std::uint8_t>(wheelColours), 0};
        engine.ResetEffects();
        engine.PrepareEffect(light);
    }
    void Frame(const AudioLevels& levels) {
        engine.ReceiveAudioLevels(levels, light, audio, beat);
        engine.RunFrame(light, audio);
    }
    LedColour Led(int key) const { return engine.LedColours()[static_cast<std::size_t>(key)]; }
    static AudioLevels All(std::int32_t level) {
        AudioLevels levels;
        levels.fill(level);
        return levels;
    }
    static constexpr LedColour kBackground{1, 2, 3, 255};

    ManualTickSource ticks{0};
    ScriptedRandom random{{3}};
    KeyboardEffectEngine engine{ticks, random};
    BeatTotal beat;
    LightRecord light{};
    AudioLightRecord audio{};
};

TEST_F(KeyboardAudio, VerticalBarsLightFromTheBottomUpToTheirLevel) {
    Start(0);
    Frame(All(0));
    for (int key = 0; key < kLitKeyCount; ++key) {
        EXPECT_EQ(engine.Reactive(key), 0) << key;
        EXPECT_EQ(Led(key), kBackground) << key;
    }
    AudioLevels levels{};
    levels[4] = 2000;
    Frame(levels);
    for (const int key : {24, 45, 66, 86, 107}) {  // column 4, rows 1-5
        EXPECT_EQ(engine.Reactive(key), 255) << key;
        EXPECT_EQ(Led(key), (LedColour{200, 100, 50, 254})) << key;
    }
    EXPECT_EQ(Led(2), kBackground) << "row 0 stays dark";
    EXPECT_EQ(engine.Reactive(25), 0) << "column 5 stays dark";
}

TEST_F(KeyboardAudio, BarsFallFromTheTopWhileTheLevelsAreConsumed) {
    Start(0);
    AudioLevels levels{};
    levels[4] = 2000;
    Frame(levels);
    engine.RunFrame(light, audio);  // the stored levels were used up: silence
    EXPECT_EQ(engine.Reactive(24), 210) << "the top of the bar fades";
    EXPECT_EQ(engine.Reactive(45), 255) << "the key below waits while the one above glows";
}

TEST_F(KeyboardAudio, RingsTurnBySilenceAndLightAllWhenLoud) {
    Start(3);
    for (int frame = 1; frame <= 3; ++frame) {
        Frame(All(0));
        EXPECT_EQ(engine.Phase(), 20 * frame);
        for (int key = 0; key < kLitKeyCount; ++key) ASSERT_EQ(engine.Reactive(key), 0) << key;
    }
    Frame(All(2000));
    EXPECT_EQ(engine.Phase(), 60) << "a full spectrum does not turn";
    for (const auto& ring : kRings) {
        for (const auto key : ring) {
            if (key != kNoKey) {
                EXPECT_EQ(engine.Reactive(key), 255) << +key;
            }
        }
    }
    EXPECT_EQ(Led(51), WithAlpha(Wheel(60 + 9), 254)) << "rings always take wheel colours";
    EXPECT_EQ(Led(41), WithAlpha(Wheel(60 + 9 * 12), 254));
    Frame(All(0));
    EXPECT_EQ(Led(51), WithAlpha(Wheel(69), 215 * 255 >> 8)) << "unlit rings fade in their colour";
}

TEST_F(KeyboardAudio, FallingPeakShowsItsOldColourInTheFrameThatLightsIt) {
    Start(4);
    AudioLevels levels{};
    levels[1] = 2000;  // column 0 shows band 1: its peak appears at row 1
    Frame(levels);
    EXPECT_EQ(engine.Reactive(120), 255);
    EXPECT_EQ(Led(120), kBackground);
    EXPECT_EQ(engine.Reactive(121), 0);
    Frame(All(0));
    EXPECT_EQ(Led(120), (LedColour{200, 100, 50, 255 * 210 >> 8})) << "no key above: it fades";
}

TEST_F(KeyboardAudio, FallingPeakAboveTheBottomRowIsKeptUntilItHasFallen) {
    Start(4);
    AudioLevels levels{};
    levels[1] = 2000;  // column 0's peak appears at row 1, key 120; its bottom key stays dark
    Frame(levels);
    ASSERT_EQ(engine.Reactive(120), 255);
    int frames = 0;
    while (engine.Reactive(120) >= 10) {
        Frame(levels);
        ++frames;
        ASSERT_LT(engine.Reactive(120), 255) << "relit while it still glows, frame " << frames;
        ASSERT_LT(frames, 40);
    }
    EXPECT_GT(frames, 3);
    Frame(levels);
    EXPECT_EQ(engine.Reactive(120), 255) << "free again once the peak has fallen";
    for (int r = 2; r < 6; ++r) EXPECT_EQ(engine.Reactive(GridKey(0, r)), 0) << r;
}

TEST_F(KeyboardAudio, RowBarsStayDarkAtSilence) {
    Start(5);
    Frame(All(0));
    for (int key = 0; key < kLitKeyCount; ++key) EXPECT_EQ(engine.Reactive(key), 0) << key;
    Frame(All(1200));  // loud enough for every bar to reach in from the left edge
    EXPECT_EQ(engine.Reactive(124), 255);
}

TEST_F(KeyboardAudio, EveryStyleCopesWithExtremeLevels) {
    for (int style = 0; style <= 7; ++style) {
        Start(style, style % 2 == 0);
        Frame(All(std::numeric_limits<std::int32_t>::max()));
        Frame(All(std::numeric_limits<std::int32_t>::min()));
        Frame(All(0));
    }
}

TEST_F(KeyboardAudio, BeatsAddUpToARippleInTheRippleStyleOnly) {
    Start(2);
    Frame(All(2000));  // each loud set adds 25
    Frame(All(2000));
    EXPECT_EQ(beat.Value(), 50);
    EXPECT_EQ(engine.Fronts().ColumnBits(10), 0);
    engine.ReceiveAudioLevels(All(2000), light, audio, beat);
    EXPECT_EQ(beat.Value(), 0);
    EXPECT_TRUE(engine.Fronts().IsSet(10, 2)) << "seeded at key 51";
    engine.RunFrame(light, audio);
    EXPECT_EQ(engine.Reactive(51), 255) << "lit keys do not fade in the frame that lit them";

    Start(0);
    engine.ReceiveAudioLevels(All(2000), light, audio, beat);
    EXPECT_EQ(beat.Value(), 0);
    light.lightMode = 1;
    audio.audioMode = 2;
    engine.ReceiveAudioLevels(All(2000), light, audio, beat);
    EXPECT_EQ(beat.Value(), 0) << "other modes only store the levels";
}

}  // namespace
}  // namespace korvan::devices::effects
