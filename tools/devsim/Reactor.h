#pragma once
// A single-threaded event loop: file descriptors watched with poll(), timers kept in due order
// (first in, first out among equal times), and tasks posted from other threads. Everything the
// simulator owns is touched only on the loop's thread, so it needs no locks of its own.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Event.h"

namespace korvan::devsim {

class Reactor {
  public:
    using Clock = std::chrono::steady_clock;
    using Task = std::function<void()>;
    using ReadyHandler = std::function<void(short revents)>;

    Reactor() = default;
    Reactor(const Reactor&) = delete;
    Reactor& operator=(const Reactor&) = delete;

    // Loop thread only.
    void Watch(int fd, ReadyHandler handler);
    void Unwatch(int fd);
    void At(Clock::time_point due, Task task);

    // Any thread: queues the task for the loop.
    void Post(Task task);
    // Any thread: runs the task on the loop and waits for it; runs it at once when called on the
    // loop thread or when the loop is not running.
    void Call(const Task& task);

    // Runs until `stop` is set. The calling thread becomes the loop thread.
    void Run(platform::Event& stop);
    bool OnLoopThread() const { return std::this_thread::get_id() == loopThread_; }

  private:
    struct Watcher {
        ReadyHandler handler;
        std::uint64_t generation;
    };
    void RunDueTimers();
    void RunPosted();
    std::optional<timespec> PollTimeout() const;

    std::map<int, Watcher> watchers_;
    std::uint64_t nextGeneration_ = 1;
    std::multimap<Clock::time_point, Task> timers_;

    std::mutex postedMutex_;
    std::vector<Task> posted_;
    bool running_ = false;  // guarded by postedMutex_
    std::recursive_mutex inlineMutex_;
    platform::Event wake_{platform::ResetMode::Auto};
    std::atomic<std::thread::id> loopThread_{};
};

}  // namespace korvan::devsim
