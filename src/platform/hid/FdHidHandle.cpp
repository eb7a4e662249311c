#include "platform/hid/FdHidHandle.h"

#include <poll.h>

#include <cerrno>

namespace korvan::platform {
namespace {

// More than any report queue holds (hidraw keeps 64 per reader): a device that floods the
// descriptor cannot keep a discard going.
constexpr int kMaxDiscarded = 1024;

}  // namespace

SteadyDeadline DeadlineAfter(std::optional<std::chrono::milliseconds> timeout) {
    if (!timeout) return std::nullopt;
    return std::chrono::steady_clock::now() + *timeout;
}

IoStatus WaitForFd(int fd, short events, Event& cancel, SteadyDeadline deadline) {
    for (;;) {
        int waitMs = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            waitMs = left.count() < 0 ? 0 : static_cast<int>(left.count());
        }
        pollfd fds[2] = {{cancel.Descriptor(), POLLIN, 0}, {fd, events, 0}};
        const int ready = ::poll(fds, 2, waitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return IoStatus::Failed;
        }
        if ((fds[0].revents & POLLIN) && cancel.TryAcquire()) return IoStatus::Cancelled;
        if (fds[1].revents & (events | POLLHUP | POLLERR | POLLNVAL)) return IoStatus::Ok;
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return IoStatus::TimedOut;
    }
}

FdHidHandle::FdHidHandle(UniqueFd fd, std::unique_ptr<ShareRegistry::Lease> lease,
                         HidAttributes attributes, TopLevelCollection collection, OpenAccess access,
                         std::uint64_t instance)
    : fd_(std::move(fd)),
      lease_(std::move(lease)),
      attributes_(attributes),
      collection_(std::move(collection)),
      access_(access),
      instance_(instance) {}

IoStatus FdHidHandle::Read(std::span<std::uint8_t> buffer, std::size_t& transferred,
                           std::optional<std::chrono::milliseconds> timeout, Event& cancel) {
    transferred = 0;
    if (!access_.read) return IoStatus::Failed;
    const SteadyDeadline deadline = DeadlineAfter(timeout);
    for (;;) {
        if (const IoStatus waited = WaitForFd(fd_.Get(), POLLIN, cancel, deadline);
            waited != IoStatus::Ok)
            return waited;
        std::span<const std::uint8_t> report;
        switch (ReceiveOne(report)) {
            case Received::Failed:
                return IoStatus::Failed;  // device gone
            case Received::Report:
                if (DeliverInputReport(collection_, report, buffer, transferred))
                    return IoStatus::Ok;
                break;
            case Received::Other:
            case Received::Again:
                break;
        }
    }
}

IoStatus FdHidHandle::Write(std::span<const std::uint8_t> report, std::size_t& transferred,
                            std::optional<std::chrono::milliseconds> timeout, Event& cancel) {
    transferred = 0;
    if (!access_.write) return IoStatus::Failed;
    const auto bytes = PrepareOutputReport(collection_, report);
    if (!bytes) return IoStatus::Failed;
    const IoStatus status = SendReport(*bytes, DeadlineAfter(timeout), cancel);
    if (status == IoStatus::Ok) transferred = bytes->size();
    return status;
}

void FdHidHandle::DiscardInput() {
    if (!access_.read) return;
    std::span<const std::uint8_t> report;
    for (int i = 0; i < kMaxDiscarded; ++i) {
        const Received got = ReceiveOne(report);
        if (got == Received::Again || got == Received::Failed) return;
    }
}

}  // namespace korvan::platform
