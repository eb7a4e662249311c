#include "devicelink/HidDevice.h"

#include <algorithm>

#include "platform/hid/DevicePath.h"
#include "platform/hid/ReportData.h"

namespace korvan::devicelink {

using platform::IoStatus;

HidDevice::HidDevice(std::shared_ptr<platform::IHidBackend> backend)
    : backend_(std::move(backend)) {}

HidDevice::~HidDevice() {
    Close();
}

bool HidDevice::Enumerate() {
    FreePaths();
    auto listed = backend_->Enumerate();
    if (!listed) return false;
    paths_ = std::move(*listed);
    return true;
}

std::optional<std::string> HidDevice::NextPath() {
    while (nextPath_ < paths_.size()) {
        const std::string& path = paths_[nextPath_++];
        if (!path.empty()) return path;
    }
    return std::nullopt;
}

void HidDevice::FreePaths() {
    paths_.clear();
    nextPath_ = 0;
}

std::unique_lock<std::mutex> HidDevice::LockOutTransfers() {
    std::unique_lock lock(stateMutex_);
    bool woke = false;
    // One set wakes one waiter; keep setting until every transfer has let go.
    while (activeTransfers_ > 0) {
        cancelEvent_.Set();
        woke = true;
        transfersDone_.wait_for(lock, std::chrono::milliseconds(2));
    }
    if (woke) cancelEvent_.Reset();
    return lock;
}

platform::IHidHandle* HidDevice::BeginTransfer() {
    std::lock_guard lock(stateMutex_);
    if (!handle_) return nullptr;
    ++activeTransfers_;
    return handle_.get();
}

void HidDevice::EndTransfer() {
    // Notified under the lock: once Close or the destructor can take the lock and see no
    // transfer, this thread no longer touches the condition variable.
    std::lock_guard lock(stateMutex_);
    --activeTransfers_;
    transfersDone_.notify_all();
}

bool HidDevice::Open(const std::string& path, bool read, bool write, bool overlapped,
                     bool exclusive) {
    auto lock = LockOutTransfers();
    CloseLocked();
    openRead_ = read;
    openWrite_ = write;
    openOverlapped_ = overlapped;
    openExclusive_ = exclusive;
    if (path.size() > kMaxPathLength) return false;
    path_ = path;
    handle_ = backend_->Open(path, platform::OpenAccess{read, write, exclusive});
    if (!handle_) {
        path_.clear();
        return false;
    }
    if (!FillDeviceInformation()) {
        CloseLocked();
        return false;
    }
    return true;
}

namespace {

std::size_t ButtonUsageCapacity(const HidButtonCaps& cap) {
    const std::size_t range = static_cast<std::size_t>(cap.usageMax - cap.usageMin) + 1;
    return cap.isArray ? std::min<std::size_t>(range, cap.placement.reportCount) : range;
}

// A descriptor may claim far more items than any device has (a few KiB of descriptor can ask
// for tens of MiB of tables); such a collection is refused, as other systems refuse it.
bool WithinTableBounds(const platform::TopLevelCollection& collection) {
    std::size_t items = 0;
    std::size_t usages = 0;
    for (std::size_t k = 0; k < platform::kReportKinds; ++k) {
        for (const HidButtonCaps& cap : collection.buttonCaps[k]) {
            ++items;
            usages += ButtonUsageCapacity(cap);
        }
        for (const HidValueCaps& cap : collection.valueCaps[k])
            items += cap.usageMax - cap.usageMin + 1u;
    }
    return items <= HidDevice::kMaxDataItems && usages <= HidDevice::kMaxButtonUsages;
}

}  // namespace

bool HidDevice::FillDeviceInformation() {
    if (!WithinTableBounds(handle_->Collection())) return false;
    collection_ = handle_->Collection();
    attributes_ = handle_->Attributes();
    caps_ = collection_->caps;
    const std::array<std::uint16_t, platform::kReportKinds> lengths = {
        caps_.inputReportByteLength, caps_.outputReportByteLength, caps_.featureReportByteLength};
    for (std::size_t k = 0; k < platform::kReportKinds; ++k) {
        ReportTables& t = reports_[k];
        t.buffer.assign(lengths[k], 0);
        t.buttonCaps = collection_->buttonCaps[k];
        t.valueCaps = collection_->valueCaps[k];
        t.data.clear();
        for (const HidButtonCaps& cap : t.buttonCaps) {
            HidDataItem item;
            item.isButtonData = true;
            item.usagePage = cap.usagePage;
            item.reportId = cap.reportId;
            item.usageMin = cap.usageMin;
            item.usageMax = cap.usageMax;
            item.usages.assign(ButtonUsageCapacity(cap), 0);
            t.data.push_back(std::move(item));
        }
        for (const HidValueCaps& cap : t.valueCaps) {
            for (std::uint32_t usage = cap.usageMin; usage <= cap.usageMax; ++usage) {
                HidDataItem item;
                item.usagePage = cap.usagePage;
                item.reportId = cap.reportId;
                item.usage = static_cast<std::uint16_t>(usage);
                t.data.push_back(std::move(item));
            }
        }
    }
    interfaceNumber_ = platform::PathNumber(path_, "&mi_");
    collectionNumber_ = platform::PathNumber(path_, "&col");
    return true;
}

void HidDevice::CloseLocked() {
    handle_.reset();
    collection_.reset();
    for (ReportTables& t : reports_) t = ReportTables{};
    caps_ = HidCaps{};
    attributes_ = HidAttributes{};
    path_.clear();
    interfaceNumber_ = 0;
    collectionNumber_ = 0;
}

void HidDevice::Close() {
    auto lock = LockOutTransfers();
    CloseLocked();
}

bool HidDevice::IsOpen() const {
    std::lock_guard lock(stateMutex_);
    return handle_ != nullptr;
}

bool HidDevice::Exists(const std::string& path) const {
    return backend_->Exists(path);
}

bool HidDevice::Exists(const platform::InterfaceIdentity& identity) const {
    const auto now = backend_->Instance(identity.path);
    return now && *now == identity.instance;
}

std::optional<platform::InterfaceIdentity> HidDevice::identity() const {
    std::lock_guard lock(stateMutex_);
    if (!handle_) return std::nullopt;
    return platform::InterfaceIdentity{path_, handle_->Instance()};
}

void HidDevice::DiscardInput() {
    platform::IHidHandle* handle = BeginTransfer();
    if (!handle) return;
    handle->DiscardInput();
    EndTransfer();
}

bool HidDevice::AccessDenied(const std::string& path) const {
    return backend_->AccessDenied(path);
}

int HidDevice::Read(std::uint8_t* buffer, std::size_t length, std::size_t& transferred,
                    std::optional<std::chrono::milliseconds> timeout) {
    transferred = 0;
    if (buffer == nullptr) return 0;
    platform::IHidHandle* handle = BeginTransfer();
    if (!handle) return 0;
    readPending_ = true;
    std::size_t n = 0;
    const IoStatus status = handle->Read({buffer, length}, n, timeout, cancelEvent_);
    if (status == IoStatus::Ok) {
        transferred = n;
        readEvent_.Set();
    }
    readPending_ = false;
    EndTransfer();
    return status == IoStatus::Ok ? 1 : 0;
}

int HidDevice::Write(const std::uint8_t* buffer, std::size_t length, std::size_t& transferred,
                     std::optional<std::chrono::milliseconds> timeout) {
    transferred = 0;
    if (buffer == nullptr) return 0;
    platform::IHidHandle* handle = BeginTransfer();
    if (!handle) return 0;
    writePending_ = true;
    std::size_t n = 0;
    const IoStatus status = handle->Write({buffer, length}, n, timeout, cancelEvent_);
    if (status == IoStatus::Ok) {
        transferred = n;
        writeEvent_.Set();
    }
    writePending_ = false;
    EndTransfer();
    return status == IoStatus::Ok ? 1 : 0;
}

bool HidDevice::UnpackInput() {
    std::lock_guard lock(stateMutex_);
    ReportTables& t = Report(ReportKind::Input);
    if (!collection_ || t.buffer.empty()) return false;
    const std::span<const std::uint8_t> report(t.buffer);
    std::vector<std::uint16_t> pressed;
    for (HidDataItem& item : t.data) {
        if (item.reportId != report[0]) continue;
        if (item.isButtonData) {
            item.status = platform::GetUsages(*collection_, ReportKind::Input, item.usagePage,
                                              report, pressed);
            std::size_t count = 0;
            for (const std::uint16_t usage : pressed) {
                if (count == item.usages.size()) break;
                if (usage >= item.usageMin && usage <= item.usageMax) item.usages[count++] = usage;
            }
            if (count < item.usages.size()) item.usages[count] = 0;
            item.usageCount = count;
        } else {
            item.status = platform::GetUsageValue(*collection_, ReportKind::Input, item.usagePage,
                                                  item.usage, report, item.rawValue);
            if (item.status != HidStatus::Success) return false;
            std::int32_t scaled = 0;
            if (platform::GetScaledUsageValue(*collection_, ReportKind::Input, item.usagePage,
                                              item.usage, report, scaled) == HidStatus::Success)
                item.scaledValue = scaled;
        }
        item.isDataSet = true;
    }
    return true;
}

}  // namespace korvan::devicelink
