#pragma once
// The InterfaceSlot list the capture thread marks present or absent, built from the catalog's
// supported-interface rows, and the slot queries the main window uses.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/DeviceCatalog.h"

namespace korvan::devicelink {

// Interface kinds and roles as slots carry them.
inline constexpr std::uint16_t Raw(catalog::InterfaceKind kind) {
    return static_cast<std::uint16_t>(kind);
}
inline constexpr std::uint16_t kKindKeyboard = Raw(catalog::InterfaceKind::Keyboard);
inline constexpr std::uint16_t kKindMouse = Raw(catalog::InterfaceKind::Mouse);
inline constexpr std::uint16_t kKindMousePad = Raw(catalog::InterfaceKind::MousePad);
inline constexpr std::uint16_t kKindMouseReceiver = Raw(catalog::InterfaceKind::MouseReceiver);
inline constexpr std::uint16_t kKindHeadset = Raw(catalog::InterfaceKind::Headset);
inline constexpr std::uint16_t kKindKeyboardReceiver =
    Raw(catalog::InterfaceKind::KeyboardReceiver);

inline constexpr std::uint16_t kRoleCommand =
    static_cast<std::uint16_t>(catalog::InterfaceRole::Command);
inline constexpr std::uint16_t kRoleEvent =
    static_cast<std::uint16_t>(catalog::InterfaceRole::Event);

// Messages of the capture thread to the main window.
inline constexpr std::uint32_t kMsgInterfacePresent = 3090;
inline constexpr std::uint32_t kMsgInterfaceLost = 3091;
// Posted once per interface that is attached but refuses this user; wParam is vendor id << 16 |
// product id.
inline constexpr std::uint32_t kMsgInterfaceRefused = 3092;

struct InterfaceSlot {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t interfaceNumber = 0;
    std::uint16_t collectionNumber = 0;
    std::uint16_t kind = 0;
    std::uint16_t role = 0;
    std::uint16_t present = 0;
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::uint16_t hasPartner = 0;
    std::uint16_t partner = 0;
    std::string path;

    // Identity: everything but presence, partner data and path.
    friend bool operator==(const InterfaceSlot& a, const InterfaceSlot& b) {
        return a.vendorId == b.vendorId && a.productId == b.productId &&
               a.interfaceNumber == b.interfaceNumber && a.collectionNumber == b.collectionNumber &&
               a.kind == b.kind && a.role == b.role && a.usagePage == b.usagePage &&
               a.usage == b.usage;
    }
};

using catalog::kInterfaceCount;

// The table rows, all absent with empty paths.
const std::array<InterfaceSlot, kInterfaceCount>& SupportedInterfaces();

bool IsReceiverKind(std::uint16_t kind);
bool IsCableKind(std::uint16_t kind);  // keyboard or mouse over its cable

// The slot list shared by the capture thread (which marks presence) and the main window (which
// reads it, mostly while handling the capture thread's synchronous messages). Every access is
// under one lock; readers get copies.
class InterfaceTable {
  public:
    InterfaceTable();

    std::size_t Size() const { return kInterfaceCount; }
    InterfaceSlot Slot(std::size_t index) const;
    std::vector<InterfaceSlot> Snapshot() const;
    bool AnyAbsent() const;

    // Index of the first row with these values, or -1.
    int FindSlot(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t kind,
                 std::uint16_t role) const;
    // The partner slot index (the row's partner field).
    int PartnerOf(std::size_t index) const;
    // The slot has a partner, the partner is present with a path, and it names this slot back.
    bool BothRoutesPresent(std::size_t index) const;
    // Index of the slot equal to a device object's identity, or -1.
    int IndexOf(const InterfaceSlot& identity) const;

    // Capture thread: claims the first absent slot with an empty path equal on vendor, product,
    // interface, collection, usage page and usage; returns its index.
    std::optional<std::size_t> ClaimAbsent(std::uint16_t vendorId, std::uint16_t productId,
                                           std::uint16_t interfaceNumber,
                                           std::uint16_t collectionNumber, std::uint16_t usagePage,
                                           std::uint16_t usage, const std::string& path);
    // Whether a path's four numbers match some row and some absent slot with an empty path.
    bool WantsPath(std::uint16_t vendorId, std::uint16_t productId, std::uint32_t interfaceNumber,
                   std::uint32_t collectionNumber) const;
    // Present slots with their paths.
    std::vector<std::pair<std::size_t, std::string>> PresentPaths() const;
    void MarkAbsent(std::size_t index);

  private:
    mutable std::mutex mutex_;
    std::vector<InterfaceSlot> slots_;
};

}  // namespace korvan::devicelink
