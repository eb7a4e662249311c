/*
 * Helpers every backend uses: fitting a device's input report into a caller's buffer, padding an
 * output report to the collection's length, and picking the collection a path names.
 */
#include "platform/hid/HidBackend.h"

#include <algorithm>
#include <cstring>

#include "platform/hid/DevicePath.h"

namespace korvan::platform {

bool DeliverInputReport(const TopLevelCollection& collection, std::span<const std::uint8_t> report,
                        std::span<std::uint8_t> buffer, std::size_t& transferred) {
    transferred = 0;
    if (report.empty() || !collection.HasReport(ReportKind::Input, report[0])) return false;
    // A 5-byte report into an 8-byte buffer: 5 bytes copied, the last 3 zeroed, transferred 5;
    // into a 3-byte buffer: cut to 3, transferred 3.
    const std::size_t copied = std::min(report.size(), buffer.size());
    std::memcpy(buffer.data(), report.data(), copied);
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(copied), buffer.end(), 0);
    transferred = copied;
    return true;
}

std::optional<std::vector<std::uint8_t>> PrepareOutputReport(const TopLevelCollection& collection,
                                                             std::span<const std::uint8_t> report) {
    if (report.empty() || !collection.HasReport(ReportKind::Output, report[0])) return std::nullopt;
    const std::size_t length = collection.caps.outputReportByteLength;
    std::vector<std::uint8_t> bytes(
        report.begin(),
        report.begin() + static_cast<std::ptrdiff_t>(std::min(report.size(), length)));
    // With an output length of 9, a 4-byte report gets 5 zero bytes and a 12-byte report is cut to
    // 9.
    bytes.resize(length, 0);
    return bytes;
}

const TopLevelCollection* CollectionForPath(const std::vector<TopLevelCollection>& collections,
                                            std::string_view path) {
    const std::uint32_t col = PathNumber(path, "&col");
    // No collection number is accepted only for an interface with exactly one collection.
    if (col == 0) return collections.size() == 1 ? &collections.front() : nullptr;
    // With 3 collections, col 2 picks index 1 and col 4 gives nullptr; a numbered path on a
    // single-collection interface also gives nullptr.
    if (collections.size() < 2 || col > collections.size()) return nullptr;
    return &collections[col - 1];
}

}  // namespace korvan::platform
