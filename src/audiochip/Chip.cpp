#include "audiochip/Chip.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace korvan::audiochip {
namespace {

enum class Target { Either, Output, Input };
enum class Handler {
    ServerScalar,   // float fraction of the server's normal volume
    ServerPercent,  // integer percent of the same volume
    ServerMute,
    SideToneScalar,
    SideToneRaw,
    SideToneMute,
    SideToneMaximum,
    Stored,
    Features,
};

struct PropertySpec {
    std::string_view name;
    Target target;
    Handler handler;
    std::int32_t minimum = std::numeric_limits<std::int32_t>::min();  // stored values only
    std::int32_t maximum = std::numeric_limits<std::int32_t>::max();
};

// Equaliser gains in dB; more would only clip.
constexpr std::int32_t kBandLimit = 24;

constexpr std::array kProperties = {
    PropertySpec{"VolumeScalarControl", Target::Either, Handler::ServerScalar},
    PropertySpec{"VolumeControl", Target::Either, Handler::ServerPercent},
    PropertySpec{"MuteControl", Target::Either, Handler::ServerMute},
    PropertySpec{"AAVolumeScalarControl", Target::Input, Handler::SideToneScalar},
    PropertySpec{"AAVolumeControl", Target::Input, Handler::SideToneRaw},
    PropertySpec{"AAMuteControl", Target::Input, Handler::SideToneMute},
    PropertySpec{"GetAAMaxVol", Target::Input, Handler::SideToneMaximum},
    PropertySpec{"GetSupportFeature", Target::Either, Handler::Features},
    PropertySpec{"Enable_MAGICVOICE", Target::Input, Handler::Stored, 0, 1},
    PropertySpec{"MagicVoice_Selection", Target::Input, Handler::Stored, 0, 3},
    PropertySpec{"Enable_MICECHO", Target::Input, Handler::Stored, 0, 1},
    PropertySpec{"Enable_ENC_LFX", Target::Input, Handler::Stored, 0, 1},
    PropertySpec{"Enable_EQ_GFX", Target::Output, Handler::Stored, 0, 1},
    PropertySpec{"EQ_Slider1", Target::Output, Handler::Stored, -kBandLimit, kBandLimit},
    PropertySpec{"EQ_Slider2", Target::Output, Handler::Stored, -kBandLimit, kBandLimit},
    PropertySpec{"EQ_Slider3", Target::Output, Handler::Stored, -kBandLimit, kBandLimit},
    PropertySpec{"EQ_Slider4", Target::Output, Handler::Stored, -kBandLimit, kBandLimit},
    PropertySpec{"EQ_Slider5", Target::Output, Handler::Stored, -kBandLimit, kBandLimit},
    PropertySpec{"EQ_Slider6", Target::Output, Handler::Stored, -kBandLimit, kBandLimit},
    PropertySpec{"EQ_Slider7", Target::Output, Handler::Stored, -kBandLimit, kBandLimit},
    PropertySpec{"EQ_Slider8", Target::Output, Handler::Stored, -kBandLimit, kBandLimit},
    PropertySpec{"EQ_Slider9", Target::Output, Handler::Stored, -kBandLimit, kBandLimit},
    PropertySpec{"EQ_Slider10", Target::Output, Handler::Stored, -kBandLimit, kBandLimit},
    PropertySpec{"Enable_RFX_GFX", Target::Output, Handler::Stored, 0, 1},
    PropertySpec{"RFX_ENVIRONMENT", Target::Output, Handler::Stored},
    PropertySpec{"RFX_ROOMSIZE", Target::Output, Handler::Stored},
    PropertySpec{"VirtualSurroundEffectControl", Target::Output, Handler::Stored},
};

// Feature word bits (item 0 of "GetSupportFeature").
constexpr std::uint32_t kFeatureVolume = 0x1;
constexpr std::uint32_t kFeatureMute = 0x2;
constexpr std::uint32_t kFeatureSideTone = 0x4;
constexpr std::uint32_t kFeatureEqualiser = 0x100;
constexpr std::uint32_t kFeatureVoiceChanger = 0x20000;

const PropertySpec* FindSpec(std::string_view name) {
    const auto it = std::find_if(kProperties.begin(), kProperties.end(),
                                 [&](const PropertySpec& row) { return row.name == name; });
    return it == kProperties.end() ? nullptr : &*it;
}

int WriteText(char* buffer, const char* format, auto value) {
    const int n = std::snprintf(buffer, AUDIOCHIP_BUFFER_SIZE, format, value);
    return n > 0 && n < AUDIOCHIP_BUFFER_SIZE ? AUDIOCHIP_OK : AUDIOCHIP_BAD_ARGUMENT;
}

std::int32_t IntegerIn(const char* buffer) {
    std::int32_t value = 0;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

std::optional<float> FractionIn(const char* buffer) {
    float value = 0;
    std::memcpy(&value, buffer, sizeof value);
    if (!std::isfinite(value) || value < 0.0F || value > 1.0F) return std::nullopt;
    return value;
}

// The channel asked for: one of `count`, or all of them (-1, also without a parameter).
std::optional<int> ChannelOf(int channel, std::size_t count) {
    if (channel < -1 || (channel >= 0 && static_cast<std::size_t>(channel) >= count))
        return std::nullopt;
    return channel;
}

template <typename T>
T ValueOf(const std::vector<T>& channels, int channel) {
    if (channel >= 0) return channels[static_cast<std::size_t>(channel)];
    return *std::max_element(channels.begin(), channels.end());
}

}  // namespace

struct Chip::Request {
    const Endpoint& endpoint;
    const PropertySpec& row;
    char* value;
    int channel;  // -1: all channels
    bool write;
};

bool SameUsbId(std::string_view property, std::string_view id) {
    if (property.size() > 2 && property[0] == '0' && (property[1] == 'x' || property[1] == 'X'))
        property.remove_prefix(2);
    return std::equal(property.begin(), property.end(), id.begin(), id.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

Chip::Chip(std::unique_ptr<ISoundServer> server, SideToneOpener openSideTone,
           std::unique_ptr<IStateStore> store)
    : server_(std::move(server)),
      openSideTone_(std::move(openSideTone)),
      store_(std::move(store)) {}

int Chip::CreateDeviceList() {
    endpoints_.clear();
    ++generation_;
    const auto devices = server_->Devices();
    if (!devices) return AUDIOCHIP_SERVER_FAILED;
    for (const auto& device : *devices) {
        if (!SameUsbId(device.vendorId, kHeadsetVendorId) ||
            !SameUsbId(device.productId, kHeadsetProductId))
            continue;
        const std::uint32_t type = device.direction == Direction::Playback
                                       ? AUDIOCHIP_TYPE_SPEAKERS
                                       : AUDIOCHIP_TYPE_MICROPHONE;
        const auto identifier = static_cast<std::uint32_t>(endpoints_.size() + 1);
        endpoints_.push_back({device, {identifier, type, generation_, AUDIOCHIP_STATE_ACTIVE}});
    }
    return AUDIOCHIP_OK;
}

int Chip::DeviceCount(int dataFlow, std::uint32_t& count) const {
    if (dataFlow != AUDIOCHIP_FLOW_PLAYBACK && dataFlow != AUDIOCHIP_FLOW_RECORDING)
        return AUDIOCHIP_BAD_ARGUMENT;
    const Direction direction =
        dataFlow == AUDIOCHIP_FLOW_PLAYBACK ? Direction::Playback : Direction::Capture;
    count = static_cast<std::uint32_t>(
        std::count_if(endpoints_.begin(), endpoints_.end(),
                      [&](const Endpoint& e) { return e.device.direction == direction; }));
    return AUDIOCHIP_OK;
}

int Chip::DeviceById(int dataFlow, std::uint32_t index, AudioDeviceRecord& record) const {
    record = {};
    if (dataFlow != AUDIOCHIP_FLOW_PLAYBACK && dataFlow != AUDIOCHIP_FLOW_RECORDING)
        return AUDIOCHIP_BAD_ARGUMENT;
    const Direction direction =
        dataFlow == AUDIOCHIP_FLOW_PLAYBACK ? Direction::Playback : Direction::Capture;
    for (const auto& endpoint : endpoints_) {
        if (endpoint.device.direction != direction) continue;
        if (index-- == 0) {
            record = endpoint.record;
            return AUDIOCHIP_OK;
        }
    }
    return AUDIOCHIP_NO_DEVICE;
}

const Chip::Endpoint* Chip::Find(const AudioDeviceRecord& record) const {
    for (const auto& endpoint : endpoints_) {
        const auto& own = endpoint.record;
        if (own.identifier == record.identifier && own.deviceType == record.deviceType &&
            own.opaque == record.opaque && own.state == record.state)
            return &endpoint;
    }
    return nullptr;
}

int Chip::Property(const AudioDeviceRecord& device, std::string_view property, char* value,
                   const char* parameter, int operation) {
    if (!value || (operation != AUDIOCHIP_READ && operation != AUDIOCHIP_WRITE))
        return AUDIOCHIP_BAD_ARGUMENT;
    const Endpoint* endpoint = Find(device);
    if (!endpoint) return AUDIOCHIP_NO_DEVICE;
    const PropertySpec* row = FindSpec(property);
    if (!row) return AUDIOCHIP_NOT_AVAILABLE;
    const Direction direction = endpoint->device.direction;
    if ((row->target == Target::Output && direction != Direction::Playback) ||
        (row->target == Target::Input && direction != Direction::Capture))
        return AUDIOCHIP_NOT_AVAILABLE;

    const Request request{*endpoint, *row, value, parameter ? IntegerIn(parameter) : -1,
                          operation == AUDIOCHIP_WRITE};
    switch (row->handler) {
        case Handler::ServerScalar:
        case Handler::ServerPercent:
            return ServerVolume(request);
        case Handler::ServerMute:
            return ServerMute(request);
        case Handler::SideToneScalar:
        case Handler::SideToneRaw:
        case Handler::SideToneMute:
        case Handler::SideToneMaximum:
            return SideToneCall(request);
        case Handler::Stored:
            return Stored(request);
        case Handler::Features:
            return Features(request);
    }
    return AUDIOCHIP_NOT_AVAILABLE;
}

int Chip::ServerVolume(const Request& request) const {
    const auto& device = request.endpoint.device;
    auto level = server_->Level(device.direction, device.name);
    if (!level || level->channels.empty()) return AUDIOCHIP_SERVER_FAILED;
    const auto channel = ChannelOf(request.channel, level->channels.size());
    if (!channel) return AUDIOCHIP_BAD_ARGUMENT;
    const bool scalar = request.row.handler == Handler::ServerScalar;

    if (!request.write) {
        const float fraction = ValueOf(level->channels, *channel);
        return scalar ? WriteText(request.value, "%.4f", static_cast<double>(fraction))
                      : WriteText(request.value, "%ld", std::lround(fraction * 100.0F));
    }
    std::optional<float> fraction;
    if (scalar) {
        fraction = FractionIn(request.value);
    } else if (const std::int32_t percent = IntegerIn(request.value);
               percent >= 0 && percent <= 100) {
        fraction = static_cast<float>(percent) / 100.0F;
    }
    if (!fraction) return AUDIOCHIP_BAD_ARGUMENT;
    if (*channel < 0) {
        std::fill(level->channels.begin(), level->channels.end(), *fraction);
    } else {
        level->channels[static_cast<std::size_t>(*channel)] = *fraction;
    }
    return server_->SetVolume(device.direction, device.name, level->channels)
               ? AUDIOCHIP_OK
               : AUDIOCHIP_SERVER_FAILED;
}

int Chip::ServerMute(const Request& request) const {
    const auto& device = request.endpoint.device;
    if (!request.write) {
        const auto level = server_->Level(device.direction, device.name);
        if (!level) return AUDIOCHIP_SERVER_FAILED;
        return WriteText(request.value, "%d", level->muted ? 1 : 0);
    }
    const std::int32_t muted = IntegerIn(request.value);
    if (muted != 0 && muted != 1) return AUDIOCHIP_BAD_ARGUMENT;
    return server_->SetMute(device.direction, device.name, muted == 1) ? AUDIOCHIP_OK
                                                                       : AUDIOCHIP_SERVER_FAILED;
}

int Chip::SideToneCall(const Request& request) const {
    const auto& card = request.endpoint.device.alsaCard;
    const auto sideTone = card && openSideTone_ ? openSideTone_(*card) : nullptr;
    const auto level = sideTone ? sideTone->Level() : std::nullopt;
    if (!level || level->channels.empty() || level->maximum <= level->minimum)
        return AUDIOCHIP_NOT_AVAILABLE;
    const auto channel = ChannelOf(request.channel, level->channels.size());
    const double span = static_cast<double>(level->maximum - level->minimum);

    switch (request.row.handler) {
        case Handler::SideToneMaximum:
            if (request.write) return AUDIOCHIP_NOT_AVAILABLE;
            return WriteText(request.value, "%lld", static_cast<long long>(level->maximum));
        case Handler::SideToneMute:
            if (!level->muted) return AUDIOCHIP_NOT_AVAILABLE;
            if (!request.write) return WriteText(request.value, "%d", *level->muted ? 1 : 0);
            if (const std::int32_t muted = IntegerIn(request.value); muted == 0 || muted == 1)
                return sideTone->SetMute(muted == 1) ? AUDIOCHIP_OK : AUDIOCHIP_SERVER_FAILED;
            return AUDIOCHIP_BAD_ARGUMENT;
        case Handler::SideToneScalar: {
            if (!channel) return AUDIOCHIP_BAD_ARGUMENT;
            if (!request.write) {
                const double raw = static_cast<double>(ValueOf(level->channels, *channel));
                return WriteText(request.value, "%.4f", (raw - level->minimum) / span);
            }
            const auto fraction = FractionIn(request.value);
            if (!fraction) return AUDIOCHIP_BAD_ARGUMENT;
            const auto raw = level->minimum + std::llround(*fraction * span);
            return sideTone->SetVolume(*channel, raw) ? AUDIOCHIP_OK : AUDIOCHIP_SERVER_FAILED;
        }
        case Handler::SideToneRaw: {
            if (!channel) return AUDIOCHIP_BAD_ARGUMENT;
            if (!request.write)
                return WriteText(request.value, "%lld",
                                 static_cast<long long>(ValueOf(level->channels, *channel)));
            const std::int64_t raw = IntegerIn(request.value);
            if (raw < level->minimum || raw > level->maximum) return AUDIOCHIP_BAD_ARGUMENT;
            return sideTone->SetVolume(*channel, raw) ? AUDIOCHIP_OK : AUDIOCHIP_SERVER_FAILED;
        }
        default:
            return AUDIOCHIP_NOT_AVAILABLE;
    }
}

int Chip::Stored(const Request& request) const {
    const std::string key =
        std::string(request.endpoint.device.direction == Direction::Playback ? "output."
                                                                             : "input.") +
        std::string(request.row.name);
    if (!request.write) return WriteText(request.value, "%d", store_->Get(key).value_or(0));
    const std::int32_t value = IntegerIn(request.value);
    if (value < request.row.minimum || value > request.row.maximum) return AUDIOCHIP_BAD_ARGUMENT;
    return store_->Set(key, value) ? AUDIOCHIP_OK : AUDIOCHIP_STORE_FAILED;
}

int Chip::Features(const Request& request) const {
    if (request.write) return AUDIOCHIP_NOT_AVAILABLE;
    std::uint32_t word = kFeatureVolume | kFeatureMute;
    if (request.endpoint.device.direction == Direction::Playback) {
        word |= kFeatureEqualiser;
    } else {
        word |= kFeatureVoiceChanger;
        const auto& card = request.endpoint.device.alsaCard;
        if (card && openSideTone_ && openSideTone_(*card)) word |= kFeatureSideTone;
    }
    // Seven items; 4 and 6 carry no features yet.
    return WriteText(request.value, "%u,0,0,0,0,0,0", word);
}

}  // namespace korvan::audiochip
