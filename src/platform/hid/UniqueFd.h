#pragma once
// Owning file descriptor, and the wait used by every descriptor-based HID backend: poll a
// descriptor beside a cancel event until it is ready, the event is set or the deadline passes.
#include <chrono>
#include <optional>
#include <utility>

#include "platform/Event.h"

namespace korvan::platform {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void Reset(int fd = -1);

  private:
    int fd_ = -1;
};

enum class WaitOutcome { Ready, Cancelled, TimedOut, Failed };

using SteadyDeadline = std::optional<std::chrono::steady_clock::time_point>;

SteadyDeadline DeadlineAfter(std::optional<std::chrono::milliseconds> timeout);

// Waits for `events` (POLLIN or POLLOUT) on fd, or the cancel event (consumed when it fires).
// Hang-up or error on the descriptor counts as Ready so the caller's read or write reports it.
WaitOutcome WaitForFd(int fd, short events, Event& cancel, SteadyDeadline deadline);

}  // namespace korvan::platform
