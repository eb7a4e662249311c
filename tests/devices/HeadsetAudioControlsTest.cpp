// The headset's audio controls against a fake audio library: what is written where, and what
// the profile keeps.
#include "devices/headset/HeadsetAudioControls.h"

#include <gtest/gtest.h>

#include "FakeAudioChip.h"

namespace korvan::devices::headset {
namespace {

using test::AudioWrite;
using test::FakeAudioChip;

class HeadsetAudioControlsTest : public testing::Test {
  protected:
    void Start(bool voiceChanger = true) {
        auto chip = std::make_unique<FakeAudioChip>(voiceChanger);
        chip_ = chip.get();
        audio_ = std::make_unique<HeadsetAudio>(std::move(chip));
        ASSERT_TRUE(audio_->Start().empty());
        controls_ = std::make_unique<HeadsetAudioControls>(*audio_, profile_);
        controls_->LoadFromProfile();
    }
    std::vector<std::wstring> WrittenNames() {
        std::vector<std::wstring> names;
        for (const AudioWrite& w : chip_->TakeWrites()) names.push_back(w.property);
        return names;
    }
    // A user equaliser with every band at `level`.
    void SaveUser(const std::string& name, int level) {
        for (int i = 0; i < kBandCount; ++i) controls_->MoveBand(i, level);
        ASSERT_EQ(controls_->SaveUserEqualiser(name), SaveResult::Saved) << name;
    }

    storage::CHs6533Profiledata profile_;
    FakeAudioChip* chip_ = nullptr;
    std::unique_ptr<HeadsetAudio> audio_;
    std::unique_ptr<HeadsetAudioControls> controls_;
};

TEST_F(HeadsetAudioControlsTest, LevelsAndSwitchesAreWrittenAndKeptOnlyWhenTaken) {
    Start();
    ASSERT_TRUE(controls_->SetMicLevel(37));
    const auto writes = chip_->TakeWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].property, L"VolumeScalarControl");
    EXPECT_EQ(writes[0].device, FakeAudioChip::kInput.identifier);
    EXPECT_FLOAT_EQ(std::get<float>(writes[0].value), 0.37f);
    EXPECT_EQ(std::get<std::int32_t>(writes[0].parameter), -1);
    EXPECT_EQ(controls_->WordOf(MicInValue), 37);
    EXPECT_EQ(profile_.GetHeadsetSettings()[MicInValue], 37);

    ASSERT_TRUE(controls_->SetMonitorLevel(55));
    EXPECT_EQ(std::get<std::int32_t>(chip_->TakeWrites()[0].parameter), 0);

    // Microphone on: switching mutes it.
    ASSERT_TRUE(controls_->ToggleMic());  // from off (0): unmuted now
    EXPECT_EQ(controls_->WordOf(MicInSelect), 1);
    ASSERT_TRUE(controls_->ToggleMic());
    EXPECT_EQ(controls_->WordOf(MicInSelect), 0);
    EXPECT_EQ(chip_->values[L"MuteControl"], "1");

    chip_->failing = {L"VolumeScalarControl", L"AAMuteControl"};
    EXPECT_FALSE(controls_->SetMicLevel(80));
    EXPECT_FALSE(controls_->ToggleMonitor());
    EXPECT_EQ(controls_->WordOf(MicInValue), 37);
    EXPECT_EQ(profile_.GetHeadsetSettings()[MicInValue], 37);
    EXPECT_EQ(controls_->WordOf(MicMoniterSelect), 0);
}

TEST_F(HeadsetAudioControlsTest, AudioStateReadsLevelsRoundedAndTheVoiceChangerOnlyWhenSupported) {
    for (const bool supported : {true, false}) {
        profile_.SetHeadsetSettings({1, 2, 0, 0, 0, 0, 0, 0});
        Start(supported);
        chip_->values[L"MuteControl"] = "0";
        chip_->values[L"VolumeScalarControl"] = "0.289999";
        chip_->values[L"AAMuteControl"] = "1";
        chip_->values[L"AAVolumeScalarControl"] = "0.5";
        chip_->values[L"Enable_MAGICVOICE"] = "0";
        chip_->values[L"MagicVoice_Selection"] = "3";
        controls_->ReadAudioState();
        EXPECT_EQ(controls_->WordOf(MicInSelect), 1);
        EXPECT_EQ(controls_->WordOf(MicInValue), 29);
        EXPECT_EQ(controls_->WordOf(MicMoniterSelect), 0);
        EXPECT_EQ(controls_->WordOf(MicMoniterValue), 50);
        EXPECT_EQ(controls_->WordOf(MagicEnable), supported ? 0 : 1);
        EXPECT_EQ(controls_->WordOf(MagicType), 4);
    }
    // Without monitoring the monitoring words stay.
    chip_->values.erase(L"GetAAMaxVol");
    chip_->values[L"AAVolumeScalarControl"] = "0.9";
    controls_->ReadAudioState();
    EXPECT_EQ(controls_->WordOf(MicMoniterValue), 50);
}

TEST_F(HeadsetAudioControlsTest, PresetWritesItsBandsAndOverwritesItsRow) {
    Start();
    profile_.SetEqBands(5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    controls_->ChooseEqualiser(5);
    const auto writes = chip_->TakeWrites();
    ASSERT_EQ(writes.size(), 11u);
    EXPECT_EQ(writes[0].property, L"Enable_EQ_GFX");
    for (int i = 0; i < kBandCount; ++i) {
        EXPECT_EQ(writes[static_cast<std::size_t>(i + 1)].property,
                  L"EQ_Slider" + std::to_wstring(i + 1));
        EXPECT_EQ(std::get<std::int32_t>(writes[static_cast<std::size_t>(i + 1)].value), 0);
    }
    EXPECT_EQ(profile_.GetEqBands(5), std::vector<int>(10, 0));
    EXPECT_EQ(controls_->WordOf(EqType), 5);

    controls_->ChooseEqualiser(11);
    EXPECT_EQ(controls_->BandValues(), PresetBands(11));
    EXPECT_EQ(chip_->values[L"EQ_Slider1"], "18");
    chip_->TakeWrites();
    controls_->ChooseEqualiser(0);
    controls_->ChooseEqualiser(14);
    EXPECT_TRUE(chip_->TakeWrites().empty());
    EXPECT_EQ(controls_->WordOf(EqType), 11);
}

TEST_F(HeadsetAudioControlsTest, MovingABandTurnsToTheUnselectedUserEqualiser) {
    Start();
    SaveUser("Mine", 4);
    controls_->ChooseEqualiser(3);
    chip_->TakeWrites();
    controls_->MoveBand(2, -7);
    EXPECT_EQ(controls_->WordOf(EqType), kCustomEq);
    EXPECT_FALSE(controls_->Selection());
    EXPECT_EQ(WrittenNames(), std::vector<std::wstring>{L"EQ_Slider3"});
    EXPECT_EQ(controls_->BandValues()[2], -7);
    // The unsaved bands are not kept in the profile.
    EXPECT_EQ(profile_.GetEqBands(3),
              std::vector<int>(PresetBands(3).begin(), PresetBands(3).end()));
}

TEST_F(HeadsetAudioControlsTest, UserEqualiserNamesAreUniqueAndAtMostTwenty) {
    Start();
    EXPECT_EQ(controls_->SaveUserEqualiser(""), SaveResult::Refused);  // nothing selected
    SaveUser("Bass", 3);
    EXPECT_EQ(controls_->SaveUserEqualiser("bASS"), SaveResult::DuplicateName);
    EXPECT_EQ(controls_->UserEqualiserNames().size(), 1u);
    for (int i = 1; i < 20; ++i) SaveUser("eq" + std::to_string(i), i);
    EXPECT_EQ(controls_->SaveUserEqualiser("one more"), SaveResult::Refused);
    EXPECT_EQ(profile_.GetCustomEqNames().size(), 20u);
    EXPECT_EQ(profile_.GetCustomEqBands(19), std::vector<int>(10, 19));

    // No name: the selected one takes the sliders.
    controls_->ApplyUserEqualiser(4);
    controls_->MoveBand(9, -9);
    ASSERT_EQ(controls_->SaveUserEqualiser(""), SaveResult::Saved);
    EXPECT_EQ(profile_.GetCustomEqBands(4), (std::vector<int>{4, 4, 4, 4, 4, 4, 4, 4, 4, -9}));
    EXPECT_EQ(profile_.GetHeadsetSettings()[CustomEqSeletIndex], 4);
}

TEST_F(HeadsetAudioControlsTest, ApplyingAndDeletingUserEqualisers) {
    Start();
    SaveUser("A", 1);
    SaveUser("B", 2);
    controls_->ChooseEqualiser(kCustomEq);  // the selected one, B, is applied
    EXPECT_EQ(chip_->values[L"EQ_Slider10"], "2");
    controls_->ApplyUserEqualiser(0);
    EXPECT_EQ(chip_->values[L"EQ_Slider10"], "1");
    EXPECT_EQ(controls_->WordOf(CustomEqSeletIndex), 0);

    chip_->TakeWrites();
    controls_->DeleteUserEqualiser();  // A goes, B is selected
    EXPECT_EQ(controls_->UserEqualiserNames(), std::vector<std::string>{"B"});
    EXPECT_EQ(controls_->BandValues(), (Bands{2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(profile_.GetCustomEqBands(0), std::vector<int>(10, 2));
    controls_->DeleteUserEqualiser();  // the last: preset 1, nothing written
    EXPECT_TRUE(controls_->UserEqualiserNames().empty());
    EXPECT_EQ(controls_->WordOf(EqType), 1);
    EXPECT_TRUE(chip_->TakeWrites().empty());
    EXPECT_TRUE(profile_.GetCustomEqNames().empty());
    controls_->DeleteUserEqualiser();  // none selected: nothing
}

TEST_F(HeadsetAudioControlsTest, VoiceChanger) {
    Start();
    controls_->SetVoiceChanger(true);
    EXPECT_EQ(WrittenNames(), (std::vector<std::wstring>{L"Enable_MAGICVOICE", L"Enable_MICECHO"}));
    controls_->SetVoiceChanger(false);
    EXPECT_EQ(WrittenNames(), std::vector<std::wstring>{L"Enable_MAGICVOICE"});
    controls_->SetVoiceEffect(3);
    EXPECT_EQ(chip_->values[L"MagicVoice_Selection"], "2");
    EXPECT_EQ(profile_.GetHeadsetSettings()[MagicType], 3);
    chip_->TakeWrites();
    EXPECT_FALSE(controls_->SetVoiceEffect(5));
    EXPECT_TRUE(chip_->TakeWrites().empty());
    // Refused by the library: the words stay.
    chip_->failing = {L"Enable_MAGICVOICE", L"MagicVoice_Selection"};
    EXPECT_FALSE(controls_->SetVoiceChanger(true));
    EXPECT_FALSE(controls_->SetVoiceEffect(1));
    EXPECT_EQ(controls_->WordOf(MagicEnable), 0);
    EXPECT_EQ(controls_->WordOf(MagicType), 3);
}

}  // namespace
}  // namespace korvan::devices::headset
