#include "devices/headset/HeadsetAudioControls.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace korvan::devices::headset {

namespace {

constexpr std::array<Bands, kPresetCount> kPresets = {{
    {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},
    {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
    {10, 4, 0, -3, -4, -3, -2, -1, 0, 0},
    {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
    {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},
    {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
    {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},
    {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
    {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},
    {2, 1, -2, -4, -8, 4, 12, 16, 18, 15},
}};

constexpr std::array<const wchar_t*, kBandCount> kBandProperties = {
    L"EQ_Slider1", L"EQ_Slider2", L"EQ_Slider3", L"EQ_Slider4", L"EQ_Slider5",
    L"EQ_Slider6", L"EQ_Slider7", L"EQ_Slider8", L"EQ_Slider9", L"EQ_Slider10"};

constexpr int kVoiceEffects = 4;

Bands ToBands(const std::vector<int>& values) {
    Bands bands{};
    std::copy_n(values.begin(), std::min<std::size_t>(values.size(), bands.size()), bands.begin());
    return bands;
}

std::vector<int> ToVector(const Bands& bands) {
    return {bands.begin(), bands.end()};
}

bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

const Bands& PresetBands(int preset) {
    return kPresets[static_cast<std::size_t>(std::clamp(preset, 1, kPresetCount) - 1)];
}

void HeadsetAudioControls::LoadFromProfile() {
    words_ = profile_.GetHeadsetSettings();
    names_ = profile_.GetCustomEqNames();
    userBands_.clear();
    for (std::size_t i = 0; i < names_.size(); ++i)
        userBands_.push_back(ToBands(profile_.GetCustomEqBands(static_cast<int>(i))));
    const auto index = static_cast<std::size_t>(words_[CustomEqSeletIndex]);
    selection_ = words_[CustomEqSeletIndex] >= 0 && index < names_.size() ? std::optional(index)
                                                                          : std::nullopt;
    if (words_[EqType] == kCustomEq)
        bands_ = selection_ ? userBands_[*selection_] : Bands{};
    else
        bands_ = ToBands(profile_.GetEqBands(words_[EqType]));
}

void HeadsetAudioControls::ReadAudioState() {
    if (const auto muted = audio_.ReadNumber(L"MuteControl"))
        words_[MicInSelect] = *muted == 0 ? 1 : 0;
    if (const auto text = audio_.Read(L"VolumeScalarControl"))
        if (const auto level = LevelFromScalarText(*text)) words_[MicInValue] = *level;
    if (MonitorAvailable()) {
        if (const auto muted = audio_.ReadNumber(L"AAMuteControl"))
            words_[MicMoniterSelect] = *muted == 0 ? 1 : 0;
        if (const auto text = audio_.Read(L"AAVolumeScalarControl"))
            if (const auto level = LevelFromScalarText(*text)) words_[MicMoniterValue] = *level;
    }
    if (audio_.VoiceChangerSupported())
        if (const auto on = audio_.ReadNumber(L"Enable_MAGICVOICE"))
            words_[MagicEnable] = *on != 0 ? 1 : 0;
    if (const auto effect = audio_.ReadNumber(L"MagicVoice_Selection");
        effect && *effect >= 0 && *effect < kVoiceEffects)
        words_[MagicType] = static_cast<int>(*effect) + 1;
}

void HeadsetAudioControls::Store() {
    profile_.SetHeadsetSettings(words_);
    SaveProfile();
}

void HeadsetAudioControls::SaveProfile() {
    // A profile never pointed at a file has nowhere to go yet.
    if (!profile_.GetProfilePath().empty()) profile_.Save();
}

bool HeadsetAudioControls::SetLevel(const wchar_t* property, Word word, int position) {
    if (!audio_.Write(property, position / 100.0)) return false;
    words_[word] = position;
    Store();
    return true;
}

bool HeadsetAudioControls::SetMicLevel(int position) {
    return SetLevel(L"VolumeScalarControl", MicInValue, position);
}

bool HeadsetAudioControls::SetMonitorLevel(int position) {
    return SetLevel(L"AAVolumeScalarControl", MicMoniterValue, position);
}

bool HeadsetAudioControls::ToggleMute(const wchar_t* property, Word word) {
    const bool muted = words_[word] != 0;  // switched on now: the new state is muted
    if (!audio_.Write(property, muted ? 1 : 0)) return false;
    words_[word] = muted ? 0 : 1;
    Store();
    return true;
}

bool HeadsetAudioControls::ToggleMic() {
    return ToggleMute(L"MuteControl", MicInSelect);
}

bool HeadsetAudioControls::ToggleMonitor() {
    return ToggleMute(L"AAMuteControl", MicMoniterSelect);
}

void HeadsetAudioControls::WriteBands(const Bands& values) {
    audio_.Write(L"Enable_EQ_GFX", 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        bands_[i] = values[i];
        audio_.Write(kBandProperties[i], values[i]);
    }
}

void HeadsetAudioControls::ChooseEqualiser(int type) {
    if (type <= 0 || type > kCustomEq) return;
    if (type == kCustomEq) {
        words_[EqType] = kCustomEq;
        ApplyUserEqualiser(selection_);
        Store();
        return;
    }
    WriteBands(PresetBands(type));
    words_[EqType] = type;
    profile_.SetHeadsetSettings(words_);
    profile_.SetEqBands(type, ToVector(bands_));
    SaveProfile();
}

void HeadsetAudioControls::MoveBand(int band, int position) {
    if (band < 0 || band >= kBandCount) return;
    if (words_[EqType] != kCustomEq) {
        words_[EqType] = kCustomEq;
        selection_.reset();
    }
    bands_[static_cast<std::size_t>(band)] = position;
    audio_.Write(kBandProperties[static_cast<std::size_t>(band)], position);
}

void HeadsetAudioControls::ApplyUserEqualiser(std::optional<std::size_t> index) {
    if (!index || *index >= userBands_.size()) return;
    selection_ = index;
    WriteBands(userBands_[*index]);
    words_[CustomEqSeletIndex] = static_cast<std::int32_t>(*index);
    Store();
}

SaveResult HeadsetAudioControls::SaveUserEqualiser(const std::string& name) {
    if (name.empty()) {
        if (!selection_) return SaveResult::Refused;
        userBands_[*selection_] = bands_;
        profile_.SetCustomEqBands(static_cast<int>(*selection_), ToVector(bands_));
        words_[CustomEqSeletIndex] = static_cast<std::int32_t>(*selection_);
        Store();
        return SaveResult::Saved;
    }
    if (names_.size() >= kMaxUserEqualisers) return SaveResult::Refused;
    if (std::ranges::any_of(names_, [&](const std::string& n) { return SameName(n, name); }))
        return SaveResult::DuplicateName;
    names_.push_back(name);
    userBands_.push_back(bands_);
    selection_ = names_.size() - 1;
    words_[CustomEqSeletIndex] = static_cast<std::int32_t>(*selection_);
    profile_.SetCustomEqNames(names_);
    profile_.SetCustomEqBands(static_cast<int>(*selection_), ToVector(bands_));
    Store();
    return SaveResult::Saved;
}

void HeadsetAudioControls::DeleteUserEqualiser() {
    if (!selection_ || *selection_ >= names_.size()) return;
    const auto at = static_cast<std::ptrdiff_t>(*selection_);
    names_.erase(names_.begin() + at);
    userBands_.erase(userBands_.begin() + at);
    profile_.SetCustomEqNames(names_);
    for (std::size_t i = 0; i < userBands_.size(); ++i)
        profile_.SetCustomEqBands(static_cast<int>(i), ToVector(userBands_[i]));
    if (names_.empty()) {
        selection_.reset();
        words_[EqType] = 1;
        bands_ = ToBands(profile_.GetEqBands(1));
    } else {
        selection_ = 0;
        words_[CustomEqSeletIndex] = 0;
        bands_ = userBands_[0];
    }
    Store();
}

bool HeadsetAudioControls::SetVoiceChanger(bool on) {
    if (!audio_.Write(L"Enable_MAGICVOICE", on ? 1 : 0)) return false;
    if (on) audio_.Write(L"Enable_MICECHO", 0);
    words_[MagicEnable] = on ? 1 : 0;
    Store();
    return true;
}

bool HeadsetAudioControls::SetVoiceEffect(int effect) {
    if (effect < 1 || effect > kVoiceEffects) return false;
    if (!audio_.Write(L"MagicVoice_Selection", effect - 1)) return false;
    words_[MagicType] = effect;
    Store();
    return true;
}

}  // namespace korvan::devices::headset
