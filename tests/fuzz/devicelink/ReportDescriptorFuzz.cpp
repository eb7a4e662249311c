// Report-descriptor parser and report unpacking on arbitrary bytes: the first byte splits the
// input into a descriptor and a report to unpack against every collection found.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/hid/ReportData.h"
#include "platform/hid/ReportDescriptor.h"

using namespace korvan::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t split = std::min<std::size_t>(data[0], size - 1);
    const std::span<const std::uint8_t> descriptor(data + 1 + split, size - 1 - split);
    const std::span<const std::uint8_t> report(data + 1, split);
    const DescriptorParseResult parsed = ParseReportDescriptor(descriptor);
    if (!parsed.ok() && !parsed.collections.empty()) std::abort();
    std::vector<std::uint16_t> usages;
    for (const TopLevelCollection& c : parsed.collections) {
        for (int k = 0; k < kReportKinds; ++k) {
            const auto kind = static_cast<ReportKind>(k);
            for (const std::uint8_t id : c.ReportIds(kind))
                if (c.ReportByteLength(kind, id) > 0xFFFF) std::abort();
            for (const HidButtonCaps& b : c.buttonCaps[k])
                GetUsages(c, kind, b.usagePage, report, usages);
            for (const HidValueCaps& v : c.valueCaps[k]) {
                std::uint32_t raw = 0;
                std::int32_t scaled = 0;
                GetUsageValue(c, kind, v.usagePage, v.usageMax, report, raw);
                GetScaledUsageValue(c, kind, v.usagePage, v.usageMin, report, scaled);
            }
        }
    }
    return 0;
}
