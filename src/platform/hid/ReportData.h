#pragma once
// Reading usages and values out of a report of a parsed top-level collection, in the manner of
// the HID class services' report parser. A report starts with its id byte (0 when the collection
// numbers no reports) and is at least the collection's report length of its kind.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/hid/ReportDescriptor.h"

namespace korvan::platform {

// Usages of `usagePage` that are on in the report: set bits of variable button fields and the
// selectors of array fields, in report order. Usage 0 ("no event") is never listed.
HidStatus GetUsages(const TopLevelCollection& tlc, ReportKind kind, std::uint16_t usagePage,
                    std::span<const std::uint8_t> report, std::vector<std::uint16_t>& usages);

// The raw (unsigned, not sign-extended) value of one value usage. For a value array, the first
// value.
HidStatus GetUsageValue(const TopLevelCollection& tlc, ReportKind kind, std::uint16_t usagePage,
                        std::uint16_t usage, std::span<const std::uint8_t> report,
                        std::uint32_t& value);

// The value mapped from the logical onto the physical range (the logical range when no physical
// range is given).
HidStatus GetScaledUsageValue(const TopLevelCollection& tlc, ReportKind kind,
                              std::uint16_t usagePage, std::uint16_t usage,
                              std::span<const std::uint8_t> report, std::int32_t& value);

// Bits [bitOffset, bitOffset + bitSize) of the report data after the id byte, little-endian;
// at most 32 bits.
std::uint32_t ExtractBits(std::span<const std::uint8_t> report, std::uint32_t bitOffset,
                          std::uint16_t bitSize);

}  // namespace korvan::platform
