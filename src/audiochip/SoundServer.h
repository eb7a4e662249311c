#pragma once
// The desktop's sound server as the library needs it: the headset's endpoints, their volume and
// mute. PulseSoundServer serves it on PulseAudio and on PipeWire's PulseAudio interface.
#include <optional>
#include <string>
#include <vector>

namespace korvan::audiochip {

enum class Direction { Playback, Capture };

struct ServerDevice {
    Direction direction = Direction::Playback;
    std::string name;             // the server's name of the sink or source
    std::string vendorId;         // "device.vendor.id", as the server gives it
    std::string productId;        // "device.product.id"
    std::optional<int> alsaCard;  // "alsa.card", when the endpoint is an ALSA card's
};

// Volumes are fractions of the server's normal (100 %) volume, one per channel.
struct DeviceLevel {
    std::vector<float> channels;
    bool muted = false;
};

class ISoundServer {
  public:
    virtual ~ISoundServer() = default;
    // Every sink and every source that is not a sink's monitor; nothing when the server fails.
    virtual std::optional<std::vector<ServerDevice>> Devices() = 0;
    virtual std::optional<DeviceLevel> Level(Direction direction, const std::string& name) = 0;
    virtual bool SetVolume(Direction direction, const std::string& name,
                           const std::vector<float>& channels) = 0;
    virtual bool SetMute(Direction direction, const std::string& name, bool muted) = 0;
};

}  // namespace korvan::audiochip
