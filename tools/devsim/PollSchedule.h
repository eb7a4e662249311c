#pragma once
// When an input report reaches the host. A USB host polls an interrupt IN endpoint once per
// interval (1 ms at full speed); a report waits for the next poll, and one poll carries at most one
// report of an endpoint, so a burst leaves one report per interval in the order it was made.
// An interval of 0 delivers at once, still in order.
#include <chrono>
#include <cstdint>
#include <map>

namespace korvan::devsim {

class PollSchedule {
  public:
    using Clock = std::chrono::steady_clock;

    explicit PollSchedule(Clock::time_point origin = Clock::now(),
                          std::chrono::nanoseconds interval = std::chrono::milliseconds(1))
        : origin_(origin), interval_(interval) {}

    // Polls keep to the grid origin + k x interval.
    void SetInterval(std::chrono::nanoseconds interval) { interval_ = interval; }
    std::chrono::nanoseconds Interval() const { return interval_; }
    // The poll that carries a report made at `now` on `endpoint` (any number naming it).
    Clock::time_point Due(std::uint64_t endpoint, Clock::time_point now);

  private:
    Clock::time_point origin_;
    std::chrono::nanoseconds interval_;
    std::map<std::uint64_t, Clock::time_point> lastDue_;
};

}  // namespace korvan::devsim
