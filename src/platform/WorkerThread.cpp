#include "platform/WorkerThread.h"

namespace korvan::platform {

WorkerThread::~WorkerThread() {
    Stop(std::chrono::milliseconds(1000));
}

bool WorkerThread::Start(Body body) {
    if (thread_.joinable()) return false;
    stop_->Reset();
    done_->Reset();
    thread_ = std::thread([this, body = std::move(body)] {
        body(*stop_);
        done_->Set();
    });
    return true;
}

WorkerThread::StopResult WorkerThread::Stop(std::chrono::milliseconds deadline) {
    if (!thread_.joinable()) return StopResult::NotRunning;
    stop_->Set();
    const bool ended = done_->Wait(deadline);
    thread_.join();
    return ended ? StopResult::Ended : StopResult::TimedOut;
}

}  // namespace korvan::platform
