#pragma once
// The host-side light frames of a product's page preview: the keyboard engine or the small
// devices' effects, paced by the product's frame periods (counted in system ticks of 1/64 s).
#include <chrono>
#include <memory>
#include <optional>
#include <span>

#include "catalog/DeviceCatalog.h"
#include "devices/effects/LedColour.h"
#include "devices/effects/LightRecords.h"
#include "devices/effects/Sources.h"

namespace korvan::devices {

// The system's millisecond tick count.
class SteadyTickSource final : public effects::TickSource {
  public:
    std::uint32_t NowMs() const override;
};

class LightPreview {
  public:
    virtual ~LightPreview() = default;
    // Starts the animation over for a new light state.
    virtual void Restart(const effects::LightRecord& light) = 0;
    // Computes the next frame; the pause until the one after, or nothing when the mode has no
    // frame of its own to show.
    virtual std::optional<std::chrono::milliseconds> Frame(const effects::LightRecord& light) = 0;
    virtual std::span<const effects::LedColour> Leds() const = 0;
};

// The preview of a product with `ledCount` LEDs; the sources must outlive it.
std::unique_ptr<LightPreview> MakeLightPreview(catalog::Product product, std::size_t ledCount,
                                               const effects::TickSource& ticks,
                                               effects::RandomSource& random);

}  // namespace korvan::devices
