#include <future>
#include <thread>

#include "SkinQtTestSupport.h"

namespace korvan::skin::qt::test {
namespace {

class DoublingTarget : public IMessageTarget {
  public:
    LRESULT HandleMessage(UINT, WPARAM wParam, LPARAM) override {
        handledOn = std::this_thread::get_id();
        return static_cast<LRESULT>(wParam * 2);
    }
    std::thread::id handledOn;
};

using QtMessageLoopTest = RendererTest;

TEST_F(QtMessageLoopTest, PostedWorkRunsInOrderAndTimersRepeatUntilKilled) {
    std::vector<int> order;
    for (int i = 1; i <= 3; ++i) loop->Post([&order, i] { order.push_back(i); });
    int fired = 0;
    TimerId timer = loop->SetTimer(5, [&] { ++fired; });
    ASSERT_TRUE(WaitFor([&] { return fired >= 3; }));
    EXPECT_THAT(order, ::testing::ElementsAre(1, 2, 3));
    EXPECT_TRUE(loop->KillTimer(timer));
    int stopped = fired;
    bool later = false;
    loop->SetTimer(20, [&] { later = true; });
    ASSERT_TRUE(WaitFor([&] { return later; }));
    EXPECT_EQ(fired, stopped);
}

TEST_F(QtMessageLoopTest, SendFromAWorkerIsHandledOnTheUiThread) {
    DoublingTarget target;
    WindowHandle window = loop->RegisterWindow(&target);
    auto result = std::async(std::launch::async,
                             [&] { return loop->SendMessage(window, msg::kUser, 21, 0); });
    ASSERT_TRUE(WaitFor(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(result.get(), 42);
    EXPECT_EQ(target.handledOn, std::this_thread::get_id());
    // A post from a worker wakes the loop as well.
    bool posted = false;
    std::thread([&] { loop->PostMessage(window, msg::kUser, 1); }).join();
    loop->Post([&] { posted = true; });
    EXPECT_TRUE(WaitFor([&] { return posted; }));
    loop->UnregisterWindow(window);
}

TEST_F(QtMessageLoopTest, RunEndsWithTheQuitCodeAndCanRunAgain) {
    TimerId timer = 0;
    timer = loop->SetTimer(5, [&] {
        loop->KillTimer(timer);
        loop->Quit(7);
    });
    EXPECT_EQ(loop->Run(), 7);
    EXPECT_FALSE(loop->IsQuitting());
    loop->Post([this] { loop->Quit(3); });
    EXPECT_EQ(loop->Run(), 3);
}

TEST_F(QtMessageLoopTest, NestedRunEndsWhenDoneOrWhenQuitting) {
    bool done = false;
    TimerId timer = loop->SetTimer(5, [&] { done = true; });
    EXPECT_TRUE(loop->RunUntil([&] { return done; }));
    loop->KillTimer(timer);

    loop->Post([this] { loop->Quit(0); });
    EXPECT_FALSE(loop->RunUntil([] { return false; }));
}

TEST_F(QtMessageLoopTest, TimersWhoseOwnersKillTimersDieWithTheLoop) {
    // Owned by its own timer's callback, as a command that waits owns itself.
    struct Owner {
        Owner(IMessageLoop& l, int& d) : loop(l), destroyed(d) {}
        IMessageLoop& loop;
        int& destroyed;
        std::vector<TimerId> timers;
        ~Owner() {
            for (const TimerId timer : timers) loop.KillTimer(timer);
            ++destroyed;
        }
    };
    int destroyed = 0;
    for (int i = 0; i < 3; ++i) {
        auto owner = std::make_shared<Owner>(*loop, destroyed);
        owner->timers.push_back(loop->SetTimer(5, [owner] {}));
        owner->timers.push_back(loop->SetTimer(1000, [] {}));
    }
    int fired = 0;
    loop->SetTimer(5, [&] { ++fired; });
    ASSERT_TRUE(WaitFor([&] { return fired >= 2; }));
    EXPECT_EQ(destroyed, 0);
    CPaintManagerUI::SetMessageLoop(nullptr);
    loop.reset();
    EXPECT_EQ(destroyed, 3);
}

}  // namespace
}  // namespace korvan::skin::qt::test
