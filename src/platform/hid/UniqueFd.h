#pragma once
// Owning file descriptor, and the wait used by every descriptor-based HID backend: poll a
// descriptor beside a cancel event until it is ready, the event is set or the deadline passes.
#include <chrono>
#include <optional>
#include <utility>

#include "platform/Event.h"
#include "platform/hid/HidBackend.h"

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

using SteadyDeadline = std::optional<std::chrono::steady_clock::time_point>;

SteadyDeadline DeadlineAfter(std::optional<std::chrono::milliseconds> timeout);

// Waits for `events` (POLLIN or POLLOUT) on fd, or the cancel event (consumed when it fires).
// Ok when the descriptor is ready; hang-up or error counts as ready so the caller's read or write
// reports it. Otherwise the transfer's outcome: Cancelled, TimedOut or Failed.
IoStatus WaitForFd(int fd, short events, Event& cancel, SteadyDeadline deadline);

}  // namespace korvan::platform
