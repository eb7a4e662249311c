#include "devsim/PollSchedule.h"

#include <algorithm>

namespace korvan::devsim {

PollSchedule::Clock::time_point PollSchedule::Due(std::uint64_t endpoint, Clock::time_point now) {
    auto [it, fresh] = lastDue_.try_emplace(endpoint, Clock::time_point{});
    Clock::time_point due = std::max(now, it->second);
    if (interval_.count() > 0) {
        // The first poll at or after `now`, and after the poll that took this endpoint's last
        // report.
        const auto sinceOrigin = std::max(now - origin_, Clock::duration::zero());
        const auto polls = (sinceOrigin + interval_ - std::chrono::nanoseconds(1)) / interval_;
        due = origin_ + polls * interval_;
        if (!fresh && due <= it->second) due = it->second + interval_;
    }
    it->second = due;
    return due;
}

}  // namespace korvan::devsim
