#pragma once
// The UI thread's message loop. IMessageLoop is what windows and controls use: posted work,
// window messages (blocking send from any thread, post), timers, the tick count, nested loops for
// modal windows and quitting. MessageLoopCore implements the queues, the timer table and the
// window registry once; an implementation only supplies the clock, a wake-up and the waiting:
// VirtualMessageLoop (tests, virtual clock) and the Qt-driven loop of the renderer.
//
// A driven implementation follows this contract: ClockNow() is a monotonic millisecond count;
// Wake() (any thread, lock held) only schedules a queued call on the UI thread; that call runs
// RunDue() and then arms one single-shot timer for NextDue(); Run() runs the event loop until
// Quit; RunUntil() runs a nested event loop that leaves once done() holds after a RunDue() (or
// when Quit was asked). Its destructor calls Shutdown() first.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "skin/UIDefs.h"

namespace korvan::platform {
class Event;
}

namespace korvan::skin {

// Anything that receives window messages (windows register themselves).
class IMessageTarget {
  public:
    virtual ~IMessageTarget() = default;
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) = 0;
};

using TimerId = std::uint64_t;

class IMessageLoop {
  public:
    using Work = std::function<void()>;
    virtual ~IMessageLoop() = default;

    // Runs `work` on the UI thread, after work posted before it. Any thread.
    virtual void Post(Work work) = 0;

    // Window registry. Register/Unregister on the UI thread; IsWindow from any thread.
    virtual WindowHandle RegisterWindow(IMessageTarget* target) = 0;
    virtual void UnregisterWindow(WindowHandle window) = 0;
    virtual bool IsWindow(WindowHandle window) const = 0;

    // Delivers a message to the window's HandleMessage and returns its result. On the UI thread
    // the call is direct; from another thread it waits until the UI thread has handled it. A set
    // `cancel` event ends the wait early with 0 (a handler already running is waited for, so
    // parameters pointing into the caller's memory stay valid). 0 for an unknown window.
    virtual LRESULT SendMessage(WindowHandle window, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                platform::Event* cancel) = 0;
    LRESULT SendMessage(WindowHandle window, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(window, uMsg, wParam, lParam, nullptr);
    }
    // Queues the message; false when the window does not exist. Any thread.
    virtual bool PostMessage(WindowHandle window, UINT uMsg, WPARAM wParam = 0,
                             LPARAM lParam = 0) = 0;

    // Periodic timer; first firing `periodMs` from now. Any thread; callbacks run on the UI thread.
    // 0 (no timer) once the loop has shut down.
    virtual TimerId SetTimer(std::uint32_t periodMs, Work fire) = 0;
    virtual bool KillTimer(TimerId timer) = 0;

    // Milliseconds since an arbitrary start (the tick count).
    virtual std::uint64_t Now() const = 0;
    virtual bool IsUiThread() const = 0;

    // Runs until Quit; returns the exit code.
    virtual int Run() = 0;
    virtual void Quit(int exitCode) = 0;
    virtual bool IsQuitting() const = 0;
    // Nested loop (modal windows): runs until `done` is true. False when the loop could never
    // get there (quit, or nothing left that could change it).
    virtual bool RunUntil(const std::function<bool()>& done) = 0;
};

class MessageLoopCore : public IMessageLoop {
  public:
    MessageLoopCore();
    ~MessageLoopCore() override;
    MessageLoopCore(const MessageLoopCore&) = delete;
    MessageLoopCore& operator=(const MessageLoopCore&) = delete;

    void Post(Work work) override;
    WindowHandle RegisterWindow(IMessageTarget* target) override;
    void UnregisterWindow(WindowHandle window) override;
    bool IsWindow(WindowHandle window) const override;
    using IMessageLoop::SendMessage;
    LRESULT SendMessage(WindowHandle window, UINT uMsg, WPARAM wParam, LPARAM lParam,
                        platform::Event* cancel) override;
    bool PostMessage(WindowHandle window, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) override;
    TimerId SetTimer(std::uint32_t periodMs, Work fire) override;
    bool KillTimer(TimerId timer) override;
    std::uint64_t Now() const override { return ClockNow(); }
    bool IsUiThread() const override;
    void Quit(int exitCode) override;
    bool IsQuitting() const override;

    // The thread that calls this becomes the UI thread (the constructing thread by default).
    void BindToCurrentThread();

    // One round: the work posted before the call, in order, then each timer due by now once, in
    // order of due time. Returns how many items ran. UI thread. Tasks leave the queue one at a
    // time, so a nested loop started by one task (a modal window) runs the rest of the batch.
    std::size_t RunDue();
    // The tick of the earliest timer, if any.
    std::optional<std::uint64_t> NextDue() const;
    bool HasPostedWork() const;
    int ExitCode() const;

  protected:
    virtual std::uint64_t ClockNow() const = 0;
    // Called from any thread after work was queued, the timer table changed or Quit was asked,
    // with the loop's lock held: it must only signal (never call back into the loop).
    virtual void Wake() = 0;
    void ResetQuit();
    // Refuses further work and timers, releases every waiting sender (with 0) and destroys the
    // timers' callbacks. Each implementation's destructor calls it first, before its own
    // members go.
    void Shutdown();

  private:
    struct Task {
        Work run;
        Work discard;  // releases a waiting sender when the task never runs
    };
    struct Timer {
        std::uint64_t due = 0;
        std::uint32_t period = 1;
        std::shared_ptr<Work> fire;
    };
    void Enqueue(Task task);
    LRESULT Dispatch(WindowHandle window, UINT uMsg, WPARAM wParam, LPARAM lParam);

    mutable std::mutex mutex_;
    std::deque<Task> posted_;
    std::map<WindowHandle, IMessageTarget*> windows_;
    WindowHandle nextWindow_ = 1;
    std::map<TimerId, Timer> timers_;
    TimerId nextTimer_ = 1;
    std::thread::id uiThread_;
    bool quitting_ = false;
    bool closed_ = false;
    int exitCode_ = 0;
};

// Deterministic loop for tests: time moves only when the test advances it. Work sent or posted
// from other threads waits until the test pumps (RunPending, AdvanceBy or WaitForPosted).
class VirtualMessageLoop final : public MessageLoopCore {
  public:
    VirtualMessageLoop();
    ~VirtualMessageLoop() override;

    // Runs rounds until nothing posted or due is left at the current time.
    void RunPending();
    // Moves the clock forward, running every timer at its own due time and the work it posts.
    void AdvanceBy(std::chrono::milliseconds span);
    void AdvanceBy(std::uint32_t ms) { AdvanceBy(std::chrono::milliseconds(ms)); }
    // Waits (real time, up to `deadline`) until another thread posts or sends; then RunPending.
    bool WaitForPosted(std::chrono::milliseconds deadline);

    // Runs posted work and advances to each next timer until Quit. Returns when nothing is left
    // that could ever quit it (logged).
    int Run() override;
    bool RunUntil(const std::function<bool()>& done) override;

  protected:
    std::uint64_t ClockNow() const override;
    void Wake() override;

  private:
    bool PumpIdle(const std::function<bool()>& done);
    std::atomic<std::uint64_t> now_{0};
    std::unique_ptr<platform::Event> woken_;
};

}  // namespace korvan::skin
