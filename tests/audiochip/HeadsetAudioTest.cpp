// The binding's start-up and property forms against a fake library.
#include "devices/headset/HeadsetAudio.h"

#include <gtest/gtest.h>

#include <map>

namespace korvan::devices {
namespace {

struct Call {
    std::wstring property;
    PropertyValue value;
    PropertyParameter parameter;
    AudioDeviceRecord device;
};

struct FakeChip final : IAudioChip {
    int initResult = 0;
    std::vector<AudioDeviceRecord> playback, recording;
    std::map<std::wstring, std::string> readable;  // property → text; others fail
    std::vector<std::wstring>* reads;
    std::vector<Call>* writes;

    FakeChip(std::vector<std::wstring>* r, std::vector<Call>* w) : reads(r), writes(w) {}
    int ConfLibInit() override { return initResult; }
    int CreateDeviceList() override { return 0; }
    std::uint32_t GetDeviceCount(DataFlow flow) override {
        return static_cast<std::uint32_t>(
            (flow == DataFlow::Playback ? playback : recording).size());
    }
    AudioDeviceRecord GetDeviceById(DataFlow flow, std::uint32_t index) override {
        const auto& list = flow == DataFlow::Playback ? playback : recording;
        return index < list.size() ? list[index] : AudioDeviceRecord{};
    }
    int ReadProperty(const AudioDeviceRecord&, std::wstring_view property, const PropertyParameter&,
                     std::string& text) override {
        reads->emplace_back(property);
        const auto it = readable.find(std::wstring(property));
        if (it == readable.end()) return 4;
        text = it->second;
        return 0;
    }
    int WriteProperty(const AudioDeviceRecord& device, std::wstring_view property,
                      const PropertyValue& value, const PropertyParameter& parameter) override {
        writes->push_back({std::wstring(property), value, parameter, device});
        return 0;
    }
};

class HeadsetAudioTest : public testing::Test {
  protected:
    FakeChip& Chip() {
        if (!audio_) {
            auto chip = std::make_unique<FakeChip>(&reads_, &writes_);
            chip_ = chip.get();
            chip_->readable[L"GetSupportFeature"] = "131072,0,0,0,5,0,6";
            audio_ = std::make_unique<HeadsetAudio>(std::move(chip));
        }
        return *chip_;
    }
    std::vector<std::wstring> reads_;
    std::vector<Call> writes_;
    FakeChip* chip_ = nullptr;
    std::unique_ptr<HeadsetAudio> audio_;
};

TEST_F(HeadsetAudioTest, OutputChoiceFollowsTheTypeOrder) {
    struct Case {
        std::vector<AudioDeviceRecord> playback;
        std::uint32_t chosen;  // identifier; 0 = none
    };
    const std::vector<Case> cases = {
        {{{1, 4, 0, 1}, {2, 1, 0, 1}}, 2},
        {{{1, 1, 0, 0}, {2, 12, 0, 1}, {3, 7, 0, 1}}, 2},  // type 1 inactive
        {{{1, 4, 0, 1}, {2, 7, 0, 1}}, 2},
        {{{1, 4, 0, 1}}, 1},
        {{{1, 3, 0, 1}, {2, 12, 0, 2}}, 0},
    };
    for (const Case& c : cases) {
        audio_.reset();
        Chip().playback = c.playback;
        Chip().recording = {{7, 3, 0, 1}, {8, 2, 0, 0}, {9, 2, 0, 1}};
        audio_->Start();
        EXPECT_TRUE(audio_->Ready());
        EXPECT_EQ(audio_->Output().identifier, c.chosen);
        EXPECT_EQ(audio_->Input().identifier, 8u);  // the first of type 2, whatever its state
    }
}

TEST_F(HeadsetAudioTest, StartReportsFailuresAndGoesOn) {
    Chip().initResult = 5;
    Chip().playback = {{1, 1, 0, 1}};
    Chip().recording = {{2, 2, 0, 1}};
    Chip().readable[L"GetSupportFeature"] = "1,2,3,4,5,6";  // six items only
    EXPECT_EQ(audio_->Start(),
              (std::vector<std::string_view>{kConfLibInitFailedText, kFeaturesFailedText,
                                             kFeaturesFailedText}));
    EXPECT_TRUE(audio_->Ready());
    EXPECT_TRUE(audio_->HasInput());
    EXPECT_FALSE(audio_->VoiceChangerSupported());

    // Without an input device there are only the output's words to read.
    audio_.reset();
    Chip().playback = {{1, 1, 0, 1}};
    Chip().readable[L"GetSupportFeature"] = "1,2,3";
    EXPECT_EQ(audio_->Start(), (std::vector<std::string_view>{kFeaturesFailedText}));
    EXPECT_FALSE(audio_->HasInput());
}

TEST_F(HeadsetAudioTest, FeatureWordsAreItemsZeroFourAndSix) {
    Chip().playback = {{1, 1, 0, 1}};
    Chip().recording = {{2, 2, 0, 1}};
    EXPECT_TRUE(audio_->Start().empty());
    EXPECT_EQ(audio_->InputFeatures(), (std::array<std::uint32_t, 3>{131072, 5, 6}));
    EXPECT_TRUE(audio_->VoiceChangerSupported());
    EXPECT_EQ(ParseFeatureWords("1,2,3,4,5,6,7,8"), (std::array<std::uint32_t, 3>{1, 5, 7}));
    EXPECT_FALSE(ParseFeatureWords(""));
}

TEST_F(HeadsetAudioTest, NoPlaybackDeviceEndsTheStart) {
    Chip().recording = {{2, 2, 0, 1}};
    EXPECT_TRUE(audio_->Start().empty());
    EXPECT_FALSE(audio_->Ready());
    EXPECT_FALSE(audio_->HasInput());
    EXPECT_FALSE(audio_->Write(L"MuteControl", 1));
    EXPECT_TRUE(writes_.empty());
    EXPECT_TRUE(reads_.empty());
}

TEST_F(HeadsetAudioTest, WritesGoToTheirDeviceInTheirForm) {
    Chip().playback = {{1, 1, 0, 1}};
    Chip().recording = {{2, 2, 0, 1}};
    audio_->Start();
    ASSERT_TRUE(audio_->Write(L"VolumeScalarControl", 0.29));
    ASSERT_TRUE(audio_->Write(L"AAVolumeScalarControl", 0.5));
    ASSERT_TRUE(audio_->Write(L"EQ_Slider10", -13));
    ASSERT_TRUE(audio_->Write(L"VirtualSurroundEffectControl", 0));
    EXPECT_FALSE(audio_->Write(L"NotAProperty", 0));
    ASSERT_EQ(writes_.size(), 4u);
    EXPECT_EQ(writes_[0].value, PropertyValue(0.29F));
    EXPECT_EQ(writes_[0].parameter, PropertyParameter(std::int32_t{-1}));
    EXPECT_EQ(writes_[0].device.identifier, 2u);
    EXPECT_EQ(writes_[1].parameter, PropertyParameter(std::int32_t{0}));
    EXPECT_EQ(writes_[2].value, PropertyValue(std::int32_t{-13}));
    EXPECT_EQ(writes_[2].device.identifier, 1u);
    EXPECT_EQ(writes_[3].parameter, PropertyParameter(std::array<std::int32_t, 3>{4, -1, 0}));
}

TEST_F(HeadsetAudioTest, StartupDefaultsWriteZeroWhereAReadFails) {
    Chip().playback = {{1, 1, 0, 1}};
    Chip().recording = {{2, 2, 0, 1}};
    for (const auto* readable : {L"VolumeControl", L"MuteControl", L"VolumeScalarControl",
                                 L"EQ_Slider1", L"Enable_EQ_GFX"})
        Chip().readable[readable] = "1";
    audio_->Start();
    reads_.clear();
    audio_->ApplyStartupDefaults();
    EXPECT_EQ(reads_.size(), 24u);
    EXPECT_EQ(reads_.front(), L"VirtualSurroundEffectControl");
    EXPECT_EQ(reads_.back(), L"MagicVoice_Selection");
    std::vector<std::wstring> written;
    for (const Call& call : writes_) {
        written.push_back(call.property);
        EXPECT_TRUE(call.value == PropertyValue(0) || call.value == PropertyValue(0.0F));
    }
    EXPECT_EQ(written.size(), 19u);
    EXPECT_EQ(std::count(written.begin(), written.end(), L"EQ_Slider1"), 0);
    EXPECT_EQ(std::count(written.begin(), written.end(), L"EQ_Slider2"), 1);
    EXPECT_EQ(std::count(written.begin(), written.end(), L"MuteControl"), 0);
}

TEST(LevelFromScalarText, RoundsToTheNearestPosition) {
    EXPECT_EQ(LevelFromScalarText("0.2900"), 29);  // 28.999... when truncated
    EXPECT_EQ(LevelFromScalarText("0.289993"), 29);
    EXPECT_EQ(LevelFromScalarText("1"), 100);
    EXPECT_FALSE(LevelFromScalarText("abc"));
    EXPECT_FALSE(LevelFromScalarText(""));
}

TEST(HeadsetAudioWithoutLibrary, DoesNothing) {
    HeadsetAudio audio(nullptr);
    EXPECT_TRUE(audio.Start().empty());
    EXPECT_FALSE(audio.Ready());
    EXPECT_FALSE(audio.Read(L"MuteControl"));
    EXPECT_FALSE(audio.Write(L"MuteControl", 1));
}

}  // namespace
}  // namespace korvan::devices
