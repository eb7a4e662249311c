#include "devices/headset/HeadsetAudio.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace korvan::devices {
namespace {

constexpr std::int32_t kAllChannels = -1;

constexpr AudioPropertyForm Output(std::wstring_view name) {
    return {name, AudioEndpoint::Output, std::monostate{}, false};
}
constexpr AudioPropertyForm Input(std::wstring_view name) {
    return {name, AudioEndpoint::Input, std::monostate{}, false};
}

const std::array kProperties = {
    AudioPropertyForm{L"VolumeScalarControl", AudioEndpoint::Input, kAllChannels, true},
    AudioPropertyForm{L"VolumeControl", AudioEndpoint::Input, kAllChannels, false},
    Input(L"MuteControl"),
    AudioPropertyForm{L"AAVolumeScalarControl", AudioEndpoint::Input, 0, true},
    AudioPropertyForm{L"AAVolumeControl", AudioEndpoint::Input, 0, false},
    Input(L"AAMuteControl"),
    Input(L"GetAAMaxVol"),
    Input(L"Enable_MAGICVOICE"),
    Input(L"MagicVoice_Selection"),
    Input(L"Enable_MICECHO"),
    Input(L"Enable_ENC_LFX"),
    Output(L"Enable_EQ_GFX"),
    Output(L"EQ_Slider1"),
    Output(L"EQ_Slider2"),
    Output(L"EQ_Slider3"),
    Output(L"EQ_Slider4"),
    Output(L"EQ_Slider5"),
    Output(L"EQ_Slider6"),
    Output(L"EQ_Slider7"),
    Output(L"EQ_Slider8"),
    Output(L"EQ_Slider9"),
    Output(L"EQ_Slider10"),
    Output(L"Enable_RFX_GFX"),
    Output(L"RFX_ENVIRONMENT"),
    Output(L"RFX_ROOMSIZE"),
    AudioPropertyForm{L"VirtualSurroundEffectControl", AudioEndpoint::Output,
                      std::array<std::int32_t, 3>{4, -1, 0}, false},
};

// The start-up defaults, in the order they are applied.
constexpr auto kStartupDefaults = std::to_array<std::wstring_view>({
    L"VirtualSurroundEffectControl",
    L"Enable_ENC_LFX",
    L"VolumeControl",
    L"Enable_EQ_GFX",
    L"EQ_Slider1",
    L"EQ_Slider2",
    L"EQ_Slider3",
    L"EQ_Slider4",
    L"EQ_Slider5",
    L"EQ_Slider6",
    L"EQ_Slider7",
    L"EQ_Slider8",
    L"EQ_Slider9",
    L"EQ_Slider10",
    L"Enable_RFX_GFX",
    L"RFX_ENVIRONMENT",
    L"RFX_ROOMSIZE",
    L"MuteControl",
    L"VolumeScalarControl",
    L"AAVolumeControl",
    L"AAMuteControl",
    L"AAVolumeScalarControl",
    L"Enable_MAGICVOICE",
    L"MagicVoice_Selection",
});

// The output device's types, most wanted first.
constexpr std::array<std::uint32_t, 4> kOutputTypes = {1, 12, 7, 4};
constexpr std::uint32_t kInputType = 2;
constexpr std::uint32_t kActiveState = 1;

std::optional<std::int64_t> ParseInteger(std::string_view text) {
    const std::string copy(text);
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

std::optional<double> ParseNumber(std::string_view text) {
    const std::string copy(text);
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

const AudioPropertyForm* FindAudioProperty(std::wstring_view name) {
    const auto it = std::find_if(kProperties.begin(), kProperties.end(),
                                 [&](const AudioPropertyForm& form) { return form.name == name; });
    return it == kProperties.end() ? nullptr : &*it;
}

std::optional<std::array<std::uint32_t, 3>> ParseFeatureWords(std::string_view text) {
    std::vector<std::uint32_t> items;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const auto item = ParseInteger(text.substr(start, comma - start));
        items.push_back(item ? static_cast<std::uint32_t>(*item) : 0);
        start = comma + 1;
    }
    if (items.size() < 7) return std::nullopt;
    return std::array<std::uint32_t, 3>{items[0], items[4], items[6]};
}

std::optional<int> LevelFromScalarText(std::string_view text) {
    const auto value = ParseNumber(text);
    if (!value) return std::nullopt;
    return static_cast<int>(std::lround(*value * 100.0));
}

HeadsetAudio::HeadsetAudio(std::unique_ptr<IAudioChip> chip) : chip_(std::move(chip)) {}

std::vector<std::string_view> HeadsetAudio::Start() {
    std::vector<std::string_view> messages;
    ready_ = false;
    if (!chip_) return messages;
    if (chip_->ConfLibInit() != 0) messages.push_back(kConfLibInitFailedText);
    chip_->CreateDeviceList();
    const std::uint32_t playback = chip_->GetDeviceCount(DataFlow::Playback);
    if (playback == 0) return messages;

    std::vector<AudioDeviceRecord> outputs;
    for (std::uint32_t i = 0; i < playback; ++i)
        outputs.push_back(chip_->GetDeviceById(DataFlow::Playback, i));
    output_ = {};
    for (const std::uint32_t type : kOutputTypes) {
        const auto it = std::find_if(outputs.begin(), outputs.end(), [&](const auto& record) {
            return record.deviceType == type && record.state == kActiveState;
        });
        if (it != outputs.end()) {
            output_ = *it;
            break;
        }
    }
    input_ = {};
    const std::uint32_t recording = chip_->GetDeviceCount(DataFlow::Recording);
    for (std::uint32_t i = 0; i < recording; ++i) {
        const AudioDeviceRecord record = chip_->GetDeviceById(DataFlow::Recording, i);
        if (record.deviceType == kInputType) {
            input_ = record;
            break;
        }
    }
    ready_ = true;

    for (const auto* device : {&output_, &input_}) {
        if (device->identifier == 0 && device->deviceType == 0) continue;  // none was found
        const auto words = ReadFeatures(*device);
        if (!words) {
            messages.push_back(kFeaturesFailedText);
            continue;
        }
        (device == &output_ ? outputFeatures_ : inputFeatures_) = *words;
    }
    return messages;
}

std::optional<std::array<std::uint32_t, 3>> HeadsetAudio::ReadFeatures(
    const AudioDeviceRecord& device) {
    std::string text;
    if (chip_->ReadProperty(device, L"GetSupportFeature", std::monostate{}, text) != 0)
        return std::nullopt;
    return ParseFeatureWords(text);
}

const AudioDeviceRecord& HeadsetAudio::RecordOf(AudioEndpoint endpoint) const {
    return endpoint == AudioEndpoint::Output ? output_ : input_;
}

std::optional<std::string> HeadsetAudio::Read(std::wstring_view property) {
    const AudioPropertyForm* form = FindAudioProperty(property);
    if (!ready_ || !form) return std::nullopt;
    std::string text;
    if (chip_->ReadProperty(RecordOf(form->endpoint), form->name, form->parameter, text) != 0)
        return std::nullopt;
    return text;
}

std::optional<double> HeadsetAudio::ReadNumber(std::wstring_view property) {
    const auto text = Read(property);
    return text ? ParseNumber(*text) : std::nullopt;
}

bool HeadsetAudio::Write(std::wstring_view property, double value) {
    const AudioPropertyForm* form = FindAudioProperty(property);
    if (!ready_ || !form || !std::isfinite(value)) return false;
    if (!form->scalar && (value < std::numeric_limits<std::int32_t>::min() ||
                          value > std::numeric_limits<std::int32_t>::max()))
        return false;
    const PropertyValue written =
        form->scalar ? PropertyValue(static_cast<float>(value))
                     : PropertyValue(static_cast<std::int32_t>(std::lround(value)));
    return chip_->WriteProperty(RecordOf(form->endpoint), form->name, written, form->parameter) ==
           0;
}

void HeadsetAudio::ApplyStartupDefaults() {
    for (const std::wstring_view property : kStartupDefaults)
        if (!Read(property)) Write(property, 0);
}

}  // namespace korvan::devices
