#pragma once
// What the headset asks of the audio configuration library, as an interface: the library loaded
// at run time (AudioChipLibrary) serves it, and tests put a fake in its place.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "audiochip/AudioChipApi.h"

namespace korvan::devices {

enum class DataFlow : int {
    Playback = AUDIOCHIP_FLOW_PLAYBACK,
    Recording = AUDIOCHIP_FLOW_RECORDING
};

// The parameter buffer's forms: none, a 32-bit channel index, or a three-word record.
using PropertyParameter = std::variant<std::monostate, std::int32_t, std::array<std::int32_t, 3>>;
// A written value: a 32-bit integer, or a 32-bit float for the scalar volume properties.
using PropertyValue = std::variant<std::int32_t, float>;

class IAudioChip {
  public:
    virtual ~IAudioChip() = default;
    // 0 on success.
    virtual int ConfLibInit() = 0;
    virtual int CreateDeviceList() = 0;
    virtual std::uint32_t GetDeviceCount(DataFlow flow) = 0;
    // The record at `index`; all zero when there is none.
    virtual AudioDeviceRecord GetDeviceById(DataFlow flow, std::uint32_t index) = 0;
    // 0 on success, with the property's decimal text in `text`.
    virtual int ReadProperty(const AudioDeviceRecord& device, std::wstring_view property,
                             const PropertyParameter& parameter, std::string& text) = 0;
    // 0 on success.
    virtual int WriteProperty(const AudioDeviceRecord& device, std::wstring_view property,
                              const PropertyValue& value, const PropertyParameter& parameter) = 0;
};

}  // namespace korvan::devices
