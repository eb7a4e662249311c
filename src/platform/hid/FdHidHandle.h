#pragma once
// The part every descriptor-based HID handle shares (hidraw nodes, simulator bridge sockets):
// the owned descriptor with its share lease, attributes and collection, and the read loop that
// waits on the descriptor beside the cancel event and keeps only this collection's input reports.
// A backend supplies how one report comes off and goes onto its descriptor.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/Event.h"
#include "platform/UniqueFd.h"
#include "platform/hid/HidBackend.h"
#include "platform/hid/ShareRegistry.h"

namespace korvan::platform {

using SteadyDeadline = std::optional<std::chrono::steady_clock::time_point>;

SteadyDeadline DeadlineAfter(std::optional<std::chrono::milliseconds> timeout);

// Waits for `events` (POLLIN or POLLOUT) on fd, or the cancel event (consumed when it fires).
// Ok when the descriptor is ready; hang-up or error counts as ready so the caller's read or write
// reports it. Otherwise the transfer's outcome: Cancelled, TimedOut or Failed.
IoStatus WaitForFd(int fd, short events, Event& cancel, SteadyDeadline deadline);

class FdHidHandle : public IHidHandle {
  public:
    FdHidHandle(UniqueFd fd, std::unique_ptr<ShareRegistry::Lease> lease, HidAttributes attributes,
                TopLevelCollection collection, OpenAccess access, std::uint64_t instance);

    const HidAttributes& Attributes() const final { return attributes_; }
    const TopLevelCollection& Collection() const final { return collection_; }
    std::uint64_t Instance() const final { return instance_; }
    IoStatus Read(std::span<std::uint8_t> buffer, std::size_t& transferred,
                  std::optional<std::chrono::milliseconds> timeout, Event& cancel) final;
    IoStatus Write(std::span<const std::uint8_t> report, std::size_t& transferred,
                   std::optional<std::chrono::milliseconds> timeout, Event& cancel) final;
    void DiscardInput() final;

  protected:
    enum class Received { Report, Other, Again, Failed };
    // Takes one message off the descriptor without blocking. Report: `report` holds an input
    // report, id byte first; Other: something that is no report; Again: nothing waiting.
    virtual Received ReceiveOne(std::span<const std::uint8_t>& report) = 0;
    // Sends one output report of the collection's length, id byte first.
    virtual IoStatus SendReport(std::span<const std::uint8_t> report, SteadyDeadline deadline,
                                Event& cancel) = 0;
    int Fd() const { return fd_.Get(); }

  private:
    UniqueFd fd_;
    std::unique_ptr<ShareRegistry::Lease> lease_;
    HidAttributes attributes_;
    TopLevelCollection collection_;
    OpenAccess access_;
    std::uint64_t instance_;
};

}  // namespace korvan::platform
