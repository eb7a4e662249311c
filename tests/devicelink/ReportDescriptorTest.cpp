/*
 * Checks ParseReportDescriptor against known inputs: real devices' descriptors paired with the
 * capabilities Windows reported for them, the boot keyboard, the four-collection vendor interface,
 * a hand-built axis descriptor, and malformed descriptors. Each parsed TopLevelCollection is then
 * queried on sample reports through GetUsages, GetUsageValue and GetScaledUsageValue.
 * ParseHexBytes and PathNumber are checked on the text forms the corpus stores.
 */
#include "platform/hid/ReportDescriptor.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>

#include "TestDevices.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/ReportData.h"

namespace korvan::platform {
namespace {

using devicelink::testing::Bytes;

// Resolved from the KORVAN_SOURCE_DIR compile definition, one level up and into shared/hid-corpus.
std::filesystem::path CorpusFile() {
    return std::filesystem::path(KORVAN_SOURCE_DIR) / ".." / "shared" / "hid-corpus" /
           "windows-caps.json";
}

// Real devices' descriptors against the capabilities Windows computed for them.
TEST(ReportDescriptorCorpus, MatchesWindowsCaps) {
    std::ifstream in(CorpusFile());
    if (!in) GTEST_SKIP() << "no corpus at " << CorpusFile();
    Json::Value corpus;
    Json::CharReaderBuilder builder;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(builder, in, &corpus, &errors)) << errors;
    // An empty object would let the loop below pass without checking a single device.
    ASSERT_FALSE(corpus.getMemberNames().empty());
    for (const std::string& name : corpus.getMemberNames()) {
        SCOPED_TRACE(name);
        const Json::Value& c = corpus[name];
        Bytes bytes;
        ASSERT_TRUE(ParseHexBytes(c["descriptor"].asString(), bytes));
        const auto parsed = ParseReportDescriptor(bytes);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const TopLevelCollection* tlc = nullptr;
        // A whole-interface entry holds the full interface descriptor: collection 0 means it must
        // parse to exactly one collection, and N picks the Nth of several (1-based). Any other
        // entry covers one collection, which comes out first.
        if (c["descriptor_is"].asString() == "whole interface") {
            const auto col = c["collection"].asUInt();
            if (col == 0) {
                ASSERT_EQ(parsed.collections.size(), 1u);
                tlc = &parsed.collections[0];
            } else {
                ASSERT_GE(parsed.collections.size(), col);
                tlc = &parsed.collections[col - 1];
            }
        } else {
            ASSERT_GE(parsed.collections.size(), 1u);
            tlc = &parsed.collections[0];
        }
        EXPECT_EQ(tlc->caps.usagePage, c["usage_page"].asUInt());
        EXPECT_EQ(tlc->caps.usage, c["usage"].asUInt());
        EXPECT_EQ(tlc->caps.inputReportByteLength, c["input_len"].asUInt());
        EXPECT_EQ(tlc->caps.outputReportByteLength, c["output_len"].asUInt());
        EXPECT_EQ(tlc->caps.featureReportByteLength, c["feature_len"].asUInt());
        const std::string path = c["path"].asString();
        // The path's &mi_ and &col numbers must agree with the interface and collection fields; a
        // null interface is expected to read as 0.
        EXPECT_EQ(PathNumber(path, "&mi_"), c["interface"].isNull() ? 0 : c["interface"].asUInt());
        EXPECT_EQ(PathNumber(path, "&col"), c["collection"].asUInt());
    }
}

TEST(ReportDescriptor, BootKeyboardCapabilities) {
    const auto parsed = ParseReportDescriptor(devicelink::testing::kBootKeyboard);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    ASSERT_EQ(parsed.collections.size(), 1u);
    const TopLevelCollection& kb = parsed.collections[0];
    EXPECT_EQ(kb.caps.usagePage, 0x01);
    EXPECT_EQ(kb.caps.usage, 0x06);
    EXPECT_FALSE(kb.usesReportIds);
    EXPECT_EQ(kb.caps.inputReportByteLength, 9);  // 8 data bytes + id byte
    // Five 1-bit LED fields plus 3 bits of padding make one byte; the id byte brings the length to
    // 2.
    EXPECT_EQ(kb.caps.outputReportByteLength, 2);
    EXPECT_EQ(kb.caps.featureReportByteLength, 0);
    // Modifiers (variable bits) and the key array; the LEDs on the output side.
    ASSERT_EQ(kb.buttonCaps[0].size(), 2u);
    EXPECT_EQ(kb.buttonCaps[0][0].usageMin, 0xE0);
    EXPECT_EQ(kb.buttonCaps[0][0].usageMax, 0xE7);
    EXPECT_TRUE(kb.buttonCaps[0][0].isRange);
    EXPECT_FALSE(kb.buttonCaps[0][0].isArray);
    EXPECT_TRUE(kb.buttonCaps[0][1].isArray);
    // The key array comes after the 8 modifier bits and the 8-bit reserved byte, so it starts at
    // bit 16.
    EXPECT_EQ(kb.buttonCaps[0][1].placement.bitOffset, 16u);
    ASSERT_EQ(kb.buttonCaps[1].size(), 1u);
    EXPECT_EQ(kb.buttonCaps[1][0].usagePage, 0x08);
    EXPECT_TRUE(kb.valueCaps[0].empty());

    // Left shift with 'a' and 'b' held: usages in report order, no "no event" zeros.
    const Bytes report = {0x00, 0x02, 0x00, 0x04, 0x05, 0x00, 0x00, 0x00, 0x00};
    std::vector<std::uint16_t> usages;
    ASSERT_EQ(GetUsages(kb, ReportKind::Input, 0x07, report, usages), HidStatus::Success);
    // Byte 0 is the zero id slot. Modifier byte 0x02 sets bit 1, giving 0xE0 + 1 = 0xE1. The array
    // bytes 0x04 and 0x05 follow, and the zero entries are dropped.
    EXPECT_EQ(usages, (std::vector<std::uint16_t>{0xE1, 0x04, 0x05}));
    // Five bytes are shorter than the 9-byte input report, so the length is refused.
    EXPECT_EQ(GetUsages(kb, ReportKind::Input, 0x07, std::span(report).first(5), usages),
              HidStatus::InvalidReportLength);
}

TEST(ReportDescriptor, VendorInterfaceSplitsIntoNumberedCollections) {
    const auto parsed = ParseReportDescriptor(devicelink::testing::kVendorInterface);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    ASSERT_EQ(parsed.collections.size(), 4u);
    struct Expected {
        std::uint16_t page, usage;
        std::uint8_t id;
        std::uint16_t in, out;
    };
    // Lengths count the id byte: a 16-bit selector plus id gives 3, and 63 command bytes plus id
    // give 64.
    const Expected expected[] = {{0x01, 0x06, 1, 9, 0},
                                 {0x0C, 0x01, 2, 3, 0},
                                 {0x0C, 0x01, 3, 3, 0},
                                 {0xFF1C, 0x92, 4, 64, 64}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TopLevelCollection& c = parsed.collections[i];
        EXPECT_EQ(c.caps.usagePage, expected[i].page);
        EXPECT_EQ(c.caps.usage, expected[i].usage);
        EXPECT_TRUE(c.usesReportIds);
        EXPECT_EQ(c.AllReportIds(), std::vector<std::uint8_t>{expected[i].id});
        EXPECT_EQ(c.caps.inputReportByteLength, expected[i].in);
        EXPECT_EQ(c.caps.outputReportByteLength, expected[i].out);
    }
    // An event code is the selector of the event collection's array.
    const Bytes event = {0x03, 0x01, 0x04};
    std::vector<std::uint16_t> usages;
    ASSERT_EQ(GetUsages(parsed.collections[2], ReportKind::Input, 0x0C, event, usages),
              HidStatus::Success);
    // The selector is little-endian: bytes 0x01, 0x04 make 0x0401, which is 1025.
    EXPECT_EQ(usages, std::vector<std::uint16_t>{1025});
    // Report id 4 is not one this collection declares (its only id is 3), so the report is
    // rejected.
    EXPECT_EQ(GetUsages(parsed.collections[2], ReportKind::Input, 0x0C, Bytes{0x04, 1, 4}, usages),
              HidStatus::IncompatibleReportId);
}

TEST(ReportDescriptor, ValuesAreScaledFromLogicalToPhysical) {
    // One signed 8-bit axis -127..127 mapped to -1270..1270, and an unsigned 12-bit value.
    const Bytes d = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x09, 0x30, 0x15, 0x81, 0x25, 0x7F,
                     0x36, 0x0A, 0xFB, 0x46, 0xF6, 0x04, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02,
                     0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x0F, 0x35, 0x00, 0x45, 0x00, 0x75,
                     0x0C, 0x95, 0x01, 0x81, 0x02, 0x75, 0x04, 0x81, 0x01, 0xC0};
    const auto parsed = ParseReportDescriptor(d);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const TopLevelCollection& c = parsed.collections[0];
    // 8 + 12 data bits and 4 padding bits fill 3 bytes; the zero id slot makes 4.
    EXPECT_EQ(c.caps.inputReportByteLength, 4);
    ASSERT_EQ(c.valueCaps[0].size(), 2u);
    const Bytes report = {0x00, 0xF6 /* -10 */, 0x34, 0x12};
    std::uint32_t raw = 0;
    std::int32_t scaled = 0;
    ASSERT_EQ(GetUsageValue(c, ReportKind::Input, 0x01, 0x30, report, raw), HidStatus::Success);
    // The raw value is the field's bits, unsigned: 0xF6 rather than -10.
    EXPECT_EQ(raw, 0xF6u);
    ASSERT_EQ(GetScaledUsageValue(c, ReportKind::Input, 0x01, 0x30, report, scaled),
              HidStatus::Success);
    // Logical -10 in -127..127 maps linearly onto -1270..1270: -10 * 1270 / 127 = -100.
    EXPECT_EQ(scaled, -100);
    ASSERT_EQ(GetUsageValue(c, ReportKind::Input, 0x01, 0x31, report, raw), HidStatus::Success);
    // The 12-bit field starts at byte 2: 0x34 | 0x12 << 8 = 0x1234, which masked to 12 bits is
    // 0x234.
    EXPECT_EQ(raw, 0x234u);
    ASSERT_EQ(GetScaledUsageValue(c, ReportKind::Input, 0x01, 0x31, report, scaled),
              HidStatus::Success);
    // With physical minimum and maximum both 0, the scaled value equals the logical one.
    EXPECT_EQ(scaled, 0x234);
    EXPECT_EQ(GetUsageValue(c, ReportKind::Input, 0x01, 0x32, report, raw),
              HidStatus::UsageNotFound);
}

TEST(ReportDescriptor, MalformedDescriptorsAreRefused) {
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"truncated item", {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x26, 0xFF}},
        {"report id 0", {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x00, 0xC0}},
        {"pop without push", {0x05, 0x01, 0xB4, 0x09, 0x06, 0xA1, 0x01, 0xC0}},
        {"backwards range",
         {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x19, 0x10, 0x29, 0x01, 0x75, 0x01, 0x95, 0x01, 0x81,
          0x02, 0xC0}},
        // A report that claims 0xFFFFFFFF fields of 32 bits.
        {"report longer than 64 KiB",
         {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x75, 0x20, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02,
          0xC0}},
    };
    // A refused descriptor must also leave no collections, so nothing from a partial parse is
    // returned with the error.
    for (const auto& c : cases) {
        const auto parsed = ParseReportDescriptor(c.bytes);
        EXPECT_FALSE(parsed.ok()) << c.what;
        EXPECT_TRUE(parsed.collections.empty()) << c.what;
    }
}

TEST(ReportDescriptor, HexTextForms) {
    Bytes out;
    // Spaces, commas and newlines all separate bytes, and a 0x prefix is optional.
    EXPECT_TRUE(ParseHexBytes("05 01 0x09,0x06\nA1", out));
    EXPECT_EQ(out, (Bytes{0x05, 0x01, 0x09, 0x06, 0xA1}));
    // Text that is not a run of separate two-digit bytes, such as 0501 followed by a lone 0, is
    // refused as a whole.
    EXPECT_FALSE(ParseHexBytes("0501 0", out));
    EXPECT_FALSE(ParseHexBytes("zz", out));
}

}  // namespace
}  // namespace korvan::platform
