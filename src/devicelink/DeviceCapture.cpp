/*
 * Runs a worker thread that finds the HID interfaces an InterfaceTable wants and reports their
 * arrival and loss to a sink. While any slot is absent, each pass enumerates paths and opens each
 * wanted one to read its ids and claim a slot. Every pass then checks that each present slot's
 * interface still exists. Passes run after a hotplug change has settled, every kPassInterval while
 * the watch is incomplete or an open failed, and otherwise every safety interval; the destructor
 * stops the thread.
 */
#include "devicelink/DeviceCapture.h"

#include "platform/DebugLog.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/HotplugWatch.h"

namespace korvan::devicelink {

DeviceCapture::DeviceCapture(InterfaceTable& table, ICaptureSink& sink,
                             std::uint32_t firstPassMessage,
                             std::shared_ptr<platform::IHidBackend> backend,
                             std::chrono::milliseconds safetyPassInterval)
    : table_(table),
      sink_(sink),
      firstPassMessage_(firstPassMessage),
      folders_(backend->HotplugFolders()),
      safetyPassInterval_(safetyPassInterval),
      probe_(std::move(backend)) {}

DeviceCapture::~DeviceCapture() {
    StopCapture();
}

bool DeviceCapture::StartCapture() {
    // Cleared so that each start posts the first-pass message again after its first enumeration.
    firstPassPosted_ = false;
    return thread_.Start([this](platform::Event& stop) { Run(stop); });
}

void DeviceCapture::Run(platform::Event& stop) {
    using Woken = platform::HotplugWatch::Woken;
    platform::HotplugWatch watch(folders_);
    // Waiting on the stop event instead of sleeping: a stop is seen at once.
    for (auto wait = std::chrono::milliseconds(1);;) {
        const Woken woken = watch.Wait(stop, wait);
        if (woken == Woken::Stop) break;
        if (woken == Woken::Change) {
            // After a change the thread waits kSettle for the burst of hotplug events to end,
            // leaving at once if stop is set meanwhile.
            if (stop.Wait(kSettle)) break;
            watch.Drain();  // what came while settling is seen by this pass
        }
        if (!Pass()) {
            if (!stop.IsSet()) return;  // the enumeration failed: nothing more is found
            break;                      // a stop cut a message short
        }
        // A complete watch with no failed open waits the safety interval; otherwise passes repeat
        // every kPassInterval.
        wait = watch.Complete() && !retryDue_ ? safetyPassInterval_ : kPassInterval;
    }
    platform::DebugOutput("抓取设备线程设定退出");
}

platform::WorkerThread::StopResult DeviceCapture::StopCapture(std::chrono::milliseconds deadline) {
    return thread_.Stop(deadline);
}

bool DeviceCapture::Probe(const std::string& path) {
    const platform::PathIds ids = platform::ParsePathIds(path);
    // A path the table does not want counts as handled.
    if (!table_.WantsPath(ids.vendorId, ids.productId, ids.interfaceNumber, ids.collectionNumber))
        return true;
    if (!probe_.Open(path, true, false, true, false)) {  // retried next pass
        retryDue_ = true;
        // A denied path is logged and posted only the first time it is denied; the vendor id takes
        // the high 16 bits, so 0x1234 and 0x5678 give 0x12345678.
        if (probe_.AccessDenied(path) && deniedReported_.insert(path).second) {
            platform::DebugOutput("capture: no permission to open " + path +
                                  " (udev rule missing or user not at the seat)");
            sink_.Post(kMsgInterfaceRefused,
                       static_cast<std::uintptr_t>(ids.vendorId) << 16 | ids.productId, 0);
        }
        return true;
    }
    const HidAttributes& a = probe_.attributes();
    const HidCaps& c = probe_.caps();
    const auto identity = probe_.identity();
    // ClaimAbsent yields a slot index only when a matching slot is free; without one the interface
    // is closed and nothing is sent.
    const auto index = table_.ClaimAbsent(
        a.vendorId, a.productId, static_cast<std::uint16_t>(ids.interfaceNumber),
        static_cast<std::uint16_t>(ids.collectionNumber), c.usagePage, c.usage, path);
    bool delivered = true;
    if (index) {
        instances_[*index] = identity ? std::optional(identity->instance) : std::nullopt;
        // Send waits on the thread's stop event, so a stop during delivery makes it return false
        // and ends the pass.
        delivered = sink_.Send(kMsgInterfacePresent, *index, 0, thread_.StopEvent());
    }
    probe_.Close();
    return delivered;
}

bool DeviceCapture::Pass() {
    retryDue_ = false;
    // Enumeration runs only while a slot is absent; the check of present slots below runs on every
    // pass.
    if (table_.AnyAbsent()) {
        if (!probe_.Enumerate()) return false;
        while (const auto path = probe_.NextPath())
            if (!Probe(*path)) return false;
        if (!firstPassPosted_) {
            firstPassPosted_ = true;
            sink_.Post(firstPassMessage_, 0, 0);
        }
    }
    for (const auto& [index, path] : table_.PresentPaths()) {
        // A slot claimed elsewhere has no recorded attachment: its path alone is checked.
        const std::optional<std::uint64_t> instance = instances_[index];
        if (instance ? probe_.Exists(platform::InterfaceIdentity{path, *instance})
                     : probe_.Exists(path))
            continue;
        // The slot is marked absent and its recorded attachment dropped before the loss is sent,
        // so a later pass can claim it again.
        table_.MarkAbsent(index);
        instances_[index].reset();
        if (!sink_.Send(kMsgInterfaceLost, index, 0, thread_.StopEvent())) return false;
    }
    return true;
}

}  // namespace korvan::devicelink
