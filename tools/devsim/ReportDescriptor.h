#pragma once
// HID report descriptors of the simulated USB interfaces and the top-level collections they
// declare. Collection numbers follow descriptor order (1, 2, ...), as hosts number the
// collections of a multi-collection interface; an interface with one collection has number 0.
#include <cstdint>
#include <vector>

#include "devsim/DeviceTypes.h"

namespace korvan::devsim {

namespace report_id {
inline constexpr std::uint8_t kKeyboardOrMouse = 0x01;
inline constexpr std::uint8_t kSystemControl = 0x02;
inline constexpr std::uint8_t kEvent = 0x03;
inline constexpr std::uint8_t kCommand = 0x04;
inline constexpr std::uint8_t kHeadsetLed = 0xFF;
}  // namespace report_id

enum class CollectionRole { Keys, SystemControl, Events, Commands, Headset };

struct CollectionLayout {
    int number;  // 0 when the interface has a single collection
    std::uint16_t usagePage;
    std::uint16_t usage;
    CollectionRole role;
    std::vector<std::uint8_t> reportIds;
};

struct InterfaceLayout {
    std::vector<std::uint8_t> descriptor;
    std::vector<CollectionLayout> collections;

    const CollectionLayout* FindByReportId(std::uint8_t id) const;
    const CollectionLayout* FindByRole(CollectionRole role) const;
};

// Both routes of a device show the same interface layout.
const InterfaceLayout& LayoutOf(DeviceKind device);

// Builds short items of a report descriptor (USB HID 1.11, section 6.2.2).
class DescriptorWriter {
  public:
    DescriptorWriter& UsagePage(std::uint32_t page) { return Unsigned(0x04, page); }
    DescriptorWriter& Usage(std::uint32_t usage) { return Unsigned(0x08, usage); }
    DescriptorWriter& UsageMinimum(std::uint32_t usage) { return Unsigned(0x18, usage); }
    DescriptorWriter& UsageMaximum(std::uint32_t usage) { return Unsigned(0x28, usage); }
    DescriptorWriter& LogicalMinimum(std::int32_t value) { return Signed(0x14, value); }
    DescriptorWriter& LogicalMaximum(std::int32_t value) { return Signed(0x24, value); }
    DescriptorWriter& ReportSize(std::uint32_t bits) { return Unsigned(0x74, bits); }
    DescriptorWriter& ReportId(std::uint8_t id) { return Unsigned(0x84, id); }
    DescriptorWriter& ReportCount(std::uint32_t count) { return Unsigned(0x94, count); }
    DescriptorWriter& Input(std::uint8_t flags) { return Unsigned(0x80, flags); }
    DescriptorWriter& Output(std::uint8_t flags) { return Unsigned(0x90, flags); }
    DescriptorWriter& Collection(std::uint8_t kind) { return Unsigned(0xA0, kind); }
    DescriptorWriter& EndCollection();
    std::vector<std::uint8_t> Bytes() const { return bytes_; }

  private:
    DescriptorWriter& Unsigned(std::uint8_t tag, std::uint32_t value);
    DescriptorWriter& Signed(std::uint8_t tag, std::int32_t value);
    void Emit(std::uint8_t tag, std::uint32_t value, int size);

    std::vector<std::uint8_t> bytes_;
};

}  // namespace korvan::devsim
