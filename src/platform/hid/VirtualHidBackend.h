#pragma once
// In-process virtual HID interfaces for tests and benchmarks. A VirtualHidDevice is one
// top-level collection with a scripted responder: every output report written to it is recorded
// and handed to the responder, whose replies reach every open handle as input reports after the
// device's latency. Tests can push unsolicited reports, unplug and replug the device, make writes
// fail or never complete, and hold a write in flight on an event.
#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "platform/Event.h"
#include "platform/hid/HidBackend.h"
#include "platform/hid/ShareRegistry.h"

namespace korvan::platform {

class VirtualHidDevice {
  public:
    using Report = std::vector<std::uint8_t>;
    // Replies to one output report (id byte first); may be empty.
    using Responder = std::function<std::vector<Report>(std::span<const std::uint8_t> output)>;

    // `name` is the path's tail ("hid#vid_320f&pid_5055&mi_01&col04"); the collection is picked
    // from the whole interface's descriptor by the name's "&col" marker.
    VirtualHidDevice(std::string name, HidAttributes attributes,
                     std::vector<std::uint8_t> descriptor);

    const std::string& Path() const { return path_; }
    const HidAttributes& Attributes() const { return attributes_; }
    // The parsed collection; nullptr when the descriptor does not yield the named one.
    const TopLevelCollection* Collection() const;

    void SetResponder(Responder responder);
    void SetLatency(std::chrono::microseconds latency);
    // An input report to every open handle, after the latency.
    void PushInput(Report report);
    void Unplug();
    // Plugging in again is a new attachment: handles of the earlier one are not its instance.
    void Plug();
    bool Plugged() const;
    std::uint64_t Plugs() const;
    // How many reads handles of this device have started.
    std::size_t ReadCount() const;
    // Writes fail at once / never complete (they end by timeout or cancellation).
    void SetWritesFail(bool fail);
    void SetWritesHang(bool hang);

    std::vector<Report> Written() const;
    std::size_t WriteCount() const;
    void ClearWritten();

  private:
    friend class VirtualHidBackend;
    friend class VirtualHandle;
    struct Queue;

    std::shared_ptr<Queue> Attach();
    void CountRead();
    IoStatus Write(std::span<const std::uint8_t> report,
                   std::optional<std::chrono::milliseconds> timeout, Event& cancel,
                   const std::shared_ptr<Queue>& from);

    std::string path_;
    HidAttributes attributes_;
    std::optional<TopLevelCollection> collection_;
    mutable std::mutex mutex_;
    Responder responder_;
    std::chrono::microseconds latency_{0};
    bool plugged_ = true;
    std::uint64_t plugs_ = 1;
    std::size_t reads_ = 0;
    bool writesFail_ = false;
    bool writesHang_ = false;
    std::vector<Report> written_;
    std::list<std::weak_ptr<Queue>> queues_;
};

class VirtualHidBackend final : public IHidBackend {
  public:
    static constexpr std::string_view kPrefix = "virtual:";

    void Add(std::shared_ptr<VirtualHidDevice> device);
    void Remove(const std::string& path);
    void SetEnumerationFails(bool fails);
    std::size_t Enumerations() const;

    std::optional<std::vector<std::string>> Enumerate() override;
    bool Owns(std::string_view path) const override;
    std::unique_ptr<IHidHandle> Open(const std::string& path, OpenAccess access) override;
    std::optional<std::uint64_t> Instance(const std::string& path) override;
    std::optional<HidInterfaceInfo> Describe(const std::string& path) override;

  private:
    std::shared_ptr<VirtualHidDevice> Find(const std::string& path) const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<VirtualHidDevice>> devices_;
    bool enumerationFails_ = false;
    std::size_t enumerations_ = 0;
    ShareRegistry shares_;
};

}  // namespace korvan::platform
