#include "devices/keyboard/LightStreamer.h"

#include <array>

#include "devices/DeviceThreads.h"

namespace korvan::devices::keyboard {

void LightStreamer::Start() {
    if (thread_.Running()) return;
    thread_.Start([this](platform::Event& stop) { Run(stop); });
}

void LightStreamer::Stop() {
    StopDeviceThread(thread_, kLightThreadDeadline, [this] { ready_.Set(); });
}

void LightStreamer::Offer(const LedTable& frame) {
    {
        std::lock_guard guard(lock_);
        if (pending_) ++stats_.dropped;
        pending_ = frame;
        offeredAt_ = Clock::now();
    }
    ready_.Set();
}

StreamStats LightStreamer::Stats() const {
    std::lock_guard guard(lock_);
    return stats_;
}

void LightStreamer::Run(platform::Event& stop) {
    std::array<platform::Event*, 2> events{&stop, &ready_};
    while (platform::Event::WaitAny(events, std::nullopt) != 0) {
        std::optional<LedTable> frame;
        Clock::time_point offeredAt;
        {
            std::lock_guard guard(lock_);
            frame.swap(pending_);
            offeredAt = offeredAt_;
        }
        if (!frame) continue;
        if (channel_.busy()) {
            // Another exchange holds the device: this frame is not worth waiting for.
            std::lock_guard guard(lock_);
            ++stats_.dropped;
            continue;
        }
        const int result = channel_.StreamLight(std::span(*frame).first(kStreamFrameSize));
        const auto age =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - offeredAt);
        {
            std::lock_guard guard(lock_);
            if (result == devicelink::kResultSuccess) {
                ++stats_.sent;
                stats_.lastAge = age;
                stats_.maxAge = std::max(stats_.maxAge, age);
            } else {
                ++stats_.failed;
            }
        }
        if (result != devicelink::kResultSuccess && stop.Wait(kStreamFailurePause)) break;
    }
}

}  // namespace korvan::devices::keyboard
