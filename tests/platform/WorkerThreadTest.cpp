#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "TestFiles.h"
#include "platform/DebugLog.h"

using korvan::platform::Event;
using korvan::platform::WorkerThread;
using namespace std::chrono_literals;

TEST(WorkerThread, StopsCooperativelyWhenTheBodyWaitsOnItsStopEvent) {
    WorkerThread worker("passes");
    std::atomic<int> passes{0};
    ASSERT_TRUE(worker.Start([&](Event& stop) {
        while (!stop.Wait(1ms)) ++passes;
    }));
    EXPECT_FALSE(worker.Start([](Event&) {}));
    EXPECT_EQ(worker.Stop(5000ms), WorkerThread::StopResult::Ended);
    EXPECT_FALSE(worker.Running());
    EXPECT_EQ(worker.Stop(10ms), WorkerThread::StopResult::NotRunning);
}

TEST(WorkerThread, AThreadPastItsDeadlineIsLeftNamedAndNotStartedTwice) {
    korvan::platform::ScopedDebugCapture debug;
    // What the stuck body uses is its own: it outlives the worker object.
    auto release = std::make_shared<Event>(korvan::platform::ResetMode::Manual);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::atomic<int> restarts{0};
    {
        WorkerThread worker("stuck reader");
        // The body ignores its stop event, as one blocked in a read or an open would.
        ASSERT_TRUE(worker.Start([release, finished](Event&) {
            release->Wait();
            *finished = true;
        }));
        // A Stop that waited for the body would never return: released after five seconds, it
        // fails below instead of hanging.
        Event stopped(korvan::platform::ResetMode::Manual);
        std::thread rescue([&] {
            if (!stopped.Wait(5s)) release->Set();
        });
        EXPECT_EQ(worker.Stop(0ms), WorkerThread::StopResult::TimedOut);
        stopped.Set();
        rescue.join();
        EXPECT_FALSE(*finished);  // Stop returned while the body still blocks
        EXPECT_FALSE(worker.Running());
        EXPECT_TRUE(debug.Contains("thread stuck reader did not end within 0 ms"));
        // Never two bodies at once: no new thread while the left one runs.
        EXPECT_FALSE(worker.Start([&](Event&) { ++restarts; }));
        release->Set();
        ASSERT_TRUE(korvan::test::Eventually([&] { return finished->load(); }));
        // Once it has ended, the worker starts again.
        ASSERT_TRUE(korvan::test::Eventually([&] {
            return worker.Start([&](Event& stop) {
                ++restarts;
                stop.Wait();
            });
        }));
        EXPECT_EQ(worker.Stop(5000ms), WorkerThread::StopResult::Ended);
    }
    EXPECT_EQ(restarts, 1);
}

TEST(WorkerThread, ALeftThreadOutlivesItsWorkerObject) {
    auto release = std::make_shared<Event>(korvan::platform::ResetMode::Manual);
    auto ended = std::make_shared<Event>(korvan::platform::ResetMode::Manual);
    auto gone = std::make_shared<Event>(korvan::platform::ResetMode::Manual);
    // A destructor that waited for the body would never return: released after five seconds,
    // it fails below instead of hanging.
    std::thread rescue([release, gone] {
        if (!gone->Wait(5s)) release->Set();
    });
    {
        WorkerThread worker("stuck open");
        worker.Start([release, ended, gone](Event& stop) {
            release->Wait();
            // Its own stop event is still there to look at.
            if (stop.IsSet() && gone->IsSet()) ended->Set();
        });
    }  // the destructor's deadline passes; the object goes, the thread stays
    gone->Set();
    rescue.join();
    release->Set();
    EXPECT_TRUE(ended->Wait(5000ms));
}

TEST(WorkerThread, CanBeRestartedAfterStop) {
    WorkerThread worker("runs");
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
