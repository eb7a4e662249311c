/*
 * The device keeps a weak pointer to one Queue for each open handle. PushInput stamps each report
 * with now plus the latency and appends it to every live queue. A handle's Read pops reports whose
 * time has come and unpacks them through DeliverInputReport. A Write goes through
 * PrepareOutputReport to the device, which records it and feeds the responder's replies back
 * through PushInput. The backend finds devices, checks share modes in its ShareRegistry and opens
 * a handle by attaching a queue. Unplug kills every queue so their handles fail, and each fresh
 * Plug raises the instance number.
 */
#include "platform/hid/VirtualHidBackend.h"

#include <algorithm>

namespace korvan::platform {

using Clock = std::chrono::steady_clock;

// One open handle's input queue: reports with the moment they become readable.
struct VirtualHidDevice::Queue {
    // Lock order everywhere is device mutex first, then this one (PushInput and Write both nest it
    // that way).
    std::mutex mutex;
    std::deque<std::pair<Clock::time_point, Report>> reports;
    // Manual-reset event, kept set while the queue holds reports or is dead, so that a waiting
    // Read wakes.
    Event available{ResetMode::Manual};
    bool dead = false;

    void Push(Clock::time_point ready, Report report) {
        std::lock_guard lock(mutex);
        if (dead) return;
        // Keeps the deque ordered by ready time, which Read relies on because it only looks at the
        // front. For example, if the latency drops from 50 ms to 0 between two pushes, the second
        // report waits for the first.
        if (!reports.empty()) ready = std::max(ready, reports.back().first);
        reports.emplace_back(ready, std::move(report));
        available.Set();
    }
    void Kill() {
        std::lock_guard lock(mutex);
        dead = true;
        // Setting the event wakes a blocked Read so it sees dead and fails.
        available.Set();
    }
};

class VirtualHandle final : public IHidHandle {
  public:
    VirtualHandle(std::shared_ptr<VirtualHidDevice> device,
                  std::shared_ptr<VirtualHidDevice::Queue> queue,
                  std::unique_ptr<ShareRegistry::Lease> lease, OpenAccess access,
                  std::uint64_t instance)
        : device_(std::move(device)),
          queue_(std::move(queue)),
          lease_(std::move(lease)),
          access_(access),
          instance_(instance) {}
    // Marks the queue dead so that later pushes are dropped and an in-flight device Write for it
    // fails.
    ~VirtualHandle() override { queue_->Kill(); }

    const HidAttributes& Attributes() const override { return device_->Attributes(); }
    const TopLevelCollection& Collection() const override { return *device_->Collection(); }
    std::uint64_t Instance() const override { return instance_; }

    // Only reports already due are dropped; those still inside the latency window survive the
    // discard.
    void DiscardInput() override {
        std::lock_guard lock(queue_->mutex);
        auto& reports = queue_->reports;
        while (!reports.empty() && reports.front().first <= Clock::now()) reports.pop_front();
        if (reports.empty()) queue_->available.Reset();
    }

    IoStatus Read(std::span<std::uint8_t> buffer, std::size_t& transferred,
                  std::optional<std::chrono::milliseconds> timeout, Event& cancel) override {
        transferred = 0;
        if (!access_.read) return IoStatus::Failed;
        // Counted for every started read, including ones that later time out or fail.
        device_->CountRead();
        const auto deadline = timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;
        for (;;) {
            std::optional<Clock::time_point> due;
            {
                std::lock_guard lock(queue_->mutex);
                // The queue is dead after Unplug or handle destruction; the read fails even if
                // reports remain.
                if (queue_->dead) return IoStatus::Failed;
                if (!queue_->reports.empty()) {
                    if (queue_->reports.front().first <= Clock::now()) {
                        VirtualHidDevice::Report report = std::move(queue_->reports.front().second);
                        queue_->reports.pop_front();
                        if (queue_->reports.empty()) queue_->available.Reset();
                        // The report has already left the queue, so a false result just moves on
                        // to the next one.
                        if (DeliverInputReport(Collection(), report, buffer, transferred))
                            return IoStatus::Ok;
                        continue;
                    }
                    // The front report exists but is still in its latency window; remember when it
                    // falls due.
                    due = queue_->reports.front().first;
                }
            }
            // Wait for the cancel event, and for the queue only while it holds nothing yet.
            auto until = deadline;
            // Sleep until the earlier of the deadline and the front report's due time. With a
            // deadline 100 ms away and a report due in 20 ms, the wait is 20 ms and then the loop
            // retries.
            if (due && (!until || *due < *until)) until = due;
            std::optional<std::chrono::milliseconds> wait;
            if (until)
                wait =
                    std::max(std::chrono::milliseconds(0),
                             std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()));
            // While a report is pending, the available event stays set, so waiting on it would
            // return at once and spin; only cancel is watched until the due time.
            const int which = due ? Event::WaitAny({&cancel}, wait)
                                  : Event::WaitAny({&cancel, &queue_->available}, wait);
            // Index 0 of the wait list is the cancel event.
            if (which == 0) return IoStatus::Cancelled;
            // A report that became due exactly at the deadline still wins, and the loop goes round
            // to take it.
            if (deadline && Clock::now() >= *deadline) {
                std::lock_guard lock(queue_->mutex);
                const bool ready =
                    !queue_->reports.empty() && queue_->reports.front().first <= Clock::now();
                if (!ready) return IoStatus::TimedOut;
            }
        }
    }

    IoStatus Write(std::span<const std::uint8_t> report, std::size_t& transferred,
                   std::optional<std::chrono::milliseconds> timeout, Event& cancel) override {
        transferred = 0;
        if (!access_.write) return IoStatus::Failed;
        const auto bytes = PrepareOutputReport(Collection(), report);
        // A report that PrepareOutputReport rejects never reaches the device and is not recorded.
        if (!bytes) return IoStatus::Failed;
        // Passing this handle's queue lets the device refuse writes once the queue is dead.
        const IoStatus status = device_->Write(*bytes, timeout, cancel, queue_);
        if (status == IoStatus::Ok) transferred = bytes->size();
        return status;
    }

  private:
    std::shared_ptr<VirtualHidDevice> device_;
    std::shared_ptr<VirtualHidDevice::Queue> queue_;
    std::unique_ptr<ShareRegistry::Lease> lease_;
    OpenAccess access_;
    std::uint64_t instance_;
};

// The path is kPrefix followed by the name. If CollectionForPath finds no matching collection,
// collection_ stays empty, so Attach refuses every open and Describe yields nothing.
VirtualHidDevice::VirtualHidDevice(std::string name, HidAttributes attributes,
                                   std::vector<std::uint8_t> descriptor)
    : path_(std::string(VirtualHidBackend::kPrefix) + name), attributes_(attributes) {
    const auto parsed = ParseReportDescriptor(descriptor);
    if (const TopLevelCollection* tlc = CollectionForPath(parsed.collections, name))
        collection_ = *tlc;
}

const TopLevelCollection* VirtualHidDevice::Collection() const {
    return collection_ ? &*collection_ : nullptr;
}

void VirtualHidDevice::SetResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

void VirtualHidDevice::SetLatency(std::chrono::microseconds latency) {
    std::lock_guard lock(mutex_);
    latency_ = latency;
}

void VirtualHidDevice::PushInput(Report report) {
    std::lock_guard lock(mutex_);
    // Reports pushed while unplugged are dropped, not held for later.
    if (!plugged_) return;
    const auto ready = Clock::now() + latency_;
    // Expired weak pointers left by closed handles are pruned during the same walk.
    for (auto it = queues_.begin(); it != queues_.end();) {
        if (auto queue = it->lock()) {
            queue->Push(ready, report);
            ++it;
        } else {
            it = queues_.erase(it);
        }
    }
}

void VirtualHidDevice::Unplug() {
    std::lock_guard lock(mutex_);
    plugged_ = false;
    // Handles opened before the unplug keep dead queues for good. Clearing the list means that
    // only handles opened after Plug receive input again.
    for (auto& weak : queues_)
        if (auto queue = weak.lock()) queue->Kill();
    queues_.clear();
}

void VirtualHidDevice::Plug() {
    std::lock_guard lock(mutex_);
    // Only a real transition counts, so Plug on a plugged device leaves the instance number as it
    // is; the count starts at 1.
    if (!plugged_) ++plugs_;
    plugged_ = true;
}

std::uint64_t VirtualHidDevice::Plugs() const {
    std::lock_guard lock(mutex_);
    return plugs_;
}

void VirtualHidDevice::CountRead() {
    std::lock_guard lock(mutex_);
    ++reads_;
}

std::size_t VirtualHidDevice::ReadCount() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

bool VirtualHidDevice::Plugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

void VirtualHidDevice::SetWritesFail(bool fail) {
    std::lock_guard lock(mutex_);
    writesFail_ = fail;
}

void VirtualHidDevice::SetWritesHang(bool hang) {
    std::lock_guard lock(mutex_);
    writesHang_ = hang;
}

std::vector<VirtualHidDevice::Report> VirtualHidDevice::Written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::size_t VirtualHidDevice::WriteCount() const {
    std::lock_guard lock(mutex_);
    return written_.size();
}

void VirtualHidDevice::ClearWritten() {
    std::lock_guard lock(mutex_);
    written_.clear();
}

std::shared_ptr<VirtualHidDevice::Queue> VirtualHidDevice::Attach() {
    std::lock_guard lock(mutex_);
    if (!plugged_ || !collection_) return nullptr;
    auto queue = std::make_shared<Queue>();
    queues_.push_back(queue);
    return queue;
}

IoStatus VirtualHidDevice::Write(std::span<const std::uint8_t> report,
                                 std::optional<std::chrono::milliseconds> timeout, Event& cancel,
                                 const std::shared_ptr<Queue>& from) {
    // The responder and the hang flag are copied under the lock and used after it is released. The
    // responder's replies go through PushInput, which locks the same non-recursive mutex.
    Responder responder;
    bool hang = false;
    {
        std::lock_guard lock(mutex_);
        {
            std::lock_guard queueLock(from->mutex);
            if (from->dead) return IoStatus::Failed;
        }
        // A failing write is not recorded and the responder is not called.
        if (writesFail_) return IoStatus::Failed;
        hang = writesHang_;
        if (!hang) {
            written_.emplace_back(report.begin(), report.end());
            responder = responder_;
        }
    }
    // A write that never completes ends by cancellation or timeout.
    if (hang) return cancel.Wait(timeout) ? IoStatus::Cancelled : IoStatus::TimedOut;
    if (responder)
        for (Report& reply : responder(report)) PushInput(std::move(reply));
    return IoStatus::Ok;
}

void VirtualHidBackend::Add(std::shared_ptr<VirtualHidDevice> device) {
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(device));
}

void VirtualHidBackend::Remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Removing a device only hides it from Find and Enumerate. Open handles keep their shared
    // pointer and stay usable.
    std::erase_if(devices_, [&](const auto& d) { return d->Path() == path; });
}

void VirtualHidBackend::SetEnumerationFails(bool fails) {
    std::lock_guard lock(mutex_);
    enumerationFails_ = fails;
}

std::size_t VirtualHidBackend::Enumerations() const {
    std::lock_guard lock(mutex_);
    return enumerations_;
}

std::shared_ptr<VirtualHidDevice> VirtualHidBackend::Find(const std::string& path) const {
    std::lock_guard lock(mutex_);
    for (const auto& d : devices_)
        if (d->Path() == path) return d;
    return nullptr;
}

std::optional<std::vector<std::string>> VirtualHidBackend::Enumerate() {
    std::vector<std::shared_ptr<VirtualHidDevice>> devices;
    {
        std::lock_guard lock(mutex_);
        // Counted even when the enumeration is made to fail.
        ++enumerations_;
        if (enumerationFails_) return std::nullopt;
        // The list is copied so that each device's Plugged lock is taken outside the backend lock.
        devices = devices_;
    }
    std::vector<std::string> paths;
    for (const auto& d : devices)
        if (d->Plugged()) paths.push_back(d->Path());
    return paths;
}

bool VirtualHidBackend::Owns(std::string_view path) const {
    // Decided by prefix alone, whether or not such a device exists.
    return path.starts_with(kPrefix);
}

std::unique_ptr<IHidHandle> VirtualHidBackend::Open(const std::string& path, OpenAccess access) {
    auto device = Find(path);
    if (!device) return nullptr;
    // The share check comes before Attach. If Attach then refuses, the lease is destroyed on
    // return and its share released.
    auto lease = shares_.Acquire(path, access);
    if (!lease) return nullptr;
    auto queue = device->Attach();
    if (!queue) return nullptr;
    // The plug count at open time becomes the handle's instance, so after Unplug and Plug,
    // Instance(path) no longer matches older handles.
    const std::uint64_t instance = device->Plugs();
    return std::make_unique<VirtualHandle>(std::move(device), std::move(queue), std::move(lease),
                                           access, instance);
}

std::optional<std::uint64_t> VirtualHidBackend::Instance(const std::string& path) {
    const auto device = Find(path);
    if (!device || !device->Plugged()) return std::nullopt;
    return device->Plugs();
}

std::optional<HidInterfaceInfo> VirtualHidBackend::Describe(const std::string& path) {
    const auto device = Find(path);
    if (!device || !device->Plugged() || !device->Collection()) return std::nullopt;
    return HidInterfaceInfo{device->Attributes(), *device->Collection()};
}

}  // namespace korvan::platform
