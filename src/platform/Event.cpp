#include "platform/Event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace korvan::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for poll(); -1 means no limit.
int RemainingMs(std::optional<Clock::time_point> deadline) {
    if (!deadline) return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

Event::Event(ResetMode mode, bool initiallySet) : mode_(mode), signalled_(initiallySet) {
    fd_ = ::eventfd(initiallySet ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("eventfd failed");
}

Event::~Event() {
    if (fd_ >= 0) ::close(fd_);
}

void Event::Set() {
    signalled_.store(true, std::memory_order_release);
    // The counter only matters as zero or non-zero; keep it small so it never saturates.
    if (IsSet()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd_, &one, sizeof one);
}

void Event::Reset() {
    signalled_.store(false, std::memory_order_relaxed);
    std::uint64_t value;
    while (::read(fd_, &value, sizeof value) > 0) {
    }
}

bool Event::IsSet() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool Event::TryAcquire() {
    if (mode_ == ResetMode::Manual) {
        if (!IsSet()) return false;
        // The descriptor decides; the load only orders the setter's writes before ours.
        [[maybe_unused]] const bool ordered = signalled_.load(std::memory_order_acquire);
        return true;
    }
    std::uint64_t value;
    if (::read(fd_, &value, sizeof value) != sizeof value) return false;
    signalled_.exchange(false, std::memory_order_acq_rel);
    return true;
}

bool Event::Wait(std::optional<std::chrono::milliseconds> timeout) {
    Event* self = this;
    return WaitAny(std::span<Event* const>(&self, 1), timeout) == 0;
}

int Event::WaitAny(std::span<Event* const> events,
                   std::optional<std::chrono::milliseconds> timeout) {
    std::optional<Clock::time_point> deadline;
    if (timeout) deadline = Clock::now() + *timeout;
    std::vector<pollfd> fds;
    fds.reserve(events.size());
    for (Event* e : events) fds.push_back(pollfd{e->fd_, POLLIN, 0});
    for (;;) {
        const int ready = ::poll(fds.data(), fds.size(), RemainingMs(deadline));
        if (ready < 0 && errno != EINTR) return -1;
        if (ready > 0) {
            for (std::size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & POLLIN) && events[i]->TryAcquire())
                    return static_cast<int>(i);
        }
        if (deadline && Clock::now() >= *deadline) return -1;
    }
}

}  // namespace korvan::platform
