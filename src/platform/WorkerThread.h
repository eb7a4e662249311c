#pragma once
// A worker thread with a manual-reset stop event. Threads stop cooperatively: Stop() sets the
// event and waits up to a deadline; a thread is never killed. A thread that misses the deadline
// is still joined before the object goes away, so it can never outlive what it uses.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/Event.h"

namespace korvan::platform {

class WorkerThread {
  public:
    enum class StopResult { Ended, TimedOut, NotRunning };
    using Body = std::function<void(Event& stop)>;

    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the body on a new thread; false when one is already running.
    bool Start(Body body);
    // Sets the stop event and waits up to `deadline` for the body to return. On TimedOut the
    // thread is joined anyway (it is expected to notice the event soon after).
    StopResult Stop(std::chrono::milliseconds deadline);
    bool Running() const { return thread_.joinable(); }
    Event& StopEvent() { return *stop_; }

  private:
    std::unique_ptr<Event> stop_ = std::make_unique<Event>(ResetMode::Manual);
    std::unique_ptr<Event> done_ = std::make_unique<Event>(ResetMode::Manual);
    std::thread thread_;
};

}  // namespace korvan::platform
