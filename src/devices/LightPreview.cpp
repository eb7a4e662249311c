#include "devices/LightPreview.h"

#include "devices/effects/FramePeriods.h"
#include "devices/effects/KeyboardEffectEngine.h"
#include "devices/effects/SmallDeviceEffects.h"

namespace korvan::devices {
namespace {

namespace fx = effects;

// The effects count system ticks of 1/64 s, the pace their periods were made for; a period
// of 0 or 1 runs on every tick.
constexpr std::chrono::microseconds kTick{15625};

std::optional<std::chrono::milliseconds> Period(std::optional<int> counts) {
    if (!counts) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(kTick * std::max(*counts, 1));
}

class KeyboardPreview final : public LightPreview {
  public:
    KeyboardPreview(const fx::TickSource& ticks, fx::RandomSource& random)
        : engine_(ticks, random) {}
    void Restart(const fx::LightRecord& light) override {
        engine_.ResetEffects();
        engine_.PrepareEffect(light);
    }
    std::optional<std::chrono::milliseconds> Frame(const fx::LightRecord& light) override {
        if (!engine_.RunFrame(light, audio_)) return std::nullopt;
        return Period(fx::KeyboardFramePeriod(light.lightMode, light.speed));
    }
    std::span<const fx::LedColour> Leds() const override { return engine_.LedColours(); }

  private:
    fx::KeyboardEffectEngine engine_;
    fx::AudioLightRecord audio_{};
};

// The mouse, pad and headset effects share their shape; only the frame-period table differs.
template <typename Effects, std::optional<int> (*kPeriod)(int, int)>
class SmallDevicePreview final : public LightPreview {
  public:
    template <typename... Args>
    explicit SmallDevicePreview(Args&&... args) : effects_(std::forward<Args>(args)...) {}
    void Restart(const fx::LightRecord&) override { effects_.ResetAnimation(); }
    std::optional<std::chrono::milliseconds> Frame(const fx::LightRecord& light) override {
        if (!effects_.RunFrame(light)) return std::nullopt;
        return Period(kPeriod(light.lightMode, light.speed));
    }
    std::span<const fx::LedColour> Leds() const override { return effects_.LedColours(); }

  private:
    Effects effects_;
};

using MousePreview = SmallDevicePreview<fx::MouseEffects, &fx::MouseFramePeriod>;
using PadPreview = SmallDevicePreview<fx::PadEffects, &fx::PadFramePeriod>;

}  // namespace

std::uint32_t SteadyTickSource::NowMs() const {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::unique_ptr<LightPreview> MakeLightPreview(catalog::Product product, std::size_t ledCount,
                                               const fx::TickSource& ticks,
                                               fx::RandomSource& random) {
    switch (catalog::Facts(product).frameTiming) {
        case catalog::FrameTiming::Keyboard:
            return std::make_unique<KeyboardPreview>(ticks, random);
        case catalog::FrameTiming::Mouse:
            return std::make_unique<MousePreview>(ledCount, ticks, random);
        case catalog::FrameTiming::Pad:
            return std::make_unique<PadPreview>(
                product == catalog::Product::Headset ? fx::PadKind::Headset : fx::PadKind::MousePad,
                ledCount, ticks, random);
    }
    return nullptr;
}

}  // namespace korvan::devices
