#include "hidinfo/HidInfo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace korvan::hidinfo {

std::string TableHeader() {
    return "col  usage page  usage   report ids       input  output  feature\n";
}

std::string DescribeCollection(std::uint32_t collectionNumber,
                               const platform::TopLevelCollection& collection) {
    std::string ids;
    for (const std::uint8_t id : collection.AllReportIds()) {
        if (!ids.empty()) ids += ",";
        ids += std::to_string(id);
    }
    if (!collection.usesReportIds) ids = "none";
    char line[160];
    std::snprintf(line, sizeof line, "%-4u 0x%04X      0x%04X  %-16s %-6u %-7u %u\n",
                  collectionNumber, collection.caps.usagePage, collection.caps.usage, ids.c_str(),
                  collection.caps.inputReportByteLength, collection.caps.outputReportByteLength,
                  collection.caps.featureReportByteLength);
    return line;
}

std::string DescribeDescriptor(std::span<const std::uint8_t> descriptor) {
    const auto parsed = platform::ParseReportDescriptor(descriptor);
    if (!parsed.ok()) return "error: " + parsed.error + "\n";
    if (parsed.collections.empty()) return "no top-level collection\n";
    std::string out = TableHeader();
    const bool numbered = parsed.collections.size() > 1;
    for (std::size_t i = 0; i < parsed.collections.size(); ++i)
        out += DescribeCollection(numbered ? static_cast<std::uint32_t>(i + 1) : 0,
                                  parsed.collections[i]);
    return out;
}

std::optional<std::vector<std::uint8_t>> LoadDescriptor(const std::vector<std::string>& args,
                                                        std::string& error) {
    std::vector<std::uint8_t> bytes;
    std::error_code ec;
    if (args.size() == 1 && std::filesystem::is_regular_file(args[0], ec)) {
        std::ifstream in(args[0], std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            error = "cannot read " + args[0];
            return std::nullopt;
        }
        // A file of hex text, or the raw bytes (as sysfs report_descriptor holds them).
        if (platform::ParseHexBytes(content, bytes) && !bytes.empty()) return bytes;
        return std::vector<std::uint8_t>(content.begin(), content.end());
    }
    std::string text;
    for (const std::string& a : args) text += a + " ";
    if (!platform::ParseHexBytes(text, bytes) || bytes.empty()) {
        error = "not a hex descriptor or a file: " + text;
        return std::nullopt;
    }
    return bytes;
}

}  // namespace korvan::hidinfo
