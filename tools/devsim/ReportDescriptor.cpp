/*
 * Builds the HID report descriptor of each device kind with DescriptorWriter and pairs it with a
 * table of its top-level collections (number, usage page, usage, role, report ids). Keyboard,
 * mouse and mouse pad share a four-collection layout that differs only in its first collection.
 * The headset has a single consumer collection carrying all its reports. LayoutOf builds every
 * layout once, and the Find methods search its table.
 */
#include "devsim/ReportDescriptor.h"

#include <map>

namespace korvan::devsim {
namespace {

// Main item flags.
constexpr std::uint8_t kData = 0x00, kConstant = 0x01, kVariable = 0x02, kRelative = 0x04;
constexpr std::uint8_t kApplication = 0x01, kPhysical = 0x00;
// Event codes are carried as one 16-bit consumer-page array entry.
constexpr std::uint32_t kEventCodeMax = 0x7FFF;
constexpr std::uint32_t kVendorPage = 0xFF1C;
constexpr std::uint32_t kVendorUsage = 0x92;
// Report counts exclude the id byte, which travels in front of the data.
constexpr std::uint32_t kFramePayload = 63;  // 64-byte frame minus the report id
constexpr std::uint32_t kLedPayload = 16;    // 17-byte LED report minus the report id

// Boot keyboard shape: eight modifier bits, one constant padding byte, then six one-byte key slots
// as an array.
void BootKeyboard(DescriptorWriter& d) {
    d.UsagePage(0x01).Usage(0x06).Collection(kApplication).ReportId(report_id::kKeyboardOrMouse);
    d.UsagePage(0x07).UsageMinimum(0xE0).UsageMaximum(0xE7).LogicalMinimum(0).LogicalMaximum(1);
    d.ReportSize(1).ReportCount(8).Input(kData | kVariable);
    d.ReportSize(8).ReportCount(1).Input(kConstant);
    d.UsageMinimum(0).UsageMaximum(0xFF).LogicalMinimum(0).LogicalMaximum(0xFF);
    d.ReportSize(8).ReportCount(6).Input(kData);
    d.EndCollection();
}

// Five button bits padded to a byte by three constant bits, then relative 16-bit X and Y and an
// 8-bit wheel.
void Mouse(DescriptorWriter& d) {
    d.UsagePage(0x01).Usage(0x02).Collection(kApplication).ReportId(report_id::kKeyboardOrMouse);
    d.Usage(0x01).Collection(kPhysical);
    d.UsagePage(0x09).UsageMinimum(1).UsageMaximum(5).LogicalMinimum(0).LogicalMaximum(1);
    d.ReportSize(1).ReportCount(5).Input(kData | kVariable);
    d.ReportSize(3).ReportCount(1).Input(kConstant);
    d.UsagePage(0x01).Usage(0x30).Usage(0x31).LogicalMinimum(-32767).LogicalMaximum(32767);
    d.ReportSize(16).ReportCount(2).Input(kData | kVariable | kRelative);
    d.Usage(0x38).LogicalMinimum(-127).LogicalMaximum(127);
    d.ReportSize(8).ReportCount(1).Input(kData | kVariable | kRelative);
    d.EndCollection().EndCollection();
}

void SystemControl(DescriptorWriter& d) {
    d.UsagePage(0x01).Usage(0x80).Collection(kApplication).ReportId(report_id::kSystemControl);
    d.UsageMinimum(0x81).UsageMaximum(0x83).LogicalMinimum(0).LogicalMaximum(1);
    d.ReportSize(1).ReportCount(3).Input(kData | kVariable);
    // Report size 1 and the 0-1 logical range carry over from the line above, since global items
    // stay in force until changed. The five constant bits pad the three controls to one byte.
    d.ReportCount(5).Input(kConstant);
    d.EndCollection();
}

void EventReport(DescriptorWriter& d) {
    d.ReportId(report_id::kEvent).UsagePage(0x0C);
    d.UsageMinimum(0).UsageMaximum(kEventCodeMax).LogicalMinimum(0).LogicalMaximum(kEventCodeMax);
    d.ReportSize(16).ReportCount(1).Input(kData);
}

void CommandReports(DescriptorWriter& d) {
    d.ReportId(report_id::kCommand).UsagePage(kVendorPage);
    d.Usage(0x01).LogicalMinimum(0).LogicalMaximum(0xFF).ReportSize(8).ReportCount(kFramePayload);
    d.Input(kData | kVariable);
    // The output reuses the input's page, size and range, so both directions move 63 bytes under
    // the command report id.
    d.Usage(0x02).ReportCount(kFramePayload).Output(kData | kVariable);
}

InterfaceLayout KeyboardOrMouse(void (*first)(DescriptorWriter&), CollectionRole firstRole,
                                std::uint16_t firstUsage) {
    DescriptorWriter d;
    first(d);
    SystemControl(d);
    d.UsagePage(0x0C).Usage(0x01).Collection(kApplication);
    EventReport(d);
    d.EndCollection();
    d.UsagePage(kVendorPage).Usage(kVendorUsage).Collection(kApplication);
    CommandReports(d);
    d.EndCollection();
    // Numbers 1-4 follow the order in which the collections were written.
    return InterfaceLayout{
        d.Bytes(),
        {{1, 0x01, firstUsage, firstRole, {report_id::kKeyboardOrMouse}},
         {2, 0x01, 0x80, CollectionRole::SystemControl, {report_id::kSystemControl}},
         {3, 0x0C, 0x01, CollectionRole::Events, {report_id::kEvent}},
         {4, kVendorPage, kVendorUsage, CollectionRole::Commands, {report_id::kCommand}}}};
}

// One consumer-control collection that carries events, command frames and the LED reports of
// the headset's two LED drivers.
InterfaceLayout HeadsetLayout() {
    DescriptorWriter d;
    d.UsagePage(0x0C).Usage(0x01).Collection(kApplication);
    EventReport(d);
    CommandReports(d);
    d.ReportId(report_id::kHeadsetLed).Usage(0x03).ReportSize(8).ReportCount(kLedPayload);
    d.Output(kData | kVariable);
    d.EndCollection();
    // This one collection is numbered 0 and lists three report ids, so FindByReportId returns it
    // for any of them.
    return InterfaceLayout{d.Bytes(),
                           {{0,
                             0x0C,
                             0x01,
                             CollectionRole::Headset,
                             {report_id::kEvent, report_id::kCommand, report_id::kHeadsetLed}}}};
}

}  // namespace

const CollectionLayout* InterfaceLayout::FindByReportId(std::uint8_t id) const {
    for (const auto& c : collections)
        for (std::uint8_t r : c.reportIds)
            if (r == id) return &c;
    return nullptr;
}

const CollectionLayout* InterfaceLayout::FindByRole(CollectionRole role) const {
    for (const auto& c : collections)
        if (c.role == role) return &c;
    return nullptr;
}

// Built once on first call; a kind missing from the map makes at() throw std::out_of_range.
const InterfaceLayout& LayoutOf(DeviceKind device) {
    static const std::map<DeviceKind, InterfaceLayout> layouts{
        {DeviceKind::Keyboard, KeyboardOrMouse(BootKeyboard, CollectionRole::Keys, 0x06)},
        {DeviceKind::Mouse, KeyboardOrMouse(Mouse, CollectionRole::Keys, 0x02)},
        {DeviceKind::MousePad, KeyboardOrMouse(BootKeyboard, CollectionRole::Keys, 0x06)},
        {DeviceKind::Headset, HeadsetLayout()},
    };
    return layouts.at(device);
}

DescriptorWriter& DescriptorWriter::EndCollection() {
    // End Collection carries no data, so the item is the single byte 0xC0.
    bytes_.push_back(0xC0);
    return *this;
}

DescriptorWriter& DescriptorWriter::Unsigned(std::uint8_t tag, std::uint32_t value) {
    // Uses the smallest size that holds the value: 0xFF takes 1 byte, 0x100 takes 2 and 0x10000
    // takes 4; there is no 3-byte size.
    Emit(tag, value, value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 4);
    return *this;
}

DescriptorWriter& DescriptorWriter::Signed(std::uint8_t tag, std::int32_t value) {
    // Chosen by signed range so the sign survives. For example, -32767 takes 2 bytes, written as
    // 0x01 0x80, because the cast keeps the two's complement bits.
    const int size = (value >= -128 && value <= 127)       ? 1
                     : (value >= -32768 && value <= 32767) ? 2
                                                           : 4;
    Emit(tag, static_cast<std::uint32_t>(value), size);
    return *this;
}

void DescriptorWriter::Emit(std::uint8_t tag, std::uint32_t value, int size) {
    // HID short items encode 4 data bytes as size code 3, and data follows low byte first. For
    // example, tag 0x04 with value 0xFF1C gives 06 1C FF.
    const std::uint8_t sizeCode = size == 4 ? 3 : static_cast<std::uint8_t>(size);
    bytes_.push_back(static_cast<std::uint8_t>(tag | sizeCode));
    for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace korvan::devsim
