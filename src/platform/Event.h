#pragma once
// Waitable events in the manner of the device code's threads: manual- or auto-reset, waitable
// with a timeout, several at once, and pollable beside a file descriptor (an eventfd underneath),
// so a blocked device read can be woken the moment its cancel event is set.
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <span>

namespace korvan::platform {

enum class ResetMode { Manual, Auto };

class Event {
  public:
    explicit Event(ResetMode mode = ResetMode::Auto, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Looks at the state without consuming it.
    bool IsSet() const;
    // Waits until set (nullopt: no time limit). An auto-reset event is consumed by a successful
    // wait. Returns false on timeout.
    bool Wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // After poll() reported the descriptor readable: consumes an auto-reset event; false when
    // another waiter took it first.
    bool TryAcquire();
    // The descriptor to poll for readability.
    int Descriptor() const { return fd_; }
    ResetMode Mode() const { return mode_; }

    // Waits for the first of several events; returns its index, or -1 on timeout.
    static int WaitAny(std::span<Event* const> events,
                       std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    static int WaitAny(std::initializer_list<Event*> events,
                       std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
        return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeout);
    }

  private:
    int fd_ = -1;
    ResetMode mode_;
    // Mirrors the descriptor's state in the memory model: Set releases and a successful wait
    // acquires, so what the setter wrote before Set is visible to the waiter.
    std::atomic<bool> signalled_{false};
};

}  // namespace korvan::platform
