#include "devicelink/DeviceCapture.h"

#include "platform/DebugLog.h"
#include "platform/hid/DevicePath.h"

namespace korvan::devicelink {

DeviceCapture::DeviceCapture(InterfaceTable& table, ICaptureSink& sink,
                             std::uint32_t firstPassMessage,
                             std::shared_ptr<platform::IHidBackend> backend)
    : table_(table), sink_(sink), firstPassMessage_(firstPassMessage), probe_(std::move(backend)) {}

DeviceCapture::~DeviceCapture() {
    StopCapture();
}

bool DeviceCapture::StartCapture() {
    firstPassPosted_ = false;
    return thread_.Start([this](platform::Event& stop) {
        std::chrono::milliseconds wait{1};
        for (;;) {
            // Waiting on the stop event instead of sleeping: a stop is seen at once.
            if (stop.Wait(wait)) {
                platform::DebugOutput("抓取设备线程设定退出");
                return;
            }
            if (!Pass()) return;
            wait = kPassInterval;
        }
    });
}

platform::WorkerThread::StopResult DeviceCapture::StopCapture(std::chrono::milliseconds deadline) {
    return thread_.Stop(deadline);
}

void DeviceCapture::Probe(const std::string& path) {
    const platform::PathIds ids = platform::ParsePathIds(path);
    if (!table_.WantsPath(ids.vendorId, ids.productId, ids.interfaceNumber, ids.collectionNumber))
        return;
    if (!probe_.Open(path, true, false, true, false)) {  // retried next pass
        if (probe_.AccessDenied(path) && deniedReported_.insert(path).second) {
            platform::DebugOutput("capture: no permission to open " + path +
                                  " (udev rule missing or user not at the seat)");
        }
        return;
    }
    const HidAttributes& a = probe_.attributes();
    const HidCaps& c = probe_.caps();
    const auto index = table_.ClaimAbsent(
        a.vendorId, a.productId, static_cast<std::uint16_t>(ids.interfaceNumber),
        static_cast<std::uint16_t>(ids.collectionNumber), c.usagePage, c.usage, path);
    if (index) sink_.Send(kMsgInterfacePresent, *index, 0);
    probe_.Close();
}

bool DeviceCapture::Pass() {
    if (table_.AnyAbsent()) {
        if (!probe_.Enumerate()) return false;
        while (const auto path = probe_.NextPath()) Probe(*path);
        if (!firstPassPosted_) {
            firstPassPosted_ = true;
            sink_.Post(firstPassMessage_, 0, 0);
        }
    }
    for (const auto& [index, path] : table_.PresentPaths()) {
        if (probe_.Exists(path)) continue;
        table_.MarkAbsent(index);
        sink_.Send(kMsgInterfaceLost, index, 0);
    }
    return true;
}

}  // namespace korvan::devicelink
