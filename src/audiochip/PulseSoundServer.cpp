#include "audiochip/PulseSoundServer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audiochip/CardUsbIds.h"

namespace korvan::audiochip {
namespace {

struct OperationUnref {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
using Operation = std::unique_ptr<pa_operation, OperationUnref>;

std::string Property(const pa_proplist* properties, const char* key) {
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? value : "";
}

std::optional<int> CardNumber(const pa_proplist* properties) {
    const std::string text = Property(properties, "alsa.card");
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long card = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || card < 0 || card > 1024) return std::nullopt;
    return static_cast<int>(card);
}

ServerDevice DeviceFrom(Direction direction, const char* name, const pa_proplist* properties) {
    ServerDevice device{direction, name ? name : "", Property(properties, "device.vendor.id"),
                        Property(properties, "device.product.id"), CardNumber(properties)};
    if ((device.vendorId.empty() || device.productId.empty()) && device.alsaCard) {
        if (auto ids = UsbIdsOfCard(*device.alsaCard)) {
            device.vendorId = std::move(ids->vendorId);
            device.productId = std::move(ids->productId);
        }
    }
    return device;
}

DeviceLevel LevelFrom(const pa_cvolume& volume, int mute) {
    DeviceLevel level;
    level.muted = mute != 0;
    for (unsigned i = 0; i < volume.channels; ++i)
        level.channels.push_back(static_cast<float>(volume.values[i]) / PA_VOLUME_NORM);
    return level;
}

struct ListResult {
    std::vector<ServerDevice> devices;
};

struct LevelResult {
    std::optional<DeviceLevel> level;
};

struct DoneResult {
    bool ok = false;
};

void OnDone(pa_context*, int success, void* user) {
    static_cast<DoneResult*>(user)->ok = success != 0;
}

}  // namespace

std::unique_ptr<PulseSoundServer> PulseSoundServer::Connect(std::chrono::milliseconds timeout) {
    auto server = std::make_unique<PulseSoundServer>(timeout);
    if (!server->Open()) return nullptr;
    return server;
}

bool PulseSoundServer::Open() {
    context_.reset();
    loop_.reset(pa_mainloop_new());
    if (!loop_) return false;
    context_.reset(pa_context_new(pa_mainloop_get_api(loop_.get()), "KORVAN K7 audio settings"));
    if (!context_) return false;
    if (pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_.get());
        if (state == PA_CONTEXT_READY) return true;
        if (!PA_CONTEXT_IS_GOOD(state)) return false;
        if (!Iterate(deadline)) return false;
    }
}

bool PulseSoundServer::EnsureConnected() {
    if (context_ && pa_context_get_state(context_.get()) == PA_CONTEXT_READY) return true;
    return Open();
}

bool PulseSoundServer::Iterate(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pa_mainloop_prepare(loop_.get(), static_cast<int>(left.count())) < 0) return false;
    if (pa_mainloop_poll(loop_.get()) < 0) return false;
    return pa_mainloop_dispatch(loop_.get()) >= 0;
}

bool PulseSoundServer::Await(pa_operation* raw) {
    if (!raw) return false;
    const Operation operation(raw);
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    while (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING) {
        if (!Iterate(deadline)) {
            pa_operation_cancel(operation.get());
            return false;
        }
    }
    return pa_operation_get_state(operation.get()) == PA_OPERATION_DONE;
}

std::optional<std::vector<ServerDevice>> PulseSoundServer::Devices() {
    if (!EnsureConnected()) return std::nullopt;
    ListResult result;
    const auto onSink = [](pa_context*, const pa_sink_info* info, int eol, void* user) {
        if (eol == 0 && info)
            static_cast<ListResult*>(user)->devices.push_back(
                DeviceFrom(Direction::Playback, info->name, info->proplist));
    };
    const auto onSource = [](pa_context*, const pa_source_info* info, int eol, void* user) {
        if (eol == 0 && info && info->monitor_of_sink == PA_INVALID_INDEX)
            static_cast<ListResult*>(user)->devices.push_back(
                DeviceFrom(Direction::Capture, info->name, info->proplist));
    };
    if (!Await(pa_context_get_sink_info_list(context_.get(), onSink, &result)) ||
        !Await(pa_context_get_source_info_list(context_.get(), onSource, &result)))
        return std::nullopt;
    return result.devices;
}

std::optional<DeviceLevel> PulseSoundServer::Level(Direction direction, const std::string& name) {
    if (!EnsureConnected()) return std::nullopt;
    LevelResult result;
    pa_operation* operation = nullptr;
    if (direction == Direction::Playback) {
        operation = pa_context_get_sink_info_by_name(
            context_.get(), name.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* user) {
                if (eol == 0 && info)
                    static_cast<LevelResult*>(user)->level = LevelFrom(info->volume, info->mute);
            },
            &result);
    } else {
        operation = pa_context_get_source_info_by_name(
            context_.get(), name.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* user) {
                if (eol == 0 && info)
                    static_cast<LevelResult*>(user)->level = LevelFrom(info->volume, info->mute);
            },
            &result);
    }
    if (!Await(operation)) return std::nullopt;
    return result.level;
}

bool PulseSoundServer::SetVolume(Direction direction, const std::string& name,
                                 const std::vector<float>& channels) {
    if (channels.empty() || channels.size() > PA_CHANNELS_MAX || !EnsureConnected()) return false;
    pa_cvolume volume;
    pa_cvolume_init(&volume);
    volume.channels = static_cast<std::uint8_t>(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        volume.values[i] = static_cast<pa_volume_t>(
            std::lround(std::clamp(channels[i], 0.0F, 1.0F) * PA_VOLUME_NORM));
    }
    DoneResult result;
    pa_operation* operation = direction == Direction::Playback
                                  ? pa_context_set_sink_volume_by_name(context_.get(), name.c_str(),
                                                                       &volume, OnDone, &result)
                                  : pa_context_set_source_volume_by_name(
                                        context_.get(), name.c_str(), &volume, OnDone, &result);
    return Await(operation) && result.ok;
}

bool PulseSoundServer::SetMute(Direction direction, const std::string& name, bool muted) {
    if (!EnsureConnected()) return false;
    DoneResult result;
    pa_operation* operation =
        direction == Direction::Playback
            ? pa_context_set_sink_mute_by_name(context_.get(), name.c_str(), muted, OnDone, &result)
            : pa_context_set_source_mute_by_name(context_.get(), name.c_str(), muted, OnDone,
                                                 &result);
    return Await(operation) && result.ok;
}

}  // namespace korvan::audiochip
