#pragma once
// The library's working part behind the C entry points: the headset's endpoints found on the
// sound server, and each property mapped to the server, the side tone mixer or the state store.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audiochip/AudioChipApi.h"
#include "audiochip/SideTone.h"
#include "audiochip/SoundServer.h"
#include "audiochip/StateStore.h"

namespace korvan::audiochip {

// The headset's USB identifiers, as the sound server's device properties carry them.
inline constexpr std::string_view kHeadsetVendorId = "0c76";
inline constexpr std::string_view kHeadsetProductId = "1630";

// True when a server device property names this identifier ("0c76", "0x0C76").
bool SameUsbId(std::string_view property, std::string_view id);

class Chip {
  public:
    Chip(std::unique_ptr<ISoundServer> server, SideToneOpener openSideTone,
         std::unique_ptr<IStateStore> store);

    int CreateDeviceList();
    int DeviceCount(int dataFlow, std::uint32_t& count) const;
    int DeviceById(int dataFlow, std::uint32_t index, AudioDeviceRecord& record) const;
    // `value` is a buffer of AUDIOCHIP_BUFFER_SIZE bytes; `parameter` one of the same size or
    // null.
    int Property(const AudioDeviceRecord& device, std::string_view property, char* value,
                 const char* parameter, int operation);

  private:
    struct Endpoint {
        ServerDevice device;
        AudioDeviceRecord record;
    };
    struct Request;

    const Endpoint* Find(const AudioDeviceRecord& record) const;
    int ServerVolume(const Request& request) const;
    int ServerMute(const Request& request) const;
    int SideToneCall(const Request& request) const;
    int Stored(const Request& request) const;
    int Features(const Request& request) const;

    std::unique_ptr<ISoundServer> server_;
    SideToneOpener openSideTone_;
    std::unique_ptr<IStateStore> store_;
    std::vector<Endpoint> endpoints_;
    std::uint32_t generation_ = 0;  // tells records of an older list from current ones
};

}  // namespace korvan::audiochip
