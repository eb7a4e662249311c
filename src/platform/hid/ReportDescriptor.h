#pragma once
// HID report-descriptor parser. Splits a USB interface's descriptor into its top-level
// collections and computes, for each, what the HID class services of other systems report:
// usage page and usage, report ids, report byte lengths (longest report of a kind in bits rounded
// up to bytes, plus one byte for the report id even when the device numbers no reports; 0 when
// the collection has no report of that kind), and button and value capabilities with the
// placement of their fields, so that reports can be unpacked (see ReportData.h).
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/hid/HidTypes.h"

namespace korvan::platform {

struct TopLevelCollection {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // True when the collection's reports carry a report-id byte of their own.
    bool usesReportIds = false;
    HidCaps caps;
    std::array<std::vector<HidButtonCaps>, kReportKinds> buttonCaps;
    std::array<std::vector<HidValueCaps>, kReportKinds> valueCaps;
    // Bits of every report per kind and report id (0 when the reports are not numbered).
    std::array<std::map<std::uint8_t, std::uint32_t>, kReportKinds> reportBits;

    // Report ids of a kind, ascending.
    std::vector<std::uint8_t> ReportIds(ReportKind kind) const;
    // Every report id of any kind, ascending, without repeats.
    std::vector<std::uint8_t> AllReportIds() const;
    bool HasReport(ReportKind kind, std::uint8_t reportId) const;
    // Byte length of one report including its id byte (0 when the collection has no such report).
    std::uint32_t ReportByteLength(ReportKind kind, std::uint8_t reportId) const;
};

struct DescriptorParseResult {
    std::vector<TopLevelCollection> collections;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

// Parses a whole interface's report descriptor. Unterminated collections at the end are closed
// (several real devices ship such descriptors). Fails on malformed items, report id 0, usage
// ranges that run backwards, Pop without Push, or reports longer than a 16-bit byte length.
DescriptorParseResult ParseReportDescriptor(std::span<const std::uint8_t> descriptor);

// "05 01 09 06 ..." / "0x05,0x01" / "050109" -> bytes; false on odd digits or other characters.
bool ParseHexBytes(std::string_view text, std::vector<std::uint8_t>& out);

}  // namespace korvan::platform
