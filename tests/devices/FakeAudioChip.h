#pragma once
// An audio library stand-in that keeps the properties written to it, so that reads give back
// what was written; properties named in `failing` refuse reads and writes.
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "devices/headset/AudioChip.h"

namespace korvan::devices::test {

struct AudioWrite {
    std::wstring property;
    PropertyValue value;
    PropertyParameter parameter;
    std::uint32_t device;  // identifier of the record written to
};

class FakeAudioChip final : public IAudioChip {
  public:
    static constexpr AudioDeviceRecord kOutput{1, 1, 0, 1};
    static constexpr AudioDeviceRecord kInput{2, 2, 0, 1};

    // Voice changer supported unless told otherwise.
    explicit FakeAudioChip(bool voiceChanger = true) {
        values[L"GetSupportFeature"] = voiceChanger ? "131072,0,0,0,0,0,0" : "0,0,0,0,0,0,0";
        values[L"GetAAMaxVol"] = "1";
    }

    int ConfLibInit() override { return 0; }
    int CreateDeviceList() override { return 0; }
    std::uint32_t GetDeviceCount(DataFlow) override { return 1; }
    AudioDeviceRecord GetDeviceById(DataFlow flow, std::uint32_t) override {
        return flow == DataFlow::Playback ? kOutput : kInput;
    }
    int ReadProperty(const AudioDeviceRecord&, std::wstring_view property, const PropertyParameter&,
                     std::string& text) override {
        const auto it = values.find(std::wstring(property));
        if (it == values.end() || failing.contains(std::wstring(property))) return 4;
        text = it->second;
        return 0;
    }
    int WriteProperty(const AudioDeviceRecord& device, std::wstring_view property,
                      const PropertyValue& value, const PropertyParameter& parameter) override {
        if (failing.contains(std::wstring(property))) return 4;
        writes.push_back({std::wstring(property), value, parameter, device.identifier});
        std::ostringstream text;
        std::visit([&](auto v) { text << v; }, value);
        values[std::wstring(property)] = text.str();
        return 0;
    }

    // The writes since the last call, forgotten.
    std::vector<AudioWrite> TakeWrites() { return std::exchange(writes, {}); }

    std::map<std::wstring, std::string> values;
    std::set<std::wstring> failing;
    std::vector<AudioWrite> writes;
};

}  // namespace korvan::devices::test
