#pragma once
// What korvan-hidinfo prints: per top-level collection of a report descriptor, its collection
// number (as device paths number them), usage page, usage, report ids and the input, output and
// feature report lengths counted as the HID class services count them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/hid/ReportDescriptor.h"

namespace korvan::hidinfo {

// The table of a whole interface's descriptor; the error text when it does not parse.
std::string DescribeDescriptor(std::span<const std::uint8_t> descriptor);

// One table row; collectionNumber 0 for an interface with a single collection.
std::string DescribeCollection(std::uint32_t collectionNumber,
                               const platform::TopLevelCollection& collection);
std::string TableHeader();

// A descriptor given on the command line: hex text, or a file holding hex text or raw bytes.
std::optional<std::vector<std::uint8_t>> LoadDescriptor(const std::vector<std::string>& args,
                                                        std::string& error);

}  // namespace korvan::hidinfo
