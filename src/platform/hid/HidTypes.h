#pragma once
// Plain records describing one HID top-level collection the way the HID class services of other
// systems present it: attributes, capabilities (report byte lengths that include the report-id
// byte), button and value capabilities, and the status codes of the report parser.
#include <cstdint>

namespace korvan::platform {

enum class ReportKind : std::uint8_t { Input = 0, Output = 1, Feature = 2 };
inline constexpr int kReportKinds = 3;

// Outcome of a report-parser call, in the manner of the HID class services.
enum class HidStatus : std::uint8_t {
    Success,
    IncompatibleReportId,  // the report's id is not one of this collection's reports of that kind
    InvalidReportLength,   // the report is shorter than the collection's report length
    UsageNotFound,         // no capability of that page and usage in this report
    BadLogPhyValues,       // logical or physical range unusable for scaling
    ValueOutOfRange,       // raw value outside the logical range (a null value)
};

struct HidAttributes {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
};

struct HidCaps {
    std::uint16_t usage = 0;
    std::uint16_t usagePage = 0;
    std::uint16_t inputReportByteLength = 0;
    std::uint16_t outputReportByteLength = 0;
    std::uint16_t featureReportByteLength = 0;
    std::uint16_t numberLinkCollectionNodes = 0;
    std::uint16_t numberInputButtonCaps = 0;
    std::uint16_t numberInputValueCaps = 0;
    std::uint16_t numberInputDataIndices = 0;
    std::uint16_t numberOutputButtonCaps = 0;
    std::uint16_t numberOutputValueCaps = 0;
    std::uint16_t numberOutputDataIndices = 0;
    std::uint16_t numberFeatureButtonCaps = 0;
    std::uint16_t numberFeatureValueCaps = 0;
    std::uint16_t numberFeatureDataIndices = 0;
};

// Where a capability's data sits in its report: bit offset counted from the first byte after the
// report-id byte, size of one field and number of fields.
struct FieldPlacement {
    std::uint32_t bitOffset = 0;
    std::uint16_t bitSize = 0;
    std::uint32_t reportCount = 0;
};

struct HidButtonCaps {
    std::uint16_t usagePage = 0;
    std::uint8_t reportId = 0;
    std::uint16_t bitField = 0;  // the main item's flags
    bool isRange = false;
    bool isAbsolute = true;
    bool isArray = false;
    std::uint16_t usageMin = 0;  // equals usageMax when not a range
    std::uint16_t usageMax = 0;
    std::uint16_t dataIndexMin = 0;
    std::uint16_t dataIndexMax = 0;
    std::int32_t logicalMin = 0;  // array items: selector values
    std::int32_t logicalMax = 0;
    // Array items: index of this capability's first usage among the item's selector values.
    std::uint32_t arrayIndexBase = 0;
    FieldPlacement placement;
};

struct HidValueCaps {
    std::uint16_t usagePage = 0;
    std::uint8_t reportId = 0;
    std::uint16_t bitField = 0;
    bool isRange = false;
    bool isAbsolute = true;
    bool hasNull = false;
    std::uint16_t usageMin = 0;
    std::uint16_t usageMax = 0;
    std::uint16_t dataIndexMin = 0;
    std::uint16_t dataIndexMax = 0;
    std::int32_t logicalMin = 0;
    std::int32_t logicalMax = 0;
    std::int32_t physicalMin = 0;
    std::int32_t physicalMax = 0;
    std::uint32_t units = 0;
    std::uint32_t unitsExp = 0;
    FieldPlacement placement;  // bitSize per value, reportCount values
};

}  // namespace korvan::platform
