#pragma once
// The device capture thread: in each pass, while any supported interface is absent, it lists the
// HID interfaces, probes those whose path matches an absent slot, marks the slot present and
// tells the main window (message 3090, sent synchronously); after the first pass it posts the
// first-pass message once; and it checks that every present interface still exists, marking a
// lost one absent (message 3091). It never touches a device object.
// Passes come every 100 ms. Where the backend's folders can be watched, a pass comes instead
// when an interface's entry appeared, went or changed (after a short settling time, so a burst
// of nodes and their permissions make one pass), with a slow safety pass in between; a probe
// that failed is retried after the short interval as before.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "devicelink/HidDevice.h"
#include "devicelink/InterfaceTable.h"
#include "platform/WorkerThread.h"

namespace korvan::devicelink {

// Where the capture thread's window messages go. Send blocks until the message is handled, or
// until `cancel` is set: the capture thread passes its stop event, so a stop from the very thread
// that would handle the message never waits for a thread that waits for it. False when
// cancelled before the message was handled.
class ICaptureSink {
  public:
    virtual ~ICaptureSink() = default;
    virtual bool Send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                      platform::Event& cancel) = 0;
    virtual void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

class DeviceCapture {
  public:
    static constexpr std::chrono::milliseconds kPassInterval{100};
    // Between watched changes: catches whatever a watch could miss.
    static constexpr std::chrono::milliseconds kSafetyPassInterval{1000};
    static constexpr std::chrono::milliseconds kSettle{100};
    static constexpr std::chrono::milliseconds kStopDeadline{1000};

    DeviceCapture(InterfaceTable& table, ICaptureSink& sink, std::uint32_t firstPassMessage,
                  std::shared_ptr<platform::IHidBackend> backend,
                  std::chrono::milliseconds safetyPassInterval = kSafetyPassInterval);
    ~DeviceCapture();
    DeviceCapture(const DeviceCapture&) = delete;
    DeviceCapture& operator=(const DeviceCapture&) = delete;

    bool StartCapture();
    platform::WorkerThread::StopResult StopCapture(
        std::chrono::milliseconds deadline = kStopDeadline);
    bool Running() const { return thread_.Running(); }

    // One pass of the loop; false when the enumeration failed or a stop cut a message short
    // (the thread then ends).
    bool Pass();

  private:
    // False when a stop cut the arrival message short.
    bool Probe(const std::string& path);
    void Run(platform::Event& stop);

    InterfaceTable& table_;
    ICaptureSink& sink_;
    std::uint32_t firstPassMessage_;
    std::vector<platform::HotplugFolder> folders_;
    std::chrono::milliseconds safetyPassInterval_;
    HidDevice probe_;
    // A wanted path could not be opened in the last pass: the next one comes soon.
    bool retryDue_ = false;
    // The attachment each present slot was probed on: a re-plug under the same path between
    // two passes is a loss and an arrival, not the same interface.
    std::array<std::optional<std::uint64_t>, kInterfaceCount> instances_{};
    bool firstPassPosted_ = false;
    // Paths already reported as refused, so the log is not repeated every pass.
    std::set<std::string> deniedReported_;
    platform::WorkerThread thread_{"device capture"};
};

}  // namespace korvan::devicelink
