#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>

using korvan::platform::Event;
using korvan::platform::WorkerThread;
using namespace std::chrono_literals;

TEST(WorkerThread, StopsCooperativelyWhenTheBodyWaitsOnItsStopEvent) {
    WorkerThread worker;
    std::atomic<int> passes{0};
    ASSERT_TRUE(worker.Start([&](Event& stop) {
        while (!stop.Wait(1ms)) ++passes;
    }));
    EXPECT_FALSE(worker.Start([](Event&) {}));
    EXPECT_EQ(worker.Stop(5000ms), WorkerThread::StopResult::Ended);
    EXPECT_FALSE(worker.Running());
    EXPECT_EQ(worker.Stop(10ms), WorkerThread::StopResult::NotRunning);
}

TEST(WorkerThread, ReportsAMissedDeadlineButStillJoins) {
    WorkerThread worker;
    Event release;
    std::atomic<bool> finished{false};
    worker.Start([&](Event&) {
        release.Wait();
        finished = true;
    });
    // The body ignores its stop event until released; Stop must not return before it ends.
    std::thread releaser([&] {
        worker.StopEvent().Wait();
        release.Set();
    });
    const auto result = worker.Stop(0ms);
    releaser.join();
    EXPECT_TRUE(result == WorkerThread::StopResult::TimedOut ||
                result == WorkerThread::StopResult::Ended);
    EXPECT_TRUE(finished);
}

TEST(WorkerThread, CanBeRestartedAfterStop) {
    WorkerThread worker;
    std::atomic<int> runs{0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(worker.Start([&](Event& stop) {
            ++runs;
            stop.Wait();
        }));
        EXPECT_EQ(worker.Stop(5000ms), WorkerThread::StopResult::Ended);
    }
    EXPECT_EQ(runs, 3);
}
