#include "devicelink/InterfaceTable.h"

namespace korvan::devicelink {
namespace {

InterfaceSlot SlotOf(const catalog::InterfaceRow& row) {
    InterfaceSlot s;
    s.vendorId = row.vendorId;
    s.productId = row.productId;
    s.interfaceNumber = row.interfaceNumber;
    s.collectionNumber = row.collectionNumber;
    s.kind = Raw(row.kind);
    s.role = static_cast<std::uint16_t>(row.role);
    s.usagePage = row.usagePage;
    s.usage = row.usage;
    s.hasPartner = row.partner ? 1 : 0;
    s.partner = row.partner.value_or(0);
    return s;
}

}  // namespace

const std::array<InterfaceSlot, kInterfaceCount>& SupportedInterfaces() {
    static const std::array<InterfaceSlot, kInterfaceCount> rows = [] {
        std::array<InterfaceSlot, kInterfaceCount> slots;
        for (std::size_t i = 0; i < kInterfaceCount; ++i)
            slots[i] = SlotOf(catalog::kInterfaceRows[i]);
        return slots;
    }();
    return rows;
}

bool IsReceiverKind(std::uint16_t kind) {
    return catalog::IsReceiverKind(static_cast<catalog::InterfaceKind>(kind));
}

bool IsCableKind(std::uint16_t kind) {
    return catalog::IsCableKind(static_cast<catalog::InterfaceKind>(kind));
}

InterfaceTable::InterfaceTable()
    : slots_(SupportedInterfaces().begin(), SupportedInterfaces().end()) {}

InterfaceSlot InterfaceTable::Slot(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return slots_.at(index);
}

std::vector<InterfaceSlot> InterfaceTable::Snapshot() const {
    std::lock_guard lock(mutex_);
    return slots_;
}

bool InterfaceTable::AnyAbsent() const {
    std::lock_guard lock(mutex_);
    for (const InterfaceSlot& s : slots_)
        if (!s.present) return true;
    return false;
}

int InterfaceTable::FindSlot(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t kind,
                             std::uint16_t role) const {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const InterfaceSlot& s = slots_[i];
        if (s.vendorId == vendorId && s.productId == productId && s.kind == kind && s.role == role)
            return static_cast<int>(i);
    }
    return -1;
}

int InterfaceTable::PartnerOf(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return slots_.at(index).partner;
}

bool InterfaceTable::BothRoutesPresent(std::size_t index) const {
    std::lock_guard lock(mutex_);
    const InterfaceSlot& s = slots_.at(index);
    if (!s.hasPartner || s.partner >= slots_.size()) return false;
    const InterfaceSlot& p = slots_[s.partner];
    return p.present && !p.path.empty() && p.partner == index;
}

int InterfaceTable::IndexOf(const InterfaceSlot& identity) const {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i] == identity) return static_cast<int>(i);
    return -1;
}

std::optional<std::size_t> InterfaceTable::ClaimAbsent(std::uint16_t vendorId,
                                                       std::uint16_t productId,
                                                       std::uint16_t interfaceNumber,
                                                       std::uint16_t collectionNumber,
                                                       std::uint16_t usagePage, std::uint16_t usage,
                                                       const std::string& path) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        InterfaceSlot& s = slots_[i];
        if (s.present || !s.path.empty()) continue;
        if (s.vendorId == vendorId && s.productId == productId &&
            s.interfaceNumber == interfaceNumber && s.collectionNumber == collectionNumber &&
            s.usagePage == usagePage && s.usage == usage) {
            s.present = 1;
            s.path = path;
            return i;
        }
    }
    return std::nullopt;
}

bool InterfaceTable::WantsPath(std::uint16_t vendorId, std::uint16_t productId,
                               std::uint32_t interfaceNumber,
                               std::uint32_t collectionNumber) const {
    std::lock_guard lock(mutex_);
    for (const InterfaceSlot& s : slots_)
        if (!s.present && s.path.empty() && s.vendorId == vendorId && s.productId == productId &&
            s.interfaceNumber == interfaceNumber && s.collectionNumber == collectionNumber)
            return true;
    return false;
}

std::vector<std::pair<std::size_t, std::string>> InterfaceTable::PresentPaths() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::size_t, std::string>> present;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].present) present.emplace_back(i, slots_[i].path);
    return present;
}

void InterfaceTable::MarkAbsent(std::size_t index) {
    std::lock_guard lock(mutex_);
    slots_.at(index).present = 0;
    slots_.at(index).path.clear();
}

}  // namespace korvan::devicelink
