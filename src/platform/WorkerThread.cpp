#include "platform/WorkerThread.h"

#include <pthread.h>

#include "platform/DebugLog.h"

namespace korvan::platform {
namespace {

// The system keeps at most 15 bytes of a thread's name.
constexpr std::size_t kSystemNameBytes = 15;

}  // namespace

WorkerThread::WorkerThread(std::string name) : name_(std::move(name)) {}

WorkerThread::~WorkerThread() {
    Stop(std::chrono::milliseconds(1000));
}

bool WorkerThread::Start(Body body) {
    if (thread_.joinable()) return false;
    if (left_ && !state_->done.IsSet()) {
        DebugOutput("thread " + name_ + " not started again: the one left at its deadline runs");
        return false;
    }
    left_ = false;
    state_ = std::make_shared<State>();
    thread_ = std::thread(
        [state = state_, body = std::move(body), systemName = name_.substr(0, kSystemNameBytes)] {
            ::pthread_setname_np(::pthread_self(), systemName.c_str());
            body(state->stop);
            state->done.Set();
        });
    return true;
}

WorkerThread::StopResult WorkerThread::Stop(std::chrono::milliseconds deadline) {
    if (!thread_.joinable()) return StopResult::NotRunning;
    state_->stop.Set();
    if (!state_->done.Wait(deadline)) {
        DebugOutputF("thread %s did not end within %lld ms; left to end on its own", name_.c_str(),
                     static_cast<long long>(deadline.count()));
        thread_.detach();
        left_ = true;
        return StopResult::TimedOut;
    }
    thread_.join();
    return StopResult::Ended;
}

}  // namespace korvan::platform
