#pragma once
// The headset's audio session on the configuration library: start-up (the library's session,
// the output and input devices, their feature words) and the properties the headset reads and
// writes, each sent to its device with its parameter and value form.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/headset/AudioChip.h"

namespace korvan::devices {

// The start-up messages shown to the user.
inline constexpr std::string_view kConfLibInitFailedText = "ConfLibInit called failed!";
inline constexpr std::string_view kFeaturesFailedText = "UpdateAPOAvailable failed!";

// Bit of the input device's first feature word: the voice changer is supported.
inline constexpr std::uint32_t kVoiceChangerFeature = 0x20000;

enum class AudioEndpoint { Output, Input };

// One property the headset uses: its device, parameter and value form.
struct AudioPropertyForm {
    std::wstring_view name;
    AudioEndpoint endpoint;
    PropertyParameter parameter;
    bool scalar;  // written as a float level (0-1), else as an integer
};

// The form of a property by name; null for a property the headset does not use.
const AudioPropertyForm* FindAudioProperty(std::wstring_view name);

// "GetSupportFeature" text → its items 0, 4 and 6; none with fewer than 7 items.
std::optional<std::array<std::uint32_t, 3>> ParseFeatureWords(std::string_view text);

// The level (slider position) of a scalar volume read as text; rounded, so that a written
// position reads back as the same position.
std::optional<int> LevelFromScalarText(std::string_view text);

class HeadsetAudio {
  public:
    // Without a library (null) every operation does nothing and reports failure.
    explicit HeadsetAudio(std::unique_ptr<IAudioChip> chip);

    // Once, at the device's start-up. Returns the messages to show, in order.
    std::vector<std::string_view> Start();
    // A library is loaded and a playback device was found.
    bool Ready() const { return ready_; }
    const AudioDeviceRecord& Output() const { return output_; }
    const AudioDeviceRecord& Input() const { return input_; }
    // An input device (the headset's microphone) was found.
    bool HasInput() const { return ready_ && (input_.identifier != 0 || input_.deviceType != 0); }
    // Items 0, 4 and 6 of each device's "GetSupportFeature" (zero when unread).
    const std::array<std::uint32_t, 3>& OutputFeatures() const { return outputFeatures_; }
    const std::array<std::uint32_t, 3>& InputFeatures() const { return inputFeatures_; }
    bool VoiceChangerSupported() const { return (inputFeatures_[0] & kVoiceChangerFeature) != 0; }

    // A property's decimal text; none when it is not available.
    std::optional<std::string> Read(std::wstring_view property);
    std::optional<double> ReadNumber(std::wstring_view property);
    // Writes in the property's form (levels as floats, the rest as integers); true on success.
    bool Write(std::wstring_view property, double value);

    // The start-up defaults: each property is read, and written as 0 when the read fails.
    void ApplyStartupDefaults();

  private:
    const AudioDeviceRecord& RecordOf(AudioEndpoint endpoint) const;
    std::optional<std::array<std::uint32_t, 3>> ReadFeatures(const AudioDeviceRecord& device);

    std::unique_ptr<IAudioChip> chip_;
    bool ready_ = false;
    AudioDeviceRecord output_{};
    AudioDeviceRecord input_{};
    std::array<std::uint32_t, 3> outputFeatures_{};
    std::array<std::uint32_t, 3> inputFeatures_{};
};

}  // namespace korvan::devices
