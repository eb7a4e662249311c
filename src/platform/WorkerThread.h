#pragma once
// A named worker thread with a manual-reset stop event. Threads stop cooperatively: Stop() sets
// the event and waits up to a deadline; a thread is never killed. A thread that misses the
// deadline (stuck in a blocking call) is left to end on its own: waiting longer would turn a
// deadline into a shutdown that never ends. What the thread itself needs (its events and its
// body) stays alive until it ends; what the body reaches through references is its owner's
// business.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/Event.h"

namespace korvan::platform {

class WorkerThread {
  public:
    enum class StopResult { Ended, TimedOut, NotRunning };
    using Body = std::function<void(Event& stop)>;

    // The name appears in the system's thread list (first 15 bytes) and in the line written
    // when the thread misses its deadline.
    explicit WorkerThread(std::string name);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the body on a new thread; false when one is already running, or when a thread left
    // by a missed deadline has not ended yet (one body at a time, always).
    bool Start(Body body);
    // Sets the stop event and waits up to `deadline` for the body to return. On TimedOut the
    // thread is left running on its own, with a debugger line that names it.
    StopResult Stop(std::chrono::milliseconds deadline);
    bool Running() const { return thread_.joinable(); }
    Event& StopEvent() { return state_->stop; }
    const std::string& Name() const { return name_; }

  private:
    // Shared with the thread, so that a left thread never touches a freed event.
    struct State {
        Event stop{ResetMode::Manual};
        Event done{ResetMode::Manual};
    };

    std::string name_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
    bool left_ = false;  // the last thread missed its deadline and was left running
};

}  // namespace korvan::platform
