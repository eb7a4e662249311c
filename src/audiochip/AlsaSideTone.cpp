#include "audiochip/AlsaSideTone.h"

#include <alsa/asoundlib.h>

#include <array>
#include <string>

namespace korvan::audiochip {
namespace {

// USB headsets route the microphone into the headphones through one of these playback
// controls; the first one present wins.
constexpr std::array<const char*, 4> kSideToneNames = {"Sidetone", "Side Tone", "Mic",
                                                       "Headset Mic"};

struct MixerClose {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};
using Mixer = std::unique_ptr<snd_mixer_t, MixerClose>;

struct SelemIdFree {
    void operator()(snd_mixer_selem_id_t* id) const { snd_mixer_selem_id_free(id); }
};

Mixer OpenMixer(int card) {
    snd_mixer_t* raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0) return nullptr;
    Mixer mixer(raw);
    const std::string device = "hw:" + std::to_string(card);
    if (snd_mixer_attach(mixer.get(), device.c_str()) < 0 ||
        snd_mixer_selem_register(mixer.get(), nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer.get()) < 0)
        return nullptr;
    return mixer;
}

snd_mixer_elem_t* FindSideTone(snd_mixer_t* mixer) {
    snd_mixer_selem_id_t* rawId = nullptr;
    if (snd_mixer_selem_id_malloc(&rawId) < 0) return nullptr;
    const std::unique_ptr<snd_mixer_selem_id_t, SelemIdFree> id(rawId);
    for (const char* name : kSideToneNames) {
        snd_mixer_selem_id_set_index(id.get(), 0);
        snd_mixer_selem_id_set_name(id.get(), name);
        snd_mixer_elem_t* element = snd_mixer_find_selem(mixer, id.get());
        if (element && snd_mixer_selem_has_playback_volume(element)) return element;
    }
    return nullptr;
}

std::vector<snd_mixer_selem_channel_id_t> Channels(snd_mixer_elem_t* element) {
    std::vector<snd_mixer_selem_channel_id_t> channels;
    if (snd_mixer_selem_is_playback_mono(element)) return {SND_MIXER_SCHN_MONO};
    for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c) {
        const auto channel = static_cast<snd_mixer_selem_channel_id_t>(c);
        if (snd_mixer_selem_has_playback_channel(element, channel)) channels.push_back(channel);
    }
    return channels;
}

class AlsaSideTone final : public ISideTone {
  public:
    explicit AlsaSideTone(int card) : card_(card) {}

    std::optional<SideToneLevel> Level() override {
        const Mixer mixer = OpenMixer(card_);
        snd_mixer_elem_t* element = mixer ? FindSideTone(mixer.get()) : nullptr;
        if (!element) return std::nullopt;
        SideToneLevel level;
        long minimum = 0, maximum = 0;
        if (snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) < 0 ||
            maximum <= minimum)
            return std::nullopt;
        level.minimum = minimum;
        level.maximum = maximum;
        for (const auto channel : Channels(element)) {
            long value = 0;
            if (snd_mixer_selem_get_playback_volume(element, channel, &value) < 0)
                return std::nullopt;
            level.channels.push_back(value);
        }
        if (snd_mixer_selem_has_playback_switch(element)) {
            int on = 0;
            if (snd_mixer_selem_get_playback_switch(element, Channels(element).front(), &on) < 0)
                return std::nullopt;
            level.muted = on == 0;
        }
        return level;
    }

    bool SetVolume(int channel, std::int64_t value) override {
        const Mixer mixer = OpenMixer(card_);
        snd_mixer_elem_t* element = mixer ? FindSideTone(mixer.get()) : nullptr;
        if (!element) return false;
        const auto channels = Channels(element);
        if (channel < 0) return snd_mixer_selem_set_playback_volume_all(element, value) >= 0;
        if (static_cast<std::size_t>(channel) >= channels.size()) return false;
        return snd_mixer_selem_set_playback_volume(element, channels[channel], value) >= 0;
    }

    bool SetMute(bool muted) override {
        const Mixer mixer = OpenMixer(card_);
        snd_mixer_elem_t* element = mixer ? FindSideTone(mixer.get()) : nullptr;
        if (!element || !snd_mixer_selem_has_playback_switch(element)) return false;
        return snd_mixer_selem_set_playback_switch_all(element, muted ? 0 : 1) >= 0;
    }

  private:
    int card_;
};

}  // namespace

std::unique_ptr<ISideTone> OpenAlsaSideTone(int card) {
    const Mixer mixer = OpenMixer(card);
    if (!mixer || !FindSideTone(mixer.get())) return nullptr;
    return std::make_unique<AlsaSideTone>(card);
}

}  // namespace korvan::audiochip
