/*
 * Exercises the virtual message loop that plays the UI thread. Timers and posted work run only
 * when the test advances its clock or pumps the queue, and messages sent from other threads wait
 * until the UI thread handles them. Further cases cover timers killed while firing, callbacks that
 * keep their owners alive, shutdown releasing blocked senders, control timers delivered as
 * paint-manager notifications, nested modal loops, and registered message numbers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SkinTestSupport.h"
#include "platform/Event.h"
#include "skin/Labels.h"

namespace korvan::skin {
namespace {

using test::SkinTest;
using ::testing::ElementsAre;

struct Target : IMessageTarget {
    // Records each message and its thread, and answers twice wParam so a sender can tell its
    // result came from here.
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        thread = std::this_thread::get_id();
        got.push_back({uMsg, wParam, lParam});
        return static_cast<LRESULT>(wParam) * 2;
    }
    struct Msg {
        UINT id;
        WPARAM w;
        LPARAM l;
    };
    std::vector<Msg> got;
    std::thread::id thread;
};

class MessageLoopTest : public SkinTest {};

TEST_F(MessageLoopTest, TimersAndPostedWorkRunInOrderOnTheVirtualClock) {
    std::vector<std::string> log;
    loop.SetTimer(100, [&] { log.push_back("t100@" + std::to_string(loop.Now())); });
    TimerId t30 = loop.SetTimer(30, [&] {
        log.push_back("t30@" + std::to_string(loop.Now()));
        loop.Post([&] { log.push_back("posted@" + std::to_string(loop.Now())); });
    });
    // Posted work runs before any timer. t30 fires at 30, 60 and 90, and the task each firing
    // posts runs at the same moment right after it. t100 fires at 100.
    loop.Post([&] { log.push_back("first"); });
    loop.AdvanceBy(29);
    EXPECT_THAT(log, ElementsAre("first"));
    loop.AdvanceBy(71);
    EXPECT_THAT(log, ElementsAre("first", "t30@30", "posted@30", "t30@60", "posted@60", "t30@90",
                                 "posted@90", "t100@100"));
    log.clear();
    // A second kill of the same id reports false. t100 keeps its period and fires again at 200.
    EXPECT_TRUE(loop.KillTimer(t30));
    EXPECT_FALSE(loop.KillTimer(t30));
    loop.AdvanceBy(100);
    EXPECT_THAT(log, ElementsAre("t100@200"));
}

TEST_F(MessageLoopTest, ATimerMayKillItselfOrOthersWhileFiring) {
    int a = 0, b = 0;
    TimerId tb = 0;
    TimerId ta = loop.SetTimer(10, [&] {
        ++a;
        loop.KillTimer(tb);
    });
    // ta and tb share a 10 ms period, but ta was set first, so at each moment it runs first and
    // kills tb before tb's turn. That gives a five firings (10 through 50) and b none. self fires
    // once at 5 and removes itself.
    tb = loop.SetTimer(10, [&] { ++b; });
    TimerId self = 0;
    self = loop.SetTimer(5, [&] { loop.KillTimer(self); });
    loop.AdvanceBy(50);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0);  // killed by the earlier timer of the same moment
    loop.KillTimer(ta);
    EXPECT_FALSE(loop.NextDue());
}

TEST_F(MessageLoopTest, SendFromAWorkerBlocksUntilTheUiThreadHandledIt) {
    Target target;
    WindowHandle window = loop.RegisterWindow(&target);
    // Sent on the UI thread, the handler runs at once and returns 4×2.
    EXPECT_EQ(loop.SendMessage(window, 3090, 4), 8);  // on the UI thread: direct
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = loop.SendMessage(window, 3091, 21); });
    // The worker blocks in SendMessage until this thread runs its queued message, so the join
    // succeeds and yields 21×2.
    ASSERT_TRUE(loop.WaitForPosted(std::chrono::seconds(10)));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    ASSERT_EQ(target.got.size(), 2u);
    EXPECT_EQ(target.got[1].id, 3091u);
    EXPECT_EQ(target.thread, std::this_thread::get_id());
    // Posts from other threads run on the UI thread too; unknown windows get nothing.
    std::thread poster([&] {
        // An unknown handle refuses posts and answers sends with 0.
        EXPECT_TRUE(loop.PostMessage(window, 7, 1, 2));
        EXPECT_FALSE(loop.PostMessage(window + 100, 7));
        EXPECT_EQ(loop.SendMessage(window + 100, 7), 0);
    });
    poster.join();
    loop.RunPending();
    EXPECT_EQ(target.got.size(), 3u);
    EXPECT_EQ(target.thread, std::this_thread::get_id());
    loop.UnregisterWindow(window);
}

TEST_F(MessageLoopTest, ACancelledSendReturnsAndIsNeverHandled) {
    Target target;
    WindowHandle window = loop.RegisterWindow(&target);
    platform::Event stop(platform::ResetMode::Manual);
    std::atomic<LRESULT> result{-1};
    // Setting stop makes the queued send return 0, and RunPending then drops the message instead
    // of handling it.
    std::thread worker([&] { result = loop.SendMessage(window, 3090, 5, 0, &stop); });
    while (!loop.HasPostedWork()) std::this_thread::yield();
    stop.Set();
    worker.join();
    EXPECT_EQ(result.load(), 0);
    loop.RunPending();
    EXPECT_TRUE(target.got.empty());
    loop.UnregisterWindow(window);
}

TEST(MessageLoopLifetimeTest, DestroyingTheLoopReleasesWaitingSenders) {
    auto loop = std::make_unique<VirtualMessageLoop>();
    Target target;
    WindowHandle window = loop->RegisterWindow(&target);
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = loop->SendMessage(window, 1, 5); });
    while (!loop->HasPostedWork()) std::this_thread::yield();
    // Destroying the loop while a send waits makes the send return 0 without reaching the target.
    loop.reset();
    worker.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(target.got.empty());
}

// Owned by its own timer's callback (as a command that waits owns itself) and kills its timers
// when it goes, like every owner of a timer does.
class TimerOwner {
  public:
    TimerOwner(IMessageLoop& loop, int& destroyed) : loop_(loop), destroyed_(destroyed) {}
    ~TimerOwner() {
        // Kills every timer it started, then counts its own end.
        for (const TimerId timer : timers_) loop_.KillTimer(timer);
        ++destroyed_;
    }
    // A timer whose callback holds `self`; a second one that `self` also kills.
    static void Start(IMessageLoop& loop, int& destroyed) {
        auto self = std::make_shared<TimerOwner>(loop, destroyed);
        // The callback's copy of self is the owner's only holder, so the owner lives exactly as
        // long as that callback.
        self->timers_.push_back(loop.SetTimer(10, [self] {}));
        self->timers_.push_back(loop.SetTimer(1000, [] {}));
    }

  private:
    IMessageLoop& loop_;
    int& destroyed_;
    std::vector<TimerId> timers_;
};

TEST(MessageLoopLifetimeTest, TimersWhoseOwnersKillTimersDieWithTheLoop) {
    int destroyed = 0;
    {
        VirtualMessageLoop loop;
        // Each 10 ms timer fires twice in 25 ms without freeing its owner. Only the loop's
        // destruction frees the callbacks and so ends all three owners.
        for (int i = 0; i < 3; ++i) TimerOwner::Start(loop, destroyed);
        loop.AdvanceBy(25);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 3);
}

TEST_F(MessageLoopTest, KillingATimerMayEndAnOwnerThatKillsOtherTimers) {
    int destroyed = 0;
    TimerOwner::Start(loop, destroyed);
    const TimerId first = loop.SetTimer(5, [] {});  // the first id after the owner's two
    ASSERT_GE(first, 3u);
    // The first timer's callback holds the owner: killing it ends the owner, which kills both.
    EXPECT_TRUE(loop.KillTimer(first - 2));
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(loop.KillTimer(first - 1));
    EXPECT_TRUE(loop.KillTimer(first));
    EXPECT_FALSE(loop.NextDue());
}

TEST(MessageLoopLifetimeTest, ALoopThatShutDownTakesNoTimers) {
    int destroyed = 0;
    auto loop = std::make_unique<VirtualMessageLoop>();
    IMessageLoop& base = *loop;
    struct Rearm {
        IMessageLoop& loop;
        int& destroyed;
        // Set up again from its destructor, as a closing owner might.
        ~Rearm() {
            ++destroyed;
            // Runs while the loop shuts down, so SetTimer returns 0 instead of an id.
            EXPECT_EQ(loop.SetTimer(10, [] {}), 0u);
        }
    };
    auto rearm = std::make_shared<Rearm>(base, destroyed);
    base.SetTimer(10, [rearm] {});
    // Leaves the timer's callback as Rearm's only holder.
    rearm.reset();
    loop.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(MessageLoopTest, ControlTimersNotifyPerControlAndId) {
    ASSERT_NE(Attach("<VerticalLayout><Button name='a'/><Button name='b'/></VerticalLayout>"),
              nullptr);
    CControlUI* a = pm.FindControl("a");
    CControlUI* b = pm.FindControl("b");
    // Within 50 ms the order is b at 20, a's 1003 at 30, b at 40, and a's 1002 at 50. Each timer's
    // id arrives in wParam.
    pm.SetTimer(a, 1002, 50);
    pm.SetTimer(b, 1002, 20);
    pm.SetTimer(a, 1003, 30);
    loop.AdvanceBy(50);
    std::vector<std::string> fired;
    for (const auto& h : recorder.heard) fired.push_back(h.sender + "/" + std::to_string(h.wParam));
    EXPECT_THAT(fired, ElementsAre("b/1002", "a/1003", "b/1002", "a/1002"));
    recorder.heard.clear();
    // Restarted at 50 with a 500 ms period, a's 1002 next fires at 550, just after the 499 ms
    // wait.
    pm.SetTimer(a, 1002, 500);  // restarting replaces the old period
    EXPECT_TRUE(pm.KillTimer(b, 1002));
    EXPECT_FALSE(pm.KillTimer(b, 1002));
    pm.KillTimer(a, 1003);
    loop.AdvanceBy(499);
    EXPECT_TRUE(recorder.heard.empty());
    loop.AdvanceBy(1);
    EXPECT_EQ(recorder.heard.size(), 1u);
}

TEST_F(MessageLoopTest, AWorkerThreadMayStartAControlTimer) {
    ASSERT_NE(Attach("<VerticalLayout><Button name='tab'/></VerticalLayout>"), nullptr);
    CControlUI* tab = pm.FindControl("tab");
    // Set off the UI thread, the timer is only queued, and HasTimer sees it after RunPending.
    std::thread listener([&] { pm.SetTimer(tab, 1002, 50); });
    listener.join();
    loop.RunPending();  // the timer is set on the UI thread now
    EXPECT_TRUE(pm.HasTimer(tab, 1002));
    loop.AdvanceBy(50);
    ASSERT_EQ(recorder.heard.size(), 1u);
    EXPECT_EQ(recorder.heard[0].type, "timer");
}

TEST_F(MessageLoopTest, ReArmingARunningTimerKeepsItsPhase) {
    ASSERT_NE(Attach("<VerticalLayout><Button name='tab'/></VerticalLayout>"), nullptr);
    CControlUI* tab = pm.FindControl("tab");
    // A listener re-arms the 50 ms refresh on every device event, here every 10 ms.
    pm.SetTimer(tab, 1002, 50);
    std::vector<std::uint64_t> fired;
    struct Stamp : INotifyUI {
        std::vector<std::uint64_t>& fired;
        VirtualMessageLoop& loop;
        Stamp(std::vector<std::uint64_t>& f, VirtualMessageLoop& l) : fired(f), loop(l) {}
        void Notify(TNotifyUI&) override { fired.push_back(loop.Now()); }
    } stamp(fired, loop);
    pm.AddNotifier(&stamp);
    for (int i = 0; i < 12; ++i) {
        loop.AdvanceBy(10);
        // Re-arming with the same period leaves the schedule alone, so the timer still fires at 50
        // and 100.
        pm.SetTimer(tab, 1002, 50);
    }
    EXPECT_THAT(fired, ElementsAre(50u, 100u));
    // Another period restarts it.
    pm.SetTimer(tab, 1002, 30);
    loop.AdvanceBy(29);
    EXPECT_EQ(fired.size(), 2u);
    loop.AdvanceBy(1);
    EXPECT_EQ(fired.size(), 3u);
    pm.RemoveNotifier(&stamp);
}

TEST_F(MessageLoopTest, WorkQueuedBeforeAModalLoopRunsInsideIt) {
    Target target;
    WindowHandle window = loop.RegisterWindow(&target);
    std::vector<std::string> log;
    bool boxOpen = false;
    // The first task opens a "message box" that stays open until message 3090 was handled;
    // that message (a worker's send takes the same queue) is queued behind it.
    loop.Post([&] {
        boxOpen = true;
        bool closed = loop.RunUntil([&] { return !target.got.empty(); });
        log.push_back(closed ? "box closed by 3090" : "box gave up");
        boxOpen = false;
    });
    loop.Post([&] { log.push_back(boxOpen ? "second inside" : "second after"); });
    ASSERT_TRUE(loop.PostMessage(window, 3090, 5));
    loop.RunPending();
    EXPECT_THAT(log, ElementsAre("second inside", "box closed by 3090"));
    ASSERT_EQ(target.got.size(), 1u);
    loop.UnregisterWindow(window);
}

TEST(RegisteredMessageTest, OneNumberPerName) {
    // A name always maps back to the same number, numbers start at kFirstRegistered, and an
    // unregistered number has an empty name.
    UINT a = RegisterWindowMessage("KORVAN K7");
    UINT b = RegisterWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF15}");
    EXPECT_GE(a, msg::kFirstRegistered);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage("KORVAN K7"), a);
    EXPECT_EQ(RegisteredMessageName(b), "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}");
    EXPECT_EQ(RegisteredMessageName(5), "");
}

}  // namespace
}  // namespace korvan::skin
