#pragma once
// The worker threads every device object runs besides the user-interface thread: the light loop
// that computes frames and the listeners that read event codes from the device's event
// interface. Both stop cooperatively: the stop event is set, whatever the thread waits on is
// woken, and the stopper waits with a deadline; a thread is never killed.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "devicelink/HidDevice.h"
#include "platform/Event.h"
#include "platform/WorkerThread.h"

namespace korvan::devices {

// Event codes a device reports on its event interface.
inline constexpr int kEventSettingsChanged = 1025;          // changed on the device itself
inline constexpr int kEventKeyboardSettingsChanged = 1026;  // keyboard and mouse only
inline constexpr int kEventNoEffect = 1028;

inline constexpr std::chrono::milliseconds kLightThreadDeadline{1000};
inline constexpr std::chrono::milliseconds kListenerDeadline{500};

// Stops a device thread: sets its stop event, runs `wake` (so a blocked wait returns) and waits
// up to the deadline. Writes the line that says how the thread ended.
platform::WorkerThread::StopResult StopDeviceThread(platform::WorkerThread& thread,
                                                    std::chrono::milliseconds deadline,
                                                    const std::function<void()>& wake = {});

// The event code of the input report last read on `endpoint`: the first usage it reports.
std::optional<int> EventCodeOf(devicelink::HidDevice& endpoint);

// The light loop: runs one pass, then waits on its stop event until the moment the pass asked
// for, so frames keep their timing without waking every millisecond. Wake() makes the next
// pass run at once (a mode change must not wait out a long pause).
class LightLoop {
  public:
    // Returns how long to wait before the next pass.
    using Pass = std::function<std::chrono::milliseconds()>;

    explicit LightLoop(std::string endLine) : endLine_(std::move(endLine)) {}
    ~LightLoop() { Stop(); }
    LightLoop(const LightLoop&) = delete;
    LightLoop& operator=(const LightLoop&) = delete;

    // Starts the loop; a running loop is stopped first.
    void Start(Pass pass);
    platform::WorkerThread::StopResult Stop();
    void Wake() { wake_.Set(); }
    bool Running() const { return thread_.Running(); }

  private:
    std::string endLine_;
    platform::Event wake_{platform::ResetMode::Auto};
    platform::WorkerThread thread_{"light loop"};
};

// One listener on one endpoint of the listener channel: while open, its thread reads input
// reports with no time limit and hands each report's event code to the sink (on the listener
// thread: the sink only schedules work for the user-interface thread).
class EventListener {
  public:
    using Sink = std::function<void(int code)>;

    EventListener(devicelink::HidDevice& endpoint, std::recursive_mutex& lock, std::string endLine,
                  Sink sink);
    ~EventListener() { Close(); }
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    // Closes what was open, opens `path` and starts the thread. False when the open fails.
    bool Open(const std::string& path);
    // Stops the thread (its blocked read is woken by closing the endpoint), then closes.
    void Close();
    bool IsOpen() const;

  private:
    void Run(platform::Event& stop);

    devicelink::HidDevice& endpoint_;
    std::recursive_mutex& lock_;
    std::string endLine_;
    Sink sink_;
    bool open_ = false;  // guarded by lock_
    platform::WorkerThread thread_{"event listener"};
};

}  // namespace korvan::devices
