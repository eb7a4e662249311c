/*
 * Tests the hidinfo helpers. DescribeDescriptor turns a report descriptor into a text table under
 * TableHeader(), with one row per top-level collection. LoadDescriptor gathers descriptor bytes
 * from hex arguments or from a binary file, and reports failure through its error string.
 */
#include <unistd.h>

#include "hidinfo/HidInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestDevices.h"

namespace korvan::hidinfo {
namespace {

TEST(HidInfo, OneRowPerCollectionNumberedWhenThereAreSeveral) {
    const std::string table = DescribeDescriptor(devicelink::testing::kVendorInterface);
    // Four collections give rows numbered 1 to 4, each showing its single report id and its input
    // and output lengths.
    EXPECT_EQ(table, TableHeader() +
                         "1    0x0001      0x0006  1                9      0       0\n"
                         "2    0x000C      0x0001  2                3      0       0\n"
                         "3    0x000C      0x0001  3                3      0       0\n"
                         "4    0xFF1C      0x0092  4                64     64      0\n");
    // A lone collection is numbered 0 and, with no report ids, shows none in the id column.
    EXPECT_EQ(DescribeDescriptor(devicelink::testing::kBootKeyboard),
              TableHeader() + "0    0x0001      0x0006  none             9      2       0\n");
    // Report id 0 makes the parse fail, so the output starts with error: instead of a table.
    EXPECT_EQ(DescribeDescriptor(std::vector<std::uint8_t>{0x85, 0x00}).substr(0, 6), "error:");
}

TEST(HidInfo, DescriptorFromHexArgumentsOrAFile) {
    std::string error;
    // Separate arguments and comma-joined 0x forms inside one argument are concatenated into one
    // byte sequence.
    auto bytes = LoadDescriptor({"05", "01", "0x09,0x06"}, error);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0x05, 0x01, 0x09, 0x06}));
    EXPECT_FALSE(LoadDescriptor({"hello"}, error));
    EXPECT_FALSE(error.empty());

    // The process id keeps this file name distinct from other test runs sharing the temp
    // directory.
    const auto file = std::filesystem::temp_directory_path() /
                      ("korvan-hidinfo-test-" + std::to_string(::getpid()) + ".bin");
    const auto& raw = devicelink::testing::kBootKeyboard;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    bytes = LoadDescriptor({file.string()}, error);
    // The file is removed before the assertions, because a failing ASSERT returns from the test
    // and would leave it behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, raw);
}

}  // namespace
}  // namespace korvan::hidinfo
