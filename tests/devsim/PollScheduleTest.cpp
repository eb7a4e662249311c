#include "devsim/PollSchedule.h"

#include <gtest/gtest.h>

namespace korvan::devsim {
namespace {

using namespace std::chrono_literals;
using Clock = PollSchedule::Clock;

TEST(PollSchedule, ReportsWaitForTheNextPollOneReportPerPollAndEndpoint) {
    const Clock::time_point origin{};
    PollSchedule polls(origin, 1ms);
    EXPECT_EQ(polls.Due(4, origin + 300us), origin + 1ms);
    EXPECT_EQ(polls.Due(4, origin + 400us), origin + 2ms) << "the 1 ms poll is taken";
    EXPECT_EQ(polls.Due(3, origin + 500us), origin + 1ms) << "another endpoint has its own polls";
    EXPECT_EQ(polls.Due(4, origin + 5ms), origin + 5ms) << "a report made on a poll leaves with it";
    EXPECT_EQ(polls.Due(4, origin + 10200us), origin + 11ms);
}

TEST(PollSchedule, ZeroIntervalDeliversAtOnceAndChangesKeepTheOrder) {
    const Clock::time_point origin{};
    PollSchedule polls(origin, 0ms);
    EXPECT_EQ(polls.Due(1, origin + 7us), origin + 7us);

    polls.SetInterval(10ms);
    const auto slow = polls.Due(1, origin + 1ms);
    EXPECT_EQ(slow, origin + 10ms);
    polls.SetInterval(0ms);
    EXPECT_EQ(polls.Due(1, origin + 2ms), slow) << "never ahead of a report made earlier";
}

}  // namespace
}  // namespace korvan::devsim
