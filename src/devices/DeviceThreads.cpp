#include "devices/DeviceThreads.h"

#include <array>

#include "platform/DebugLog.h"

namespace korvan::devices {

using platform::WorkerThread;

WorkerThread::StopResult StopDeviceThread(WorkerThread& thread, std::chrono::milliseconds deadline,
                                          const std::function<void()>& wake) {
    if (!thread.Running()) return WorkerThread::StopResult::NotRunning;
    thread.StopEvent().Set();
    if (wake) wake();
    const WorkerThread::StopResult result = thread.Stop(deadline);
    // A thread past its deadline is left to end on its own, never killed: the line says so.
    platform::DebugOutput(result == WorkerThread::StopResult::TimedOut
                              ? "线程退出：：对象处于非激发状态，超时\n"
                              : "线程退出：：对象处于激发状态\n");
    return result;
}

std::optional<int> EventCodeOf(devicelink::HidDevice& endpoint) {
    if (!endpoint.UnpackInput()) return std::nullopt;
    for (const devicelink::HidDataItem& item : endpoint.inputData()) {
        if (!item.isDataSet) continue;
        if (item.isButtonData) {
            if (item.usageCount > 0) return item.usages[0];
        } else if (item.rawValue != 0) {
            return static_cast<int>(item.rawValue);
        }
    }
    return std::nullopt;
}

void LightLoop::Start(Pass pass) {
    Stop();
    wake_.Reset();
    thread_.Start([this, pass = std::move(pass)](platform::Event& stop) {
        std::array<platform::Event*, 2> events{&stop, &wake_};
        for (;;) {
            if (stop.IsSet()) break;
            const std::chrono::milliseconds pause = pass();
            if (platform::Event::WaitAny(events, pause) == 0) break;
        }
        platform::DebugOutput(endLine_);
    });
}

WorkerThread::StopResult LightLoop::Stop() {
    return StopDeviceThread(thread_, kLightThreadDeadline);
}

EventListener::EventListener(devicelink::HidDevice& endpoint, std::recursive_mutex& lock,
                             std::string endLine, Sink sink)
    : endpoint_(endpoint), lock_(lock), endLine_(std::move(endLine)), sink_(std::move(sink)) {}

bool EventListener::Open(const std::string& path) {
    Close();
    {
        std::lock_guard guard(lock_);
        open_ = endpoint_.Open(path, true, true, true, false);
        if (!open_) return false;
    }
    thread_.Start([this](platform::Event& stop) { Run(stop); });
    return true;
}

void EventListener::Close() {
    // The cancel event wakes the blocked read, so the thread sees its stop event at once; the
    // endpoint is closed only after the thread has left it (it may still be unpacking a report).
    StopDeviceThread(thread_, kListenerDeadline, [this] { endpoint_.Cancel(); });
    std::lock_guard guard(lock_);
    open_ = false;
    endpoint_.Close();
    // A cancel the thread did not take must not cut the next listener's first read short.
    endpoint_.cancelEvent().Reset();
}

bool EventListener::IsOpen() const {
    std::lock_guard guard(lock_);
    return open_;
}

void EventListener::Run(platform::Event& stop) {
    while (!stop.IsSet()) {
        // The report goes straight into the endpoint's input buffer, where unpacking reads it.
        std::vector<std::uint8_t>& report = endpoint_.inputBuffer();
        std::size_t read = 0;
        if (report.empty() ||
            endpoint_.Read(report.data(), report.size(), read, std::nullopt) != 1) {
            // Unplugged or closed: wait for the stop that follows instead of spinning.
            stop.Wait(std::chrono::seconds(1));
            continue;
        }
        platform::DebugOutput("接收到自动添加设备的同步信息要求  TEST");
        if (const auto code = EventCodeOf(endpoint_)) sink_(*code);
    }
    platform::DebugOutput(endLine_);
}

}  // namespace korvan::devices
