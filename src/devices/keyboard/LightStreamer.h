#pragma once
// Sends the frames of the host-driven light modes to the keyboard on a thread of its own, so
// that neither the page nor a settings write waits for them. Only the newest frame is kept: a
// frame not yet sent when the next arrives is replaced, and one offered while the channel is
// busy is dropped. A failed send pauses the stream for 200 ms.
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

#include "devicelink/DeviceChannel.h"
#include "devices/keyboard/KeyboardLightTables.h"
#include "platform/Event.h"
#include "platform/WorkerThread.h"

namespace korvan::devices::keyboard {

inline constexpr std::chrono::milliseconds kStreamFailurePause{200};

struct StreamStats {
    int sent = 0;
    int dropped = 0;
    int failed = 0;
    std::chrono::microseconds lastAge{0};  // from Offer to the last chunk accepted
    std::chrono::microseconds maxAge{0};
};

class LightStreamer {
  public:
    explicit LightStreamer(devicelink::DeviceChannel& channel) : channel_(channel) {}
    ~LightStreamer() { Stop(); }
    LightStreamer(const LightStreamer&) = delete;
    LightStreamer& operator=(const LightStreamer&) = delete;

    void Start();
    void Stop();
    // Any thread: the frame to send next.
    void Offer(const LedTable& frame);
    StreamStats Stats() const;

  private:
    using Clock = std::chrono::steady_clock;
    void Run(platform::Event& stop);

    devicelink::DeviceChannel& channel_;
    mutable std::mutex lock_;
    std::optional<LedTable> pending_;  // guarded by lock_
    Clock::time_point offeredAt_;      // guarded by lock_
    StreamStats stats_;                // guarded by lock_
    platform::Event ready_{platform::ResetMode::Auto};
    platform::WorkerThread thread_{"light streamer"};
};

}  // namespace korvan::devices::keyboard
