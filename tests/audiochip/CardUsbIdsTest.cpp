#include "audiochip/CardUsbIds.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace korvan::audiochip {
namespace {

TEST(CardUsbIds, ComeFromTheUsbDeviceAboveTheCardsInterface) {
    namespace fs = std::filesystem;
    const fs::path root =
        fs::path(testing::TempDir()) / ("korvan-sysfs-" + std::to_string(::getpid()));
    const fs::path usb = root / "devices" / "usb1" / "1-4";
    fs::create_directories(usb / "1-4:1.0" / "sound" / "card3");
    fs::create_directories(root / "devices" / "pci" / "sound" / "card0");
    fs::create_directories(root / "class" / "sound" / "card3");
    std::ofstream(usb / "idVendor") << "0c76\n";
    std::ofstream(usb / "idProduct") << "1630\n";
    fs::create_directory_symlink(usb / "1-4:1.0", root / "class" / "sound" / "card3" / "device");
    fs::create_directories(root / "class" / "sound" / "card0");
    fs::create_directory_symlink(root / "devices" / "pci",
                                 root / "class" / "sound" / "card0" / "device");

    const auto ids = UsbIdsOfCard(3, root / "class" / "sound");
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->vendorId, "0c76");
    EXPECT_EQ(ids->productId, "1630");
    EXPECT_FALSE(UsbIdsOfCard(0, root / "class" / "sound"));  // not a USB card
    EXPECT_FALSE(UsbIdsOfCard(7, root / "class" / "sound"));  // no such card
    fs::remove_all(root);
}

}  // namespace
}  // namespace korvan::audiochip
