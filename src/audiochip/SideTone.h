#pragma once
// The headset card's side tone (the microphone heard in the headphones): a mixer control that
// routes capture into playback. AlsaSideTone serves it through the ALSA mixer.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan::audiochip {

struct SideToneLevel {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    std::vector<std::int64_t> channels;  // raw mixer values
    std::optional<bool> muted;           // none when the control has no switch
};

class ISideTone {
  public:
    virtual ~ISideTone() = default;
    virtual std::optional<SideToneLevel> Level() = 0;
    // Sets one channel (channel >= 0) or all of them (channel < 0) to a raw value.
    virtual bool SetVolume(int channel, std::int64_t value) = 0;
    virtual bool SetMute(bool muted) = 0;
};

// Opens the side tone of an ALSA card (a card number); none when the card has no such control.
using SideToneOpener = std::function<std::unique_ptr<ISideTone>(int card)>;

}  // namespace korvan::audiochip
