// The hidraw backend on a fake sysfs tree, with FIFOs standing in for the /dev nodes.
#include "platform/hid/HidrawBackend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "TestDevices.h"
#include "platform/UniqueFd.h"
#include "platform/hid/BlockingWriter.h"

namespace korvan::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using devicelink::testing::Bytes;

void WriteFile(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary) << text;
}

// sysfs as the kernel lays it out for a USB HID interface:
//   class/hidraw/hidrawN -> devices/.../1-2/1-2:1.<mi>/0003:VVVV:PPPP.000N/hidraw/hidrawN
//   .../hidrawN/device   -> the HID device folder (uevent, report_descriptor)
class FakeSysfs {
  public:
    FakeSysfs() {
        char name[] = "/tmp/korvan-sysfs-XXXXXX";
        root_ = ::mkdtemp(name);
        fs::create_directories(root_ / "sys" / "class" / "hidraw");
        fs::create_directories(root_ / "dev");
    }
    ~FakeSysfs() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path Sys() const { return root_ / "sys"; }
    fs::path Dev() const { return root_ / "dev"; }

    void AddNode(int n, std::uint16_t vid, std::uint16_t pid, int mi, const Bytes& descriptor,
                 std::uint16_t bus = 3) {
        char hid[64];
        std::snprintf(hid, sizeof hid, "%04X:%04X:%04X.%04X", bus, vid, pid, n);
        const fs::path usbDevice =
            Sys() / "devices" / "pci0000:00" / "usb1" / ("1-" + std::to_string(n));
        const fs::path usbInterface =
            usbDevice / ("1-" + std::to_string(n) + ":1." + std::to_string(mi));
        const fs::path hidDir = usbInterface / hid;
        const std::string node = "hidraw" + std::to_string(n);
        fs::create_directories(hidDir / "hidraw" / node);
        WriteFile(usbDevice / "bcdDevice", "0105\n");
        char number[8];
        std::snprintf(number, sizeof number, "%02x\n", mi);
        WriteFile(usbInterface / "bInterfaceNumber", number);
        char uevent[256];
        std::snprintf(uevent, sizeof uevent,
                      "DRIVER=hid-generic\nHID_ID=%04X:%08X:%08X\nHID_NAME=Test\n"
                      "HID_PHYS=usb-0000:00:14.0-%d/input%d\n",
                      bus, vid, pid, n, mi);
        WriteFile(hidDir / "uevent", uevent);
        WriteFile(hidDir / "report_descriptor", std::string(descriptor.begin(), descriptor.end()));
        fs::create_directory_symlink("../..", hidDir / "hidraw" / node / "device");
        fs::create_directory_symlink(hidDir / "hidraw" / node, Sys() / "class" / "hidraw" / node);
        ASSERT_EQ(::mkfifo((Dev() / node).c_str(), 0600), 0);
    }
    // Lets other users walk the tree, as they can walk the real /sys and /dev.
    void OpenToOthers() {
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    }
    void RemoveNode(int n) {
        const std::string node = "hidraw" + std::to_string(n);
        fs::remove(Sys() / "class" / "hidraw" / node);
        fs::remove_all(Sys() / "devices" / "pci0000:00" / "usb1" / ("1-" + std::to_string(n)));
        fs::remove(Dev() / node);
    }

  private:
    fs::path root_;
};

TEST(HidrawBackend, ListsOnePathPerTopLevelCollection) {
    FakeSysfs sysfs;
    sysfs.AddNode(0, 0x320F, 0x5055, 1, devicelink::testing::kVendorInterface);
    sysfs.AddNode(1, 0x046A, 0x0011, 0, devicelink::testing::kBootKeyboard);
    sysfs.AddNode(2, 0x1234, 0x0001, 0, devicelink::testing::kBootKeyboard, /*bluetooth*/ 5);
    HidrawBackend backend(sysfs.Sys(), sysfs.Dev());
    const auto paths = backend.Enumerate();
    ASSERT_TRUE(paths);
    const std::string dev = sysfs.Dev().string();
    EXPECT_EQ(*paths, (std::vector<std::string>{
                          dev + "/hidraw0#hid#vid_320f&pid_5055&mi_01&col01",
                          dev + "/hidraw0#hid#vid_320f&pid_5055&mi_01&col02",
                          dev + "/hidraw0#hid#vid_320f&pid_5055&mi_01&col03",
                          dev + "/hidraw0#hid#vid_320f&pid_5055&mi_01&col04",
                          dev + "/hidraw1#hid#vid_046a&pid_0011&mi_00",
                          dev + "/hidraw2#hid#vid_1234&pid_0001",
                      }));
    const auto info = backend.Describe((*paths)[3]);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->attributes.versionNumber, 0x0105);
    EXPECT_EQ(info->collection.caps.usagePage, 0xFF1C);
    EXPECT_EQ(info->collection.caps.inputReportByteLength, 64);
    EXPECT_TRUE(backend.Exists((*paths)[3]));
    EXPECT_FALSE(backend.Exists(dev + "/hidraw0#hid#vid_320f&pid_9999&mi_01&col04"));
    EXPECT_FALSE(backend.Owns("devsim:/tmp/x/hid#vid_320f"));
    EXPECT_FALSE(backend.Owns("/etc/passwd#vid_320f"));  // only nodes under the /dev root
}

// Runs a check as a user who does not own the fake nodes: in a child process that drops to
// "nobody" when the tests run as root (root passes every permission check), else directly.
template <typename Check>
int AsAnotherUser(Check check) {
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST(HidrawBackend, TellsANodeThatRefusesTheUserFromAMissingOne) {
    FakeSysfs sysfs;
    sysfs.AddNode(0, 0x320F, 0x5055, 1, devicelink::testing::kVendorInterface);
    sysfs.OpenToOthers();
    HidrawBackend backend(sysfs.Sys(), sysfs.Dev());
    const std::string path = (*backend.Enumerate())[3];
    const std::string missing = sysfs.Dev().string() + "/hidraw7#hid#vid_320f&pid_5055&mi_01&col04";
    const fs::path node = sysfs.Dev() / "hidraw0";
    // Bits of the outcome: 1 denied, 2 refused to open, 4 the missing node denied.
    auto outcome = [&] {
        HidrawBackend fresh(sysfs.Sys(), sysfs.Dev());
        if (!fresh.Enumerate()) return 64;
        return (fresh.AccessDenied(path) ? 1 : 0) |
               (fresh.Open(path, {true, true, false}) == nullptr ? 2 : 0) |
               (fresh.AccessDenied(missing) ? 4 : 0);
    };
    fs::permissions(node, fs::perms::owner_read | fs::perms::owner_write);
    if (::geteuid() != 0) fs::permissions(node, fs::perms::none);
    EXPECT_EQ(AsAnotherUser(outcome), 1 | 2) << "no rule: present but refused";
    fs::permissions(node, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                              fs::perms::others_write);
    EXPECT_EQ(AsAnotherUser(outcome) & 1, 0) << "a node the user may open is not refused";
    EXPECT_FALSE(backend.AccessDenied(missing));
}

TEST(HidrawBackend, NodesAreReadOnlyWhenTheyChange) {
    FakeSysfs sysfs;
    sysfs.AddNode(0, 0x320F, 0x5055, 1, devicelink::testing::kVendorInterface);
    HidrawBackend backend(sysfs.Sys(), sysfs.Dev());
    ASSERT_EQ(backend.Enumerate()->size(), 4u);
    EXPECT_EQ(backend.NodeReads(), 1u);
    ASSERT_EQ(backend.Enumerate()->size(), 4u);
    EXPECT_EQ(backend.NodeReads(), 1u);  // nothing changed: nothing re-read

    const std::string path = (*backend.Enumerate())[3];
    sysfs.AddNode(1, 0x320F, 0x1004, 1, devicelink::testing::kVendorInterface);
    EXPECT_EQ(backend.Enumerate()->size(), 8u);
    EXPECT_EQ(backend.NodeReads(), 2u);
    sysfs.RemoveNode(0);
    EXPECT_EQ(backend.Enumerate()->size(), 4u);
    EXPECT_FALSE(backend.Exists(path));
    // The same node name for another device is read again and no longer matches the old path.
    sysfs.AddNode(0, 0x320F, 0x5088, 1, devicelink::testing::kVendorInterface);
    EXPECT_EQ(backend.Enumerate()->size(), 8u);
    EXPECT_FALSE(backend.Exists(path));
    EXPECT_EQ(backend.Open(path, {true, true, false}), nullptr);
}

TEST(HidrawBackend, AReplugUnderTheSameNameIsAnotherInstance) {
    FakeSysfs sysfs;
    sysfs.AddNode(0, 0x320F, 0x5055, 1, devicelink::testing::kVendorInterface);
    HidrawBackend backend(sysfs.Sys(), sysfs.Dev());
    const std::string path = (*backend.Enumerate())[3];
    const auto handle = backend.Open(path, {true, true, false});
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(backend.Instance(path), handle->Instance());
    // The same device comes back as hidraw0; the open handle still holds the old node.
    sysfs.RemoveNode(0);
    sysfs.AddNode(0, 0x320F, 0x5055, 1, devicelink::testing::kVendorInterface);
    ASSERT_TRUE(backend.Instance(path));
    EXPECT_NE(backend.Instance(path), handle->Instance());
}

TEST(BlockingWriter, AWriteStuckInTheKernelKeepsToItsDeadlineAndCancel) {
    // Stands in for a hidraw write(2), which blocks until the device takes the report.
    Event release(ResetMode::Manual);
    std::mutex mutex;
    std::vector<std::uint8_t> written;
    BlockingWriter writer([&](std::span<const std::uint8_t> bytes, Event& stop) {
        Event::WaitAny({&release, &stop});
        std::lock_guard lock(mutex);
        written.push_back(bytes[0]);
        return IoStatus::Ok;
    });
    Event cancel;
    const std::uint8_t first[] = {1}, second[] = {2}, third[] = {3};
    EXPECT_EQ(writer.Write(first, DeadlineAfter(50ms), cancel), IoStatus::TimedOut);
    // The first write is still in progress: the next one waits for it, and can be cancelled.
    cancel.Set();
    EXPECT_EQ(writer.Write(second, std::nullopt, cancel), IoStatus::Cancelled);
    release.Set();
    EXPECT_EQ(writer.Write(third, DeadlineAfter(5s), cancel), IoStatus::Ok);
    std::lock_guard lock(mutex);
    EXPECT_EQ(written, (std::vector<std::uint8_t>{1, 3}));  // in order, the cancelled one never
}

TEST(HidrawBackend, ReadsKeepTheirCollectionsReportsAndWakeOnCancel) {
    FakeSysfs sysfs;
    sysfs.AddNode(0, 0x320F, 0x5055, 1, devicelink::testing::kVendorInterface);
    HidrawBackend backend(sysfs.Sys(), sysfs.Dev());
    const auto paths = backend.Enumerate();
    auto events = backend.Open((*paths)[2], {true, false, false});
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->Collection().caps.usagePage, 0x0C);
    EXPECT_EQ(events->Attributes().productId, 0x5055);

    UniqueFd device(::open((sysfs.Dev() / "hidraw0").c_str(), O_RDWR | O_NONBLOCK));
    ASSERT_TRUE(device);
    Event cancel;
    std::uint8_t buffer[64];
    std::size_t transferred = 0;
    // A keyboard report (id 1) is not this collection's: the read waits on past it.
    const std::uint8_t keyboard[] = {0x01, 0, 0, 4, 0, 0, 0, 0, 0};
    ASSERT_EQ(::write(device.Get(), keyboard, sizeof keyboard), 9);
    EXPECT_EQ(events->Read(buffer, transferred, 100ms, cancel), IoStatus::TimedOut);
    const std::uint8_t code[] = {0x03, 0x01, 0x04};
    ASSERT_EQ(::write(device.Get(), code, sizeof code), 3);
    ASSERT_EQ(events->Read(buffer, transferred, 1000ms, cancel), IoStatus::Ok);
    EXPECT_EQ(transferred, 3u);
    EXPECT_EQ(buffer[2], 0x04);
    // Reports already waiting can be dropped without blocking.
    ASSERT_EQ(::write(device.Get(), code, sizeof code), 3);
    events->DiscardInput();
    EXPECT_EQ(events->Read(buffer, transferred, 50ms, cancel), IoStatus::TimedOut);

    auto blocked = std::async(std::launch::async, [&] {
        std::size_t n = 0;
        return events->Read(buffer, n, std::nullopt, cancel);
    });
    cancel.Set();
    ASSERT_EQ(blocked.wait_for(500ms), std::future_status::ready);
    EXPECT_EQ(blocked.get(), IoStatus::Cancelled);
    // Opened for reading only: no writes.
    EXPECT_EQ(events->Write(code, transferred, 100ms, cancel), IoStatus::Failed);
}

}  // namespace
}  // namespace korvan::platform
