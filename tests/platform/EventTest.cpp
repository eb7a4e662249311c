#include "platform/Event.h"

#include <gtest/gtest.h>

#include <thread>

using korvan::platform::Event;
using korvan::platform::ResetMode;
using namespace std::chrono_literals;

TEST(Event, AutoResetIsConsumedByOneWaitManualResetStays) {
    Event autoEvent(ResetMode::Auto, true);
    EXPECT_TRUE(autoEvent.Wait(0ms));
    EXPECT_FALSE(autoEvent.Wait(0ms));

    Event manual(ResetMode::Manual, true);
    EXPECT_TRUE(manual.Wait(0ms));
    EXPECT_TRUE(manual.Wait(0ms));
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());
}

TEST(Event, WaitAnyReturnsTheSignalledIndexOrTimesOut) {
    Event a, b(ResetMode::Manual);
    EXPECT_EQ(Event::WaitAny({&a, &b}, 0ms), -1);
    b.Set();
    EXPECT_EQ(Event::WaitAny({&a, &b}, 0ms), 1);
    a.Set();
    EXPECT_EQ(Event::WaitAny({&a, &b}, 0ms), 0);
}

TEST(Event, SetFromAnotherThreadWakesAnUnlimitedWait) {
    Event e;
    std::thread setter([&] { e.Set(); });
    EXPECT_TRUE(e.Wait());
    setter.join();
}

TEST(Event, RepeatedSetsCountAsOne) {
    Event e;
    e.Set();
    e.Set();
    EXPECT_TRUE(e.Wait(0ms));
    EXPECT_FALSE(e.Wait(0ms));
}
