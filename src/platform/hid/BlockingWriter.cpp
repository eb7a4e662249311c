#include "platform/hid/BlockingWriter.h"

namespace korvan::platform {

BlockingWriter::BlockingWriter(WriteFn write) : write_(std::move(write)) {}

BlockingWriter::~BlockingWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.Set();
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

IoStatus BlockingWriter::WaitUntil(std::unique_lock<std::mutex>& lock,
                                   const std::function<bool()>& ready, SteadyDeadline deadline,
                                   Event& cancel) {
    while (!ready()) {
        std::optional<std::chrono::milliseconds> left;
        if (deadline) {
            left = std::max(std::chrono::milliseconds(0),
                            std::chrono::ceil<std::chrono::milliseconds>(
                                *deadline - std::chrono::steady_clock::now()));
        }
        lock.unlock();
        const int which = Event::WaitAny({&cancel, &done_}, left);
        lock.lock();
        if (which == 0) return IoStatus::Cancelled;
        if (which < 0 && !ready()) return IoStatus::TimedOut;
    }
    return IoStatus::Ok;
}

IoStatus BlockingWriter::Write(std::span<const std::uint8_t> bytes, SteadyDeadline deadline,
                               Event& cancel) {
    std::lock_guard caller(callers_);
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    // A write given up on earlier may still be in the kernel.
    if (const IoStatus idle = WaitUntil(
            lock, [this] { return finished_ == submitted_; }, deadline, cancel);
        idle != IoStatus::Ok)
        return idle;
    job_.assign(bytes.begin(), bytes.end());
    const std::uint64_t mine = ++submitted_;
    wake_.notify_one();
    if (const IoStatus waited = WaitUntil(
            lock, [this, mine] { return finished_ >= mine; }, deadline, cancel);
        waited != IoStatus::Ok)
        return waited;
    return outcome_;
}

void BlockingWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || finished_ != submitted_; });
        if (finished_ == submitted_) return;  // stopping, nothing queued
        const std::vector<std::uint8_t> job = std::move(job_);
        lock.unlock();
        const IoStatus outcome = write_(job, stop_);
        lock.lock();
        outcome_ = outcome;
        ++finished_;
        done_.Set();
    }
}

}  // namespace korvan::platform
