#include "devicelink/InterfaceTable.h"

namespace korvan::devicelink {
namespace {

InterfaceSlot Row(std::uint16_t vid, std::uint16_t pid, std::uint16_t mi, std::uint16_t col,
                  std::uint16_t kind, std::uint16_t role, std::uint16_t page, std::uint16_t usage,
                  std::optional<std::uint16_t> partner) {
    InterfaceSlot s;
    s.vendorId = vid;
    s.productId = pid;
    s.interfaceNumber = mi;
    s.collectionNumber = col;
    s.kind = kind;
    s.role = role;
    s.usagePage = page;
    s.usage = usage;
    s.hasPartner = partner ? 1 : 0;
    s.partner = partner.value_or(0);
    return s;
}

}  // namespace

const std::array<InterfaceSlot, kInterfaceCount>& SupportedInterfaces() {
    static const std::array<InterfaceSlot, kInterfaceCount> rows = {
        Row(0x320F, 0x5055, 1, 4, 1, 0, 0xFF1C, 0x92, 2),
        Row(0x320F, 0x5055, 1, 3, 1, 255, 0x000C, 0x01, 3),
        Row(0x320F, 0x5088, 1, 4, 9, 0, 0xFF1C, 0x92, 0),
        Row(0x320F, 0x5088, 1, 3, 9, 255, 0x000C, 0x01, 1),
        Row(0x320F, 0x50EF, 1, 4, 2, 0, 0xFF1C, 0x92, 6),
        Row(0x320F, 0x50EF, 1, 3, 2, 255, 0x000C, 0x01, 7),
        Row(0x320F, 0x221D, 1, 4, 6, 0, 0xFF1C, 0x92, 4),
        Row(0x320F, 0x221D, 1, 3, 6, 255, 0x000C, 0x01, 5),
        Row(0x320F, 0x1004, 1, 4, 3, 0, 0xFF1C, 0x92, std::nullopt),
        Row(0x320F, 0x1004, 1, 3, 3, 255, 0x000C, 0x01, std::nullopt),
        Row(0x0C76, 0x1630, 3, 0, 7, 0, 0x000C, 0x01, std::nullopt),
    };
    return rows;
}

bool IsReceiverKind(std::uint16_t kind) {
    return kind == kKindKeyboardReceiver || kind == kKindMouseReceiver;
}

bool IsCableKind(std::uint16_t kind) {
    return kind == kKindKeyboard || kind == kKindMouse;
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

const std::array<DeviceKindRow, 4>& DeviceKinds() {
    static const std::array<DeviceKindRow, 4> rows = {{
        {"mouse", 0x320F, 0x50EF, kKindMouse, "XML\\DeviceXml\\mousedevice.xml", 11, 15, true},
        {"keyboard", 0x320F, 0x5055, kKindKeyboard, "XML\\DeviceXml\\keyboarddevice.xml", 170, 170,
         true},
        {"MousePad", 0x320F, 0x1004, kKindMousePad, "XML\\DeviceXml\\mousepaddevice.xml", 0, 15,
         false},
        {"HD", 0x0C76, 0x1630, kKindHeadset, "XML\\DeviceXml\\hs6533device.xml", 0, 13, false},
    }};
    return rows;
}

const DeviceKindRow* FindDeviceKind(std::uint16_t vendorId, std::uint16_t productId,
                                    std::uint16_t kind) {
    for (const DeviceKindRow& row : DeviceKinds())
        if (row.vendorId == vendorId && row.productId == productId && row.kind == kind) return &row;
    return nullptr;
}

}  // namespace korvan::devicelink
