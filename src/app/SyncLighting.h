#pragma once
// Synchronised lighting: several devices on one shared effect. Starting it maps the selected
// device's light mode to a shared effect type, gives every connected device that type's mode
// with the same values and marks it synchronised; a thread of its own then computes one colour
// per frame and sets it on every LED of every synchronised device, whose own light loops rest
// meanwhile. The thread waits on its stop event until the next frame is due; while nothing is
// synchronised it sleeps until a start wakes it (only a start marks devices synchronised).
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/DeviceLighting.h"
#include "catalog/DeviceCatalog.h"
#include "devices/effects/LedColour.h"
#include "devices/effects/Sources.h"
#include "platform/Event.h"
#include "platform/WorkerThread.h"

namespace korvan::devices {
class CTarnisUSBDevice;
}

namespace korvan::app {

enum class SharedEffect : std::uint8_t { Breathing, Static, Flash, Spectrum, Off };

// One shared effect and each product's light mode for it.
struct SharedEffectRow {
    SharedEffect type;
    std::string_view name;
    std::array<std::uint8_t, catalog::kProductCount> modes;  // by catalog::Product
};

std::span<const SharedEffectRow> SharedEffectTable();
// The shared effect of a product's light mode; none when the mode has no shared counterpart.
std::optional<SharedEffect> SharedEffectOf(catalog::Product product, int mode);
int ModeOf(SharedEffect type, catalog::Product product);

struct SyncParameters {
    SharedEffect type = SharedEffect::Off;
    std::uint8_t brightness = 0;  // level 0-4
    std::uint8_t speed = 0;       // level 0-4
    std::uint8_t direction = 0;
    std::uint8_t colourful = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The shared effect's counters and steps: one colour (with its intensity) per step.
class SyncEffect {
  public:
    void Reset() { *this = SyncEffect{}; }
    devices::effects::LedColour Step(const SyncParameters& p, std::uint32_t nowMs);

  private:
    int phase_ = 0;
    int hue_ = 0;
    bool blinkOn_ = false;
    std::uint32_t lastToggle_ = 0;
};

// Time between two steps at a speed level: the speed table's count of 1/64 s ticks.
std::chrono::milliseconds SyncFramePeriod(int speed);
// A colour packed for SetLedColour: red, green, blue and intensity from the lowest byte.
constexpr std::uint32_t PackLed(devices::effects::LedColour c) {
    return c.red | static_cast<std::uint32_t>(c.green) << 8 |
           static_cast<std::uint32_t>(c.blue) << 16 | static_cast<std::uint32_t>(c.alpha) << 24;
}

class SyncLighting {
  public:
    static constexpr std::chrono::milliseconds kIdleWait = std::chrono::hours(1);
    static constexpr std::chrono::milliseconds kStopDeadline{1000};

    explicit SyncLighting(const devices::effects::TickSource& ticks) : ticks_(ticks) {}
    ~SyncLighting() { StopThread(); }
    SyncLighting(const SyncLighting&) = delete;
    SyncLighting& operator=(const SyncLighting&) = delete;

    // "deng_same_mode" with `selected` chosen: false (and nothing changed) when its mode has no
    // shared effect. `all` are every device object; those with an open command channel join.
    bool Start(devices::CTarnisUSBDevice& selected,
               const std::vector<devices::CTarnisUSBDevice*>& all, IDeviceLighting& lighting,
               ScreenSize screen);
    SyncParameters Parameters() const;

    // One pass of the thread: a step on every synchronised device when one is; the wait until
    // the next pass.
    std::chrono::milliseconds Pass();

    void StartThread();
    platform::WorkerThread::StopResult StopThread();
    bool ThreadRunning() const { return thread_.Running(); }
    platform::Event& StopEvent() { return thread_.StopEvent(); }

  private:
    const devices::effects::TickSource& ticks_;
    mutable std::mutex lock_;
    SyncParameters params_;                            // guarded by lock_
    std::vector<devices::CTarnisUSBDevice*> devices_;  // guarded by lock_
    SyncEffect effect_;                                // guarded by lock_
    platform::Event wake_{platform::ResetMode::Auto};
    platform::WorkerThread thread_{"sync lighting"};
};

}  // namespace korvan::app
