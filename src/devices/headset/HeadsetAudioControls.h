#pragma once
// What the headset page does with its audio: the eight audio words, the equaliser (built-in
// presets and up to 20 user equalisers with unique names), microphone, monitoring and voice
// changer, each written through the audio library and kept in the profile on success.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/headset/HeadsetAudio.h"
#include "storage/Hs6533Profiledata.h"

namespace korvan::devices::headset {

inline constexpr int kBandCount = storage::CHs6533Profiledata::kBandCount;
inline constexpr int kPresetCount = 12;
inline constexpr int kCustomEq = storage::CHs6533Profiledata::kCustomEqType;
inline constexpr std::size_t kMaxUserEqualisers = 20;

using Bands = std::array<int, kBandCount>;

// The built-in bands of preset 1-12.
const Bands& PresetBands(int preset);

// Positions of the words in the profile's `SystemSetStages`.
enum Word : std::size_t {
    MagicEnable,
    MagicType,
    EqType,
    CustomEqSeletIndex,
    MicInSelect,
    MicInValue,
    MicMoniterSelect,
    MicMoniterValue
};

// Results of a user equaliser save.
enum class SaveResult { Refused = -1, DuplicateName = 0, Saved = 1 };

class HeadsetAudioControls {
  public:
    // Both outlive this object.
    HeadsetAudioControls(HeadsetAudio& audio, storage::CHs6533Profiledata& profile)
        : audio_(audio), profile_(profile) {}

    // The words, band values and user equalisers of the loaded profile.
    void LoadFromProfile();
    // The library's microphone, monitoring and voice changer state over the words.
    void ReadAudioState();

    bool SetMicLevel(int position);
    bool SetMonitorLevel(int position);
    bool ToggleMic();
    bool ToggleMonitor();
    bool MonitorAvailable() { return audio_.Read(L"GetAAMaxVol").has_value(); }

    // Preset 1-12 or 13 (the selected user equaliser); others do nothing.
    void ChooseEqualiser(int type);
    // A band slider moved: the choice becomes the user equaliser, unselected.
    void MoveBand(int band, int position);
    void ApplyUserEqualiser(std::optional<std::size_t> index);
    SaveResult SaveUserEqualiser(const std::string& name);
    void DeleteUserEqualiser();

    // False when the library refused: the words stay.
    bool SetVoiceChanger(bool on);
    bool SetVoiceEffect(int effect);

    const storage::HeadsetSettings& Words() const { return words_; }
    std::int32_t WordOf(Word word) const { return words_[word]; }
    const Bands& BandValues() const { return bands_; }
    const std::vector<std::string>& UserEqualiserNames() const { return names_; }
    std::optional<std::size_t> Selection() const { return selection_; }

  private:
    bool SetLevel(const wchar_t* property, Word word, int position);
    bool ToggleMute(const wchar_t* property, Word word);
    void WriteBands(const Bands& values);
    void Store();
    void SaveProfile();

    HeadsetAudio& audio_;
    storage::CHs6533Profiledata& profile_;
    storage::HeadsetSettings words_{};
    Bands bands_{};
    std::vector<std::string> names_;
    std::vector<Bands> userBands_;
    std::optional<std::size_t> selection_;  // the user equaliser list's selected entry
};

}  // namespace korvan::devices::headset
