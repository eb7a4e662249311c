#include "app/SyncLighting.h"

#include <algorithm>

#include "devices/DeviceBase.h"
#include "devices/effects/BaseSteps.h"
#include "devices/effects/Tables.h"
#include "platform/DebugLog.h"

namespace korvan::app {
namespace {

namespace fx = devices::effects;
using catalog::Product;

// Modes by product, in catalog::Product order: keyboard, mouse, mouse pad, headset.
constexpr auto kSharedEffects = std::to_array<SharedEffectRow>({
    {SharedEffect::Breathing, "breathing", {5, 2, 2, 2}},
    {SharedEffect::Static, "static", {6, 3, 3, 3}},
    {SharedEffect::Flash, "flash", {34, 4, 4, 4}},
    {SharedEffect::Spectrum, "spectrum", {4, 1, 1, 1}},
    {SharedEffect::Off, "off", {20, 10, 8, 8}},
});

// The pace the light effects count in: system ticks of 1/64 s.
constexpr std::chrono::microseconds kTick{15625};
constexpr int kUp = 1;
constexpr int kFlashHueStep = 14;

fx::LedColour Shared(const SyncParameters& p, std::uint8_t alpha) {
    return {p.red, p.green, p.blue, alpha};
}

}  // namespace

std::span<const SharedEffectRow> SharedEffectTable() {
    return kSharedEffects;
}

std::optional<SharedEffect> SharedEffectOf(Product product, int mode) {
    for (const SharedEffectRow& row : kSharedEffects)
        if (row.modes[static_cast<std::size_t>(product)] == mode) return row.type;
    return std::nullopt;
}

int ModeOf(SharedEffect type, Product product) {
    return kSharedEffects[static_cast<std::size_t>(type)].modes[static_cast<std::size_t>(product)];
}

std::chrono::milliseconds SyncFramePeriod(int speed) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(kTick * fx::SpeedTicks(speed));
}

fx::LedColour SyncEffect::Step(const SyncParameters& p, std::uint32_t nowMs) {
    const std::uint8_t level = fx::BrightnessLevel(p.brightness);
    switch (p.type) {
        case SharedEffect::Breathing: {
            phase_ = fx::Step(p.direction, 128, phase_, 1);
            if (p.colourful && phase_ < 2) hue_ = fx::Step(kUp, fx::kWheelTurn, hue_, 16);
            const auto alpha = static_cast<std::uint8_t>(
                level * fx::kBreathingCurve[static_cast<std::size_t>(phase_)] / 256);
            return p.colourful ? fx::WithAlpha(fx::Wheel(hue_), alpha) : Shared(p, alpha);
        }
        case SharedEffect::Static:
            return Shared(p, level);
        case SharedEffect::Flash:
            if (nowMs - lastToggle_ >= fx::FlashHalfPeriodMs(p.speed)) {
                blinkOn_ = !blinkOn_;
                lastToggle_ = nowMs;
                hue_ += kFlashHueStep;
                if (hue_ >= fx::kWheelTurn) hue_ = 0;
            }
            if (!blinkOn_) return {};
            return p.colourful ? fx::WithAlpha(fx::Wheel(hue_), level) : Shared(p, level);
        case SharedEffect::Spectrum:
            hue_ = fx::Step(kUp, fx::kWheelTurn, hue_, 1);
            return fx::WithAlpha(fx::Wheel(hue_), level);
        case SharedEffect::Off:
            return {};
    }
    return {};
}

bool SyncLighting::Start(devices::CTarnisUSBDevice& selected,
                         const std::vector<devices::CTarnisUSBDevice*>& all,
                         IDeviceLighting& lighting, ScreenSize screen) {
    const fx::LightRecord light = LightOf(selected);
    const auto type = SharedEffectOf(selected.Product(), light.lightMode);
    if (!type) return false;
    const SyncParameters params{*type,           light.brightness, light.speed, light.direction,
                                light.colourful, light.red,        light.green, light.blue};
    std::vector<devices::CTarnisUSBDevice*> joined;
    for (devices::CTarnisUSBDevice* device : all)
        if (device && device->CommandChannel().IsOpen()) joined.push_back(device);
    // Keyboards, mice, mouse pads, headsets.
    std::stable_sort(joined.begin(), joined.end(),
                     [](auto* a, auto* b) { return a->Product() < b->Product(); });
    {
        std::lock_guard guard(lock_);
        params_ = params;
        effect_.Reset();
        devices_ = joined;
    }
    for (devices::CTarnisUSBDevice* device : joined) {
        device->SetLightSynced(true);
        fx::LightRecord shared = LightOf(*device);
        shared.lightMode = static_cast<std::uint8_t>(ModeOf(*type, device->Product()));
        shared.brightness = params.brightness;
        shared.speed = params.speed;
        shared.direction = params.direction;
        shared.colourful = params.colourful;
        shared.red = params.red;
        shared.green = params.green;
        shared.blue = params.blue;
        lighting.Commit(*device, shared, screen);
    }
    wake_.Set();
    return true;
}

SyncParameters SyncLighting::Parameters() const {
    std::lock_guard guard(lock_);
    return params_;
}

std::chrono::milliseconds SyncLighting::Pass() {
    std::lock_guard guard(lock_);
    const bool any = std::any_of(devices_.begin(), devices_.end(), [](auto* d) {
        return d->CommandChannel().IsOpen() && d->LightSynced();
    });
    if (!any) return kIdleWait;
    const std::uint32_t packed = PackLed(effect_.Step(params_, ticks_.NowMs()));
    for (devices::CTarnisUSBDevice* device : devices_) {
        if (!device->LightSynced()) continue;
        const int count = static_cast<int>(device->LightCount());
        for (int i = 0; i < count; ++i) device->SetLedColour(i, packed);
    }
    return SyncFramePeriod(params_.speed);
}

void SyncLighting::StartThread() {
    if (thread_.Running()) return;
    thread_.Start([this](platform::Event& stop) {
        const std::array<platform::Event*, 2> events{&stop, &wake_};
        while (!stop.IsSet()) {
            if (platform::Event::WaitAny(events, Pass()) == 0) break;
        }
        platform::DebugOutput("同步灯光线程设定退出");
    });
}

platform::WorkerThread::StopResult SyncLighting::StopThread() {
    return thread_.Stop(kStopDeadline);
}

}  // namespace korvan::app
