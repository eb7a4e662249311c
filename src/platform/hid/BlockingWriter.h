#pragma once
// Runs writes that may block in the kernel on a thread of its own, so that the caller waits no
// longer than its deadline or its cancel event. A hidraw node always polls writable and its
// write(2) blocks until the device has taken the report (up to the USB core's 5 s control
// timeout) whatever O_NONBLOCK says; only the thread doing it can wait that long. A write the
// caller gave up on still runs to its end, and the next write waits for it (within its own
// deadline) so reports never overtake each other.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/hid/FdHidHandle.h"

namespace korvan::platform {

class BlockingWriter {
  public:
    // Writes one report; may block. `stop` is set when the writer is being destroyed.
    using WriteFn = std::function<IoStatus(std::span<const std::uint8_t> bytes, Event& stop)>;

    explicit BlockingWriter(WriteFn write);
    // Waits for a write still in progress: bounded by the kernel's own timeout, not by ours.
    ~BlockingWriter();
    BlockingWriter(const BlockingWriter&) = delete;
    BlockingWriter& operator=(const BlockingWriter&) = delete;

    IoStatus Write(std::span<const std::uint8_t> bytes, SteadyDeadline deadline, Event& cancel);

  private:
    void Run();
    // Waits on `done_` or the cancel event until `ready` holds; Ok, Cancelled or TimedOut.
    IoStatus WaitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready,
                       SteadyDeadline deadline, Event& cancel);

    WriteFn write_;
    std::mutex callers_;  // one write at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::uint8_t> job_;
    std::uint64_t submitted_ = 0;
    std::uint64_t finished_ = 0;
    IoStatus outcome_ = IoStatus::Ok;
    bool stopping_ = false;
    Event done_{ResetMode::Auto};
    Event stop_{ResetMode::Manual};
    std::thread thread_;  // started by the first write
};

}  // namespace korvan::platform
