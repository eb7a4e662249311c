/*
 * Reads button usages and values out of a raw report using the capabilities the descriptor parser
 * built. Each public function first zeroes or clears its output, then uses CheckReport to confirm
 * the id byte names a report of that kind and that the report is long enough. It then picks the
 * matching capabilities and reads their bits with ExtractBits, which counts offsets from the byte
 * after the id. GetScaledUsageValue calls GetUsageValue for the raw bits and looks the capability
 * up again for its ranges.
 */
#include "platform/hid/ReportData.h"

namespace korvan::platform {
namespace {

HidStatus CheckReport(const TopLevelCollection& tlc, ReportKind kind,
                      std::span<const std::uint8_t> report) {
    // An empty report, or an id byte with no report of this kind, gives IncompatibleReportId. A
    // report shorter than ReportByteLength (id byte included) gives InvalidReportLength. Longer
    // reports pass.
    if (report.empty() || !tlc.HasReport(kind, report[0])) return HidStatus::IncompatibleReportId;
    if (report.size() < tlc.ReportByteLength(kind, report[0]))
        return HidStatus::InvalidReportLength;
    return HidStatus::Success;
}

// Uses xor-then-subtract, which expects no bits set above `bits`; ExtractBits guarantees that. For
// bits 4, sign is 8: raw 0xF gives 7 - 8 = -1, and raw 0x7 gives 15 - 8 = 7. Widths 0 and 32 or
// more are returned unchanged.
std::int32_t SignExtend(std::uint32_t raw, std::uint16_t bits) {
    if (bits == 0 || bits >= 32) return static_cast<std::int32_t>(raw);
    const std::uint32_t sign = 1u << (bits - 1);
    return static_cast<std::int32_t>((raw ^ sign) - sign);
}

// The first capability on the page whose usage range covers `usage` and whose report id matches
// wins. If only capabilities of other report ids cover it, the status is IncompatibleReportId;
// otherwise it is UsageNotFound. `status` is set on every path.
const HidValueCaps* FindValue(const TopLevelCollection& tlc, ReportKind kind,
                              std::uint16_t usagePage, std::uint16_t usage, std::uint8_t reportId,
                              HidStatus& status) {
    const HidValueCaps* other = nullptr;
    for (const HidValueCaps& cap : tlc.valueCaps[static_cast<std::size_t>(kind)]) {
        if (cap.usagePage != usagePage || usage < cap.usageMin || usage > cap.usageMax) continue;
        if (cap.reportId == reportId) {
            status = HidStatus::Success;
            return &cap;
        }
        other = &cap;
    }
    status = other ? HidStatus::IncompatibleReportId : HidStatus::UsageNotFound;
    return nullptr;
}

}  // namespace

// Bit i of the result is bit (bitOffset + i) % 8 of byte 1 + (bitOffset + i) / 8. For offset 6 and
// size 4, that is bits 6 and 7 of byte 1 followed by bits 0 and 1 of byte 2. The sum is taken in
// 64 bits so it cannot wrap. Bits past the report's end read as zero.
std::uint32_t ExtractBits(std::span<const std::uint8_t> report, std::uint32_t bitOffset,
                          std::uint16_t bitSize) {
    std::uint32_t value = 0;
    const std::uint16_t bits = bitSize > 32 ? 32 : bitSize;
    for (std::uint16_t i = 0; i < bits; ++i) {
        const std::uint64_t bit = static_cast<std::uint64_t>(bitOffset) + i;
        const std::uint64_t byte = 1 + bit / 8;
        if (byte >= report.size()) break;
        if (report[byte] >> (bit % 8) & 1) value |= 1u << i;
    }
    return value;
}

HidStatus GetUsages(const TopLevelCollection& tlc, ReportKind kind, std::uint16_t usagePage,
                    std::span<const std::uint8_t> report, std::vector<std::uint16_t>& usages) {
    usages.clear();
    if (const HidStatus s = CheckReport(tlc, kind, report); s != HidStatus::Success) return s;
    for (const HidButtonCaps& cap : tlc.buttonCaps[static_cast<std::size_t>(kind)]) {
        if (cap.reportId != report[0] || cap.usagePage != usagePage) continue;
        const FieldPlacement& p = cap.placement;
        // Variable fields are one bit each, and bit i stands for usageMin + i.
        if (!cap.isArray) {
            for (std::uint32_t i = 0; i < p.reportCount; ++i)
                if (ExtractBits(report, p.bitOffset + i, 1)) {
                    const auto usage = static_cast<std::uint16_t>(cap.usageMin + i);
                    if (usage != 0) usages.push_back(usage);
                }
            continue;
        }
        // Array capabilities of one main item share the same fields, so each field holds a
        // selector that may belong to any of them.
        const std::uint32_t span = static_cast<std::uint32_t>(cap.usageMax - cap.usageMin) + 1;
        for (std::uint32_t i = 0; i < p.reportCount; ++i) {
            const std::uint32_t raw = ExtractBits(
                report, p.bitOffset + i * static_cast<std::uint32_t>(p.bitSize), p.bitSize);
            const std::int64_t selector =
                cap.logicalMin < 0 ? SignExtend(raw, p.bitSize) : static_cast<std::int64_t>(raw);
            // A selector outside the logical range means no selection in that field.
            if (selector < cap.logicalMin || selector > cap.logicalMax) continue;  // null
            // arrayIndexBase counts the usages of the earlier capabilities in the same array. With
            // logicalMin 1, caps 0x04-0x07 (base 0) and 0x20-0x21 (base 4), selector 6 gives index
            // 5 for the first cap, which is skipped, and index 1 for the second, which yields
            // 0x21.
            const std::int64_t index = selector - cap.logicalMin - cap.arrayIndexBase;
            if (index < 0 || index >= span) continue;  // another capability's selector
            const auto usage = static_cast<std::uint16_t>(cap.usageMin + index);
            if (usage != 0) usages.push_back(usage);
        }
    }
    return HidStatus::Success;
}

HidStatus GetUsageValue(const TopLevelCollection& tlc, ReportKind kind, std::uint16_t usagePage,
                        std::uint16_t usage, std::span<const std::uint8_t> report,
                        std::uint32_t& value) {
    value = 0;
    if (const HidStatus s = CheckReport(tlc, kind, report); s != HidStatus::Success) return s;
    HidStatus status;
    const HidValueCaps* cap = FindValue(tlc, kind, usagePage, usage, report[0], status);
    if (!cap) return status;
    const FieldPlacement& p = cap->placement;
    // The field index is the usage's position within the capability, clamped to its last field.
    // With bitOffset 16, bitSize 8 and usage usageMin + 2, bits 32 to 39 are read, which is report
    // byte 5.
    std::uint32_t field = static_cast<std::uint32_t>(usage - cap->usageMin);
    if (field >= p.reportCount) field = p.reportCount - 1;
    value =
        ExtractBits(report, p.bitOffset + field * static_cast<std::uint32_t>(p.bitSize), p.bitSize);
    return HidStatus::Success;
}

HidStatus GetScaledUsageValue(const TopLevelCollection& tlc, ReportKind kind,
                              std::uint16_t usagePage, std::uint16_t usage,
                              std::span<const std::uint8_t> report, std::int32_t& value) {
    value = 0;
    std::uint32_t raw = 0;
    if (const HidStatus s = GetUsageValue(tlc, kind, usagePage, usage, report, raw);
        s != HidStatus::Success)
        return s;
    HidStatus status;
    // This lookup cannot fail, because GetUsageValue just succeeded with the same arguments.
    const HidValueCaps* cap = FindValue(tlc, kind, usagePage, usage, report[0], status);
    const std::int64_t lmin = cap->logicalMin, lmax = cap->logicalMax;
    std::int64_t pmin = cap->physicalMin, pmax = cap->physicalMax;
    // A physical range of 0..0 counts as none given, so the logical range is used instead.
    if (pmin == 0 && pmax == 0) {
        pmin = lmin;
        pmax = lmax;
    }
    if (lmin >= lmax || pmin >= pmax) return HidStatus::BadLogPhyValues;
    // The raw bits are sign-extended only when the logical minimum is negative; with minimum -127
    // and 8 bits, raw 0x81 becomes -127.
    const std::int64_t logical =
        lmin < 0 ? SignExtend(raw, cap->placement.bitSize) : static_cast<std::int64_t>(raw);
    if (logical < lmin || logical > lmax) return HidStatus::ValueOutOfRange;
    // The mapping is linear, and the integer division truncates. For logical 0..255 and physical
    // 0..1000, raw 128 gives 128000 / 255 = 501.
    value = static_cast<std::int32_t>((logical - lmin) * (pmax - pmin) / (lmax - lmin) + pmin);
    return HidStatus::Success;
}

}  // namespace korvan::platform
