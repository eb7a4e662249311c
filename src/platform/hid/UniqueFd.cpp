/*
 * Reset closes any owned descriptor before it adopts the new one. WaitForFd polls the target
 * descriptor beside the cancel event's descriptor and works out the remaining time again on every
 * pass, so interruptions and early wake-ups never stretch the deadline.
 */
#include "platform/hid/UniqueFd.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace korvan::platform {

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

SteadyDeadline DeadlineAfter(std::optional<std::chrono::milliseconds> timeout) {
    if (!timeout) return std::nullopt;
    return std::chrono::steady_clock::now() + *timeout;
}

IoStatus WaitForFd(int fd, short events, Event& cancel, SteadyDeadline deadline) {
    for (;;) {
        int waitMs = -1;
        if (deadline) {
            // Rounding up means 0.4 ms left becomes a 1 ms poll instead of a 0 ms one that would
            // return at once and spin. Time already past becomes 0, so poll makes one check
            // without blocking.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            waitMs = left.count() < 0 ? 0 : static_cast<int>(left.count());
        }
        pollfd fds[2] = {{cancel.Descriptor(), POLLIN, 0}, {fd, events, 0}};
        const int ready = ::poll(fds, 2, waitMs);
        if (ready < 0) {
            // An interrupted poll is retried with the time recomputed.
            if (errno == EINTR) continue;
            return IoStatus::Failed;
        }
        // Cancel is tested before readiness and counts only if this waiter consumes the event.
        if ((fds[0].revents & POLLIN) && cancel.TryAcquire()) return IoStatus::Cancelled;
        if (fds[1].revents & (events | POLLHUP | POLLERR | POLLNVAL)) return IoStatus::Ok;
        // A poll that returned with nothing ready before the deadline loops again.
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return IoStatus::TimedOut;
    }
}

}  // namespace korvan::platform
