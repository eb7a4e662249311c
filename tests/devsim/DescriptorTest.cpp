// Walks the simulator's report descriptors with a small parser of the test's own and checks
// that they declare what the interface table and the frame format need.
#include "devsim/ReportDescriptor.h"

#include <gtest/gtest.h>

#include <map>

namespace korvan::devsim {
namespace {

// Holds one top-level collection: its usage page, the first usage declared before it, and the
// input and output bits added up for each report id.
struct Collection {
    std::uint32_t usagePage = 0, usage = 0;
    std::map<std::uint8_t, unsigned> inputBits, outputBits;
};

// Top-level collections with the bits of each report id (USB HID 1.11, 6.2.2).
std::vector<Collection> Walk(const std::vector<std::uint8_t>& d) {
    std::vector<Collection> out;
    std::uint32_t page = 0, size = 0, count = 0;
    std::uint8_t id = 0;
    std::vector<std::uint32_t> usages;
    int depth = 0;
    for (std::size_t i = 0; i < d.size();) {
        const std::uint8_t prefix = d[i];
        // The low two bits of the prefix give the data size (0, 1 or 2 bytes), and the value 3
        // means 4 bytes. For example, prefix 0x06 carries 2 bytes.
        const std::size_t n = (prefix & 3) == 3 ? 4 : (prefix & 3);
        std::uint32_t value = 0;
        // Data bytes are little-endian, so 0x06 0x1C 0xFF yields page 0xFF1C.
        for (std::size_t k = 0; k < n; ++k)
            value |= static_cast<std::uint32_t>(d[i + 1 + k]) << (8 * k);
        // Masking off the size bits leaves tag and type: 0x04 Usage Page, 0x74 Report Size, 0x84
        // Report ID, 0x94 Report Count, 0x08 Usage, 0xA0 Collection, 0xC0 End Collection, 0x80
        // Input, 0x90 Output.
        switch (prefix & 0xFC) {
            case 0x04:
                page = value;
                break;
            case 0x74:
                size = value;
                break;
            case 0x84:
                id = static_cast<std::uint8_t>(value);
                break;
            case 0x94:
                count = value;
                break;
            case 0x08:
                usages.push_back(value);
                break;
            case 0xA0:
                // Only an outermost collection starts a new entry, so bits from nested collections
                // add to their top-level parent.
                if (depth++ == 0)
                    out.push_back({page, usages.empty() ? 0 : usages.front(), {}, {}});
                // Usages are local items, so they are cleared after each main item; page, size,
                // count and report id carry over until they are set again.
                usages.clear();
                break;
            case 0xC0:
                --depth;
                break;
            case 0x80:
                // The bits are Report Size times Report Count under the current report id. For
                // example, size 8 with count 63 adds 504 bits.
                out.back().inputBits[id] += size * count;
                usages.clear();
                break;
            case 0x90:
                out.back().outputBits[id] += size * count;
                usages.clear();
                break;
            default:
                break;
        }
        i += 1 + n;
    }
    // Every opened collection must be closed by the end.
    EXPECT_EQ(depth, 0) << "collections balanced";
    return out;
}

TEST(ReportDescriptor, KeyboardMouseAndPadPutEventsAtCol03AndCommandsAtCol04) {
    for (DeviceKind device : {DeviceKind::Keyboard, DeviceKind::Mouse, DeviceKind::MousePad}) {
        const auto& layout = LayoutOf(device);
        const auto walked = Walk(layout.descriptor);
        // Index 2 is the third collection (col03, events on the consumer page), and index 3 is the
        // vendor command collection (col04).
        ASSERT_EQ(walked.size(), 4u);
        ASSERT_EQ(layout.collections.size(), 4u);
        EXPECT_EQ(walked[2].usagePage, 0x0Cu);
        EXPECT_EQ(walked[2].usage, 0x01u);
        EXPECT_EQ(walked[2].inputBits.at(report_id::kEvent), 16u);
        EXPECT_EQ(walked[3].usagePage, 0xFF1Cu);
        EXPECT_EQ(walked[3].usage, 0x92u);
        // The command report carries 63 bytes each way, the 64-byte frame minus its report id
        // byte.
        EXPECT_EQ(walked[3].inputBits.at(report_id::kCommand), 63u * 8);
        EXPECT_EQ(walked[3].outputBits.at(report_id::kCommand), 63u * 8);
        for (std::size_t i = 0; i < 4; ++i) {
            // The collection table numbers these from 1 and must agree with what the descriptor
            // declares.
            EXPECT_EQ(layout.collections[i].number, static_cast<int>(i + 1));
            EXPECT_EQ(layout.collections[i].usagePage, walked[i].usagePage);
            EXPECT_EQ(layout.collections[i].usage, walked[i].usage);
        }
    }
}

TEST(ReportDescriptor, HeadsetHasOneConsumerCollectionWithFramesAndLedReports) {
    const auto& layout = LayoutOf(DeviceKind::Headset);
    const auto walked = Walk(layout.descriptor);
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_EQ(walked[0].usagePage, 0x0Cu);
    EXPECT_EQ(walked[0].usage, 0x01u);
    EXPECT_EQ(walked[0].inputBits.at(report_id::kCommand), 63u * 8);
    EXPECT_EQ(walked[0].outputBits.at(report_id::kCommand), 63u * 8);
    EXPECT_EQ(walked[0].outputBits.at(report_id::kHeadsetLed), 16u * 8);
    // The headset's single collection is numbered 0.
    EXPECT_EQ(layout.collections.at(0).number, 0);
}

TEST(DescriptorWriter, ChoosesTheShortestItemSizeAndSignsLogicalValues) {
    DescriptorWriter d;
    // Expected bytes: 0xFF1C needs two bytes (06 1C FF). 255 also needs two bytes (26 FF 00),
    // because a single 0xFF would read as -1 signed. -1 fits in one byte (15 FF), count 63 gives
    // 95 3F, and EndCollection gives C0.
    d.UsagePage(0xFF1C).LogicalMaximum(255).LogicalMinimum(-1).ReportCount(63).EndCollection();
    EXPECT_EQ(d.Bytes(), (std::vector<std::uint8_t>{0x06, 0x1C, 0xFF, 0x26, 0xFF, 0x00, 0x15, 0xFF,
                                                    0x95, 0x3F, 0xC0}));
}

}  // namespace
}  // namespace korvan::devsim
