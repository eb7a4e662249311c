#include "devsim/Reactor.h"

#include <sys/prctl.h>

#include <cerrno>
#include <future>

namespace korvan::devsim {

void Reactor::Watch(int fd, ReadyHandler handler) {
    watchers_[fd] = Watcher{std::move(handler), nextGeneration_++};
}

void Reactor::Unwatch(int fd) {
    watchers_.erase(fd);
}

void Reactor::At(Clock::time_point due, Task task) {
    timers_.emplace(due, std::move(task));
}

void Reactor::Post(Task task) {
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(task));
    }
    wake_.Set();
}

void Reactor::Call(const Task& task) {
    std::unique_lock lock(postedMutex_);
    if (OnLoopThread()) {
        lock.unlock();
        task();
        return;
    }
    if (!running_) {
        // No loop to hand the work to: callers on several threads take turns.
        lock.unlock();
        std::lock_guard turn(inlineMutex_);
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    posted_.push_back([&] {
        task();
        done.set_value();
    });
    lock.unlock();
    wake_.Set();
    finished.wait();
}

void Reactor::Run(platform::Event& stop) {
    loopThread_ = std::this_thread::get_id();
    // Wake-ups exactly when a report is due, not up to the default 50 us later.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    {
        std::lock_guard lock(postedMutex_);
        running_ = true;
    }
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> generations;
    while (!stop.IsSet()) {
        fds.clear();
        generations.clear();
        fds.push_back(pollfd{stop.Descriptor(), POLLIN, 0});
        fds.push_back(pollfd{wake_.Descriptor(), POLLIN, 0});
        for (const auto& [fd, watcher] : watchers_) {
            fds.push_back(pollfd{fd, POLLIN, 0});
            generations.push_back(watcher.generation);
        }
        const auto timeout = PollTimeout();
        const int ready = ::ppoll(fds.data(), fds.size(), timeout ? &*timeout : nullptr, nullptr);
        if (ready < 0 && errno != EINTR) break;
        RunDueTimers();
        if (fds[1].revents & POLLIN) wake_.TryAcquire();
        RunPosted();
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            // A handler may have closed this descriptor and another one may reuse its number:
            // only the watcher that was polled gets the event.
            const auto it = watchers_.find(fds[i].fd);
            if (it == watchers_.end() || it->second.generation != generations[i - 2]) continue;
            const ReadyHandler handler = it->second.handler;
            handler(fds[i].revents);
        }
    }
    // Tasks still queued are run so that no caller of Call() waits for ever.
    {
        std::lock_guard lock(postedMutex_);
        running_ = false;
    }
    RunPosted();
    loopThread_ = std::thread::id{};
}

void Reactor::RunDueTimers() {
    const auto now = Clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now) {
        Task task = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        task();
    }
}

void Reactor::RunPosted() {
    std::vector<Task> tasks;
    {
        std::lock_guard lock(postedMutex_);
        tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
}

std::optional<timespec> Reactor::PollTimeout() const {
    if (timers_.empty()) return std::nullopt;
    // Nanosecond precision: report latencies are about one millisecond, and rounding the wait
    // up to whole milliseconds would stretch every exchange.
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(timers_.begin()->first - Clock::now());
    if (left.count() <= 0) return timespec{0, 0};
    return timespec{static_cast<time_t>(left.count() / 1'000'000'000),
                    static_cast<long>(left.count() % 1'000'000'000)};
}

}  // namespace korvan::devsim
