/*
 * A message loop core shared by windows, posted work and timers, with a virtual-clock loop built
 * on it. Callers on any thread post tasks or send messages; the UI thread drains them in rounds
 * through RunDue, then fires due timers. A single mutex guards the window table, task queue,
 * timers and quit state, and every callback runs with it released. SendMessage from another thread
 * blocks on a shared SendState until the task runs, the loop shuts down, or its cancel event
 * fires. VirtualMessageLoop advances its clock only through AdvanceBy and PumpIdle, so timers fire
 * deterministically.
 */
#include "skin/MessageLoop.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/DebugLog.h"
#include "platform/Event.h"

namespace korvan::skin {

namespace {

struct RegisteredMessages {
    std::mutex mutex;
    std::unordered_map<std::string, UINT> byName;
    std::vector<std::string> names;
};

// A function-local static, so the table is built on first use from any thread.
RegisteredMessages& Registered() {
    static RegisteredMessages table;
    return table;
}

// Shared by a sending worker and the task that handles its message on the UI thread.
struct SendState {
    // Guards started and abandoned, so a sender that gives up and a task that begins cannot both
    // proceed.
    std::mutex mutex;
    bool started = false;
    bool abandoned = false;
    LRESULT result = 0;
    // A manual-reset event, so it stays set for a waiter that arrives after it was set.
    platform::Event done{platform::ResetMode::Manual};
};

}  // namespace

UINT RegisterWindowMessage(std::string_view name) {
    auto& table = Registered();
    std::lock_guard lock(table.mutex);
    auto it = table.byName.find(std::string(name));
    if (it != table.byName.end()) return it->second;
    // Ids follow registration order: the first name gets kFirstRegistered, the next one more, and
    // a repeated name gets its earlier id back.
    UINT id = msg::kFirstRegistered + static_cast<UINT>(table.names.size());
    table.byName.emplace(std::string(name), id);
    table.names.emplace_back(name);
    return id;
}

std::string RegisteredMessageName(UINT message) {
    auto& table = Registered();
    std::lock_guard lock(table.mutex);
    // Unknown or unregistered ids give an empty string.
    if (message < msg::kFirstRegistered) return {};
    std::size_t index = message - msg::kFirstRegistered;
    return index < table.names.size() ? table.names[index] : std::string();
}

MessageLoopCore::MessageLoopCore() : uiThread_(std::this_thread::get_id()) {}

MessageLoopCore::~MessageLoopCore() {
    Shutdown();
}

// Repeats until a pass finds no tasks and no timers. Left-over tasks are never run; only their
// discard is called, which wakes any blocked sender. The swapped-out timers are destroyed at the
// end of each pass.
void MessageLoopCore::Shutdown() {
    // What is left goes outside the table and the lock: a timer's callback may own objects
    // whose destructors kill timers or post work on this loop.
    for (;;) {
        std::deque<Task> left;
        std::map<TimerId, Timer> timers;
        {
            std::lock_guard lock(mutex_);
            // From here on, Enqueue discards new work at once and SetTimer refuses.
            closed_ = true;
            left.swap(posted_);
            timers.swap(timers_);
        }
        if (left.empty() && timers.empty()) return;
        for (auto& task : left) {
            if (task.discard) task.discard();
        }
    }
}

void MessageLoopCore::BindToCurrentThread() {
    std::lock_guard lock(mutex_);
    uiThread_ = std::this_thread::get_id();
}

bool MessageLoopCore::IsUiThread() const {
    std::lock_guard lock(mutex_);
    return uiThread_ == std::this_thread::get_id();
}

void MessageLoopCore::Enqueue(Task task) {
    std::unique_lock lock(mutex_);
    if (closed_) {
        lock.unlock();
        // Called after unlocking, because a discard may itself use the loop.
        if (task.discard) task.discard();
        return;
    }
    posted_.push_back(std::move(task));
    Wake();
}

void MessageLoopCore::Post(Work work) {
    if (work) Enqueue(Task{std::move(work), nullptr});
}

WindowHandle MessageLoopCore::RegisterWindow(IMessageTarget* target) {
    std::lock_guard lock(mutex_);
    WindowHandle handle = nextWindow_++;
    windows_.emplace(handle, target);
    return handle;
}

void MessageLoopCore::UnregisterWindow(WindowHandle window) {
    std::lock_guard lock(mutex_);
    windows_.erase(window);
}

bool MessageLoopCore::IsWindow(WindowHandle window) const {
    std::lock_guard lock(mutex_);
    return windows_.contains(window);
}

LRESULT MessageLoopCore::Dispatch(WindowHandle window, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    IMessageTarget* target = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(window);
        if (it != windows_.end()) target = it->second;
    }
    return target ? target->HandleMessage(uMsg, wParam, lParam) : 0;
}

LRESULT MessageLoopCore::SendMessage(WindowHandle window, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                     platform::Event* cancel) {
    // On the UI thread the message is dispatched directly; queueing it and then waiting would
    // block the only thread that runs the queue.
    if (IsUiThread()) return Dispatch(window, uMsg, wParam, lParam);
    if (!IsWindow(window)) return 0;
    auto state = std::make_shared<SendState>();
    Task task;
    task.run = [this, state, window, uMsg, wParam, lParam] {
        {
            std::lock_guard lock(state->mutex);
            // A sender that gave up before the task began has already returned 0, so the message
            // is not dispatched.
            if (state->abandoned) return;
            state->started = true;
        }
        LRESULT result = Dispatch(window, uMsg, wParam, lParam);
        std::lock_guard lock(state->mutex);
        state->result = result;
        state->done.Set();
    };
    // Runs when the loop shuts down with the task still queued; the sender wakes and returns the
    // default result 0.
    task.discard = [state] { state->done.Set(); };
    Enqueue(std::move(task));
    if (cancel == nullptr) {
        state->done.Wait();
    } else if (platform::Event::WaitAny({&state->done, cancel}) != 0) {
        std::unique_lock lock(state->mutex);
        if (!state->started) {
            state->abandoned = true;
            return 0;
        }
        lock.unlock();
        state->done.Wait();
    }
    std::lock_guard lock(state->mutex);
    return state->result;
}

bool MessageLoopCore::PostMessage(WindowHandle window, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window)) return false;
    // The window is checked now and looked up again when the task runs; Dispatch returns 0 if it
    // has gone by then.
    Post([this, window, uMsg, wParam, lParam] { Dispatch(window, uMsg, wParam, lParam); });
    return true;
}

TimerId MessageLoopCore::SetTimer(std::uint32_t periodMs, Work fire) {
    TimerId id;
    {
        std::unique_lock lock(mutex_);
        if (closed_) {
            lock.unlock();
            // Returning here destroys `fire` with the lock already released.
            return 0;  // `fire` goes here, outside the lock; 0 names no timer
        }
        id = nextTimer_++;
        // A zero period becomes 1 ms. The first firing is one period from now.
        std::uint32_t period = std::max<std::uint32_t>(periodMs, 1);
        timers_.emplace(
            id, Timer{ClockNow() + period, period, std::make_shared<Work>(std::move(fire))});
    }
    Wake();
    return id;
}

bool MessageLoopCore::KillTimer(TimerId timer) {
    std::map<TimerId, Timer>::node_type killed;
    {
        std::lock_guard lock(mutex_);
        // Extracting the node keeps ownership of the callback until the function returns.
        killed = timers_.extract(timer);
    }
    // The callback is destroyed outside the lock: what it owns may kill other timers.
    return !killed.empty();
}

void MessageLoopCore::Quit(int exitCode) {
    std::lock_guard lock(mutex_);
    quitting_ = true;
    exitCode_ = exitCode;
    // A closed loop is not woken.
    if (!closed_) Wake();
}

bool MessageLoopCore::IsQuitting() const {
    std::lock_guard lock(mutex_);
    return quitting_;
}

int MessageLoopCore::ExitCode() const {
    std::lock_guard lock(mutex_);
    return exitCode_;
}

void MessageLoopCore::ResetQuit() {
    std::lock_guard lock(mutex_);
    quitting_ = false;
}

std::size_t MessageLoopCore::RunDue() {
    std::size_t ran = 0;
    std::size_t batch = 0;
    {
        std::lock_guard lock(mutex_);
        // The batch size is fixed at the start: if 3 tasks are queued and the first posts 2 more,
        // only 3 run this round.
        batch = posted_.size();
    }
    // Work posted meanwhile waits for the next round; work taken by a nested loop is not
    // waited for twice.
    for (std::size_t i = 0; i < batch; ++i) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) break;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        task.run();
        ++ran;
    }
    // Timers due now, earliest first; each fires at most once per round.
    std::vector<std::pair<std::uint64_t, TimerId>> due;
    {
        std::lock_guard lock(mutex_);
        std::uint64_t now = ClockNow();
        for (const auto& [id, timer] : timers_) {
            if (timer.due <= now) due.emplace_back(timer.due, id);
        }
    }
    std::sort(due.begin(), due.end());
    for (const auto& [when, id] : due) {
        std::shared_ptr<Work> fire;
        {
            std::lock_guard lock(mutex_);
            auto it = timers_.find(id);
            if (it == timers_.end()) continue;  // killed by an earlier callback
            std::uint64_t now = ClockNow();
            // The next due time is set before firing. Missed periods are not made up: with period
            // 10, due 100 and now 135, due becomes 110, which is not after now, so it jumps to 145
            // and the timer fires once.
            it->second.due += it->second.period;
            if (it->second.due <= now) it->second.due = now + it->second.period;
            fire = it->second.fire;
        }
        (*fire)();
        ++ran;
    }
    // Counts both tasks and timer firings; 0 means the round did nothing.
    return ran;
}

// The earliest due time of any timer, or nullopt when there are none.
std::optional<std::uint64_t> MessageLoopCore::NextDue() const {
    std::lock_guard lock(mutex_);
    std::optional<std::uint64_t> next;
    for (const auto& [id, timer] : timers_) {
        if (!next || timer.due < *next) next = timer.due;
    }
    return next;
}

bool MessageLoopCore::HasPostedWork() const {
    std::lock_guard lock(mutex_);
    return !posted_.empty();
}

// ---- VirtualMessageLoop ----

VirtualMessageLoop::VirtualMessageLoop()
    : woken_(std::make_unique<platform::Event>(platform::ResetMode::Auto)) {}

VirtualMessageLoop::~VirtualMessageLoop() {
    Shutdown();
}

// Virtual time in milliseconds that never advances on its own.
std::uint64_t VirtualMessageLoop::ClockNow() const {
    return now_.load();
}

// An auto-reset event, so one wake releases one WaitForPosted.
void VirtualMessageLoop::Wake() {
    woken_->Set();
}

void VirtualMessageLoop::RunPending() {
    // A bound on rounds keeps a task that always re-posts itself from hanging a test.
    constexpr int kMaxRounds = 100000;
    for (int round = 0; round < kMaxRounds; ++round) {
        // Stops once a round runs nothing and no work is queued, which lets timers due at the
        // current time keep firing.
        if (RunDue() == 0 && !HasPostedWork()) return;
    }
    platform::DebugOutput("VirtualMessageLoop: work keeps re-posting itself; round limit reached");
}

void VirtualMessageLoop::AdvanceBy(std::chrono::milliseconds span) {
    std::uint64_t target =
        now_.load() + static_cast<std::uint64_t>(std::max<long long>(span.count(), 0));
    RunPending();
    for (;;) {
        auto next = NextDue();
        if (!next || *next > target) break;
        // The clock steps to each due time in turn, so timers fire at their own times. With now 0,
        // a 30 ms period and a 100 ms span, they fire at 30, 60 and 90, and the clock ends at 100.
        // max keeps the clock from going back.
        now_.store(std::max(now_.load(), *next));
        RunPending();
    }
    now_.store(target);
    RunPending();
}

bool VirtualMessageLoop::WaitForPosted(std::chrono::milliseconds deadline) {
    // Waits only when nothing is queued; false means the deadline passed without a wake.
    if (!HasPostedWork() && !woken_->Wait(deadline)) return false;
    RunPending();
    return true;
}

bool VirtualMessageLoop::PumpIdle(const std::function<bool()>& done) {
    for (;;) {
        RunPending();
        if (done()) return true;
        if (IsQuitting()) return false;
        auto next = NextDue();
        // With no timers left and nothing run, done can never become true, so the loop returns
        // false instead of hanging.
        if (!next) {
            platform::DebugOutput("VirtualMessageLoop: nothing left to run; leaving the loop");
            return false;
        }
        // Jumps straight to the next timer instead of waiting for real time.
        now_.store(std::max(now_.load(), *next));
    }
}

int VirtualMessageLoop::Run() {
    PumpIdle([this] { return IsQuitting(); });
    int code = ExitCode();
    // Clears the quit flag so the loop can be run again.
    ResetQuit();
    return code;
}

bool VirtualMessageLoop::RunUntil(const std::function<bool()>& done) {
    return PumpIdle(done);
}

}  // namespace korvan::skin
