#pragma once
// HidDevice: the program's handle on one HID interface. It lists the present interfaces, opens
// one by path with its attributes, capabilities, report buffers and data-item tables, moves
// reports with a timeout that the cancel event (or a Close from another thread) cuts short, and
// unpacks input reports into pressed usages and values. Transfers go through a platform HID
// backend (hidraw, the simulator bridge, or in-process virtual devices in tests).
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/hid/HidBackend.h"

namespace korvan::devicelink {

using platform::HidAttributes;
using platform::HidButtonCaps;
using platform::HidCaps;
using platform::HidStatus;
using platform::HidValueCaps;
using platform::ReportKind;

// One entry of a report type's data table: a button capability, or one usage of a value
// capability, with what the last unpack found.
struct HidDataItem {
    bool isButtonData = false;
    std::uint16_t usagePage = 0;
    std::uint8_t reportId = 0;
    HidStatus status = HidStatus::Success;
    bool isDataSet = false;  // filled by the last unpack
    // Buttons: the usage range and the usages pressed (in report order, ended by a 0 when fewer
    // than the capacity are pressed); usageCount of them are valid.
    std::uint16_t usageMin = 0;
    std::uint16_t usageMax = 0;
    std::vector<std::uint16_t> usages;
    std::size_t usageCount = 0;
    // Values.
    std::uint16_t usage = 0;
    std::uint32_t rawValue = 0;
    std::int32_t scaledValue = 0;
};

class HidDevice {
  public:
    // Paths longer than this are refused by Open, as a fixed 260-character path buffer would.
    static constexpr std::size_t kMaxPathLength = 259;
    // Opening fails for a collection with more data items (one per button capability, one per
    // value usage) or more button usages to track than this: far above any real device, far
    // below what a hostile descriptor could ask for.
    static constexpr std::size_t kMaxDataItems = 4096;
    static constexpr std::size_t kMaxButtonUsages = 65536;

    // Every interface is reached through the backend the owner hands down.
    explicit HidDevice(std::shared_ptr<platform::IHidBackend> backend);
    ~HidDevice();
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    // Enumeration.
    bool Enumerate();
    std::optional<std::string> NextPath();
    void FreePaths();
    const std::vector<std::string>& paths() const { return paths_; }
    std::uint32_t pathCount() const { return static_cast<std::uint32_t>(paths_.size()); }
    std::uint32_t nextPath() const { return nextPath_; }

    // Opening. Reopening on another path closes the previous handle first.
    bool Open(const std::string& path, bool read, bool write, bool overlapped, bool exclusive);
    void Close();
    bool IsOpen() const;
    // Whether an interface is still attached (an open with no access rights, closed at once).
    bool Exists(const std::string& path) const;
    // Whether that very attachment is still there: false after a re-plug under the same path.
    bool Exists(const platform::InterfaceIdentity& identity) const;
    // Path and attachment of the open interface; nullopt when closed.
    std::optional<platform::InterfaceIdentity> identity() const;
    // Whether an attached interface refuses this user (missing udev rule, user not at the seat).
    bool AccessDenied(const std::string& path) const;

    // Transfers: 1 on success, 0 otherwise. No timeout value means no limit.
    int Read(std::uint8_t* buffer, std::size_t length, std::size_t& transferred,
             std::optional<std::chrono::milliseconds> timeout);
    int Write(const std::uint8_t* buffer, std::size_t length, std::size_t& transferred,
              std::optional<std::chrono::milliseconds> timeout);
    // Wakes a transfer blocked on another thread (it returns 0).
    void Cancel() { cancelEvent_.Set(); }
    // Drops the input reports already waiting (replies nobody waited for), without blocking.
    void DiscardInput();

    // Unpacks the report in the input buffer into the input data table.
    bool UnpackInput();

    // State of the open interface.
    const std::string& path() const { return path_; }
    bool openRead() const { return openRead_; }
    bool openWrite() const { return openWrite_; }
    bool openOverlapped() const { return openOverlapped_; }
    bool openExclusive() const { return openExclusive_; }
    const HidCaps& caps() const { return caps_; }
    const HidAttributes& attributes() const { return attributes_; }
    std::uint32_t interfaceNumber() const { return interfaceNumber_; }
    std::uint32_t collectionNumber() const { return collectionNumber_; }
    bool readPending() const { return readPending_.load(); }
    bool writePending() const { return writePending_.load(); }

    std::vector<std::uint8_t>& inputBuffer() { return Report(ReportKind::Input).buffer; }
    std::vector<HidDataItem>& inputData() { return Report(ReportKind::Input).data; }
    std::size_t inputDataCount() const { return reports_[0].data.size(); }
    const std::vector<HidButtonCaps>& inputButtonCaps() const { return reports_[0].buttonCaps; }
    const std::vector<HidValueCaps>& inputValueCaps() const { return reports_[0].valueCaps; }
    std::vector<std::uint8_t>& outputBuffer() { return Report(ReportKind::Output).buffer; }
    std::vector<HidDataItem>& outputData() { return Report(ReportKind::Output).data; }
    std::vector<std::uint8_t>& featureBuffer() { return Report(ReportKind::Feature).buffer; }
    std::vector<HidDataItem>& featureData() { return Report(ReportKind::Feature).data; }

    // Signalled when a read or a write completes; the cancel event cuts a transfer short.
    platform::Event& readEvent() { return readEvent_; }
    platform::Event& writeEvent() { return writeEvent_; }
    platform::Event& cancelEvent() { return cancelEvent_; }

  private:
    struct ReportTables {
        std::vector<std::uint8_t> buffer;
        std::vector<HidDataItem> data;
        std::vector<HidButtonCaps> buttonCaps;
        std::vector<HidValueCaps> valueCaps;
    };
    ReportTables& Report(ReportKind kind) { return reports_[static_cast<std::size_t>(kind)]; }
    bool FillDeviceInformation();
    // Takes the state lock once no transfer is in flight, waking them with the cancel event.
    std::unique_lock<std::mutex> LockOutTransfers();
    // The open handle for one transfer (counted until EndTransfer), or nullptr when closed.
    platform::IHidHandle* BeginTransfer();
    void EndTransfer();
    // Closes under the exclusive transfer lock; the caller has woken any transfer in flight.
    void CloseLocked();

    std::shared_ptr<platform::IHidBackend> backend_;
    std::vector<std::string> paths_;
    std::uint32_t nextPath_ = 0;
    bool openRead_ = false, openWrite_ = false, openOverlapped_ = false, openExclusive_ = false;
    // Guards the handle and the count of transfers using it: Open and Close wait until no
    // transfer is in flight, so a handle is never closed under a read or write.
    mutable std::mutex stateMutex_;
    std::condition_variable transfersDone_;
    int activeTransfers_ = 0;
    std::unique_ptr<platform::IHidHandle> handle_;
    std::optional<platform::TopLevelCollection> collection_;
    std::string path_;
    HidCaps caps_;
    HidAttributes attributes_;
    std::array<ReportTables, platform::kReportKinds> reports_;
    std::uint32_t interfaceNumber_ = 0;
    std::uint32_t collectionNumber_ = 0;
    platform::Event readEvent_{platform::ResetMode::Auto};
    platform::Event writeEvent_{platform::ResetMode::Auto};
    platform::Event cancelEvent_{platform::ResetMode::Auto};
    std::atomic<bool> readPending_{false};
    std::atomic<bool> writePending_{false};
};

}  // namespace korvan::devicelink
