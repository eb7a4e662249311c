/*
 * Tests HidDevice against a virtual HID backend, along with the path parser it relies on. Tests
 * add VirtualHidDevice objects to a VirtualHidBackend, then unplug them, replug them or feed them
 * input reports. HidDevice records open these devices by path, then read, write, enumerate and
 * unpack reports. Blocking reads run on other threads, so the tests can check that Close,
 * destruction and unplugging each wake them. Close and a failed Open both leave the record with
 * empty buffers and no path.
 */
#include "devicelink/HidDevice.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "TestDevices.h"
#include "platform/hid/DevicePath.h"

namespace korvan::devicelink {
namespace {

using namespace std::chrono_literals;
using platform::VirtualHidBackend;
using platform::VirtualHidDevice;
using testing::Bytes;

using Clock = std::chrono::steady_clock;

// Builds a device whose name carries vendor 0x320F, the given product, interface 1 and collection
// 4. It has version 0x0105 and uses the vendor interface descriptor.
std::shared_ptr<VirtualHidDevice> CommandCollection(std::uint16_t pid = 0x5055) {
    return std::make_shared<VirtualHidDevice>(platform::InterfaceName(0x320F, pid, 1, 4),
                                              HidAttributes{0x320F, pid, 0x0105},
                                              testing::kVendorInterface);
}

// One command collection on a virtual backend, and a record to open it with.
class HidDeviceOnCommandCollection : public ::testing::Test {
  protected:
    // The device is added in the constructor body, after the member initialisers have built both
    // the backend and the device.
    HidDeviceOnCommandCollection() { backend->Add(device); }

    // A read with no time limit on another thread; returns once the read is pending.
    std::future<int> StartUnlimitedRead() {
        auto reader = std::async(std::launch::async, [this] {
            std::uint8_t buffer[64];
            std::size_t transferred = 0;
            // A nullopt timeout means the read waits until something wakes it.
            return hid.Read(buffer, sizeof buffer, transferred, std::nullopt);
        });
        while (!hid.readPending()) std::this_thread::yield();
        return reader;
    }

    // The members are declared in this order so that backend exists before hid is built from it.
    std::shared_ptr<VirtualHidBackend> backend = std::make_shared<VirtualHidBackend>();
    std::shared_ptr<VirtualHidDevice> device = CommandCollection();
    HidDevice hid{backend};
};

TEST(HidDevicePath, MarkersAreReadWithoutRegardToCase) {
    const struct {
        const char* path;
        std::uint32_t interfaceNumber, collectionNumber;
    } cases[] = {
        {"\\\\?\\HID#VID_320F&PID_5055&MI_01&COL02#7&1&0&0000", 1, 2},
        {"\\\\?\\hid#vid_320f&pid_5055&mi_0a&col04#x", 0x0A, 4},
        {"\\\\?\\hid#vid_046d&pid_c077#7&1875dbae", 0, 0},
        {"hid#vid_320f&mi_", 0, 0},
    };
    auto backend = std::make_shared<VirtualHidBackend>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string name = c.path;
        // Paths with a collection marker get the vendor descriptor, and those without get the
        // headset one.
        const bool collections = c.collectionNumber != 0;
        auto device = std::make_shared<VirtualHidDevice>(
            name, HidAttributes{0x320F, 0x5055, 1},
            collections ? testing::kVendorInterface : testing::kHeadsetInterface);
        backend->Add(device);
        HidDevice hid(backend);
        ASSERT_TRUE(hid.Open(device->Path(), true, true, true, false));
        // The interface marker is read as hex, so MI_0a gives 0x0A. A missing or empty marker
        // gives 0.
        EXPECT_EQ(hid.interfaceNumber(), c.interfaceNumber);
        EXPECT_EQ(hid.collectionNumber(), c.collectionNumber);
    }
}

TEST(DevicePath, MarkersAreReadOnlyInTheInterfacePart) {
    const struct {
        const char* path;
        platform::PathIds ids;
    } cases[] = {
        // "david_k" holds "vid_" and must not hide the vendor.
        {"devsim:/run/user/1000/david_k/hid#vid_320f&pid_5055&mi_01&col04", {0x320F, 0x5055, 1, 4}},
        {"/tmp/x&mi_07&col09/hid#vid_320f&pid_1004", {0x320F, 0x1004, 0, 0}},
        {"/home/a/pid_77/hid#VID_0C76&PID_1630&MI_03", {0x0C76, 0x1630, 3, 0}},
        {"\\\\?\\HID#VID_320F&PID_5088&MI_01&COL03#7&1&0&0000#{4d1e55b2}", {0x320F, 0x5088, 1, 3}},
        {"/dev/hidraw3#hid#vid_320f&pid_50ef&mi_01&col02", {0x320F, 0x50EF, 1, 2}},
    };
    // Only the hid# interface part is parsed. Markers inside folder names, such as &mi_07 or
    // pid_77, are ignored, and a trailing #{...} suffix leaves the collection number intact.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const platform::PathIds ids = platform::ParsePathIds(c.path);
        EXPECT_EQ(ids.vendorId, c.ids.vendorId);
        EXPECT_EQ(ids.productId, c.ids.productId);
        EXPECT_EQ(ids.interfaceNumber, c.ids.interfaceNumber);
        EXPECT_EQ(ids.collectionNumber, c.ids.collectionNumber);
    }
}

TEST(HidDevice, EnumerationGrowsPastEightAndSkipsNothing) {
    auto backend = std::make_shared<VirtualHidBackend>();
    std::vector<std::string> expected;
    // Nine devices, one more than eight, with products 0x1000 to 0x1008.
    for (std::uint16_t i = 0; i < 9; ++i) {
        auto device = CommandCollection(static_cast<std::uint16_t>(0x1000 + i));
        expected.push_back(device->Path());
        backend->Add(device);
    }
    HidDevice hid(backend);
    ASSERT_TRUE(hid.Enumerate());
    EXPECT_EQ(hid.pathCount(), 9u);
    std::vector<std::string> seen;
    while (auto path = hid.NextPath()) seen.push_back(*path);
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(hid.NextPath());
    // A second Enumerate resets the cursor to the first path.
    EXPECT_TRUE(hid.Enumerate());  // the cursor starts over
    EXPECT_EQ(hid.NextPath(), expected.front());

    // A failed enumeration drops the earlier list and leaves the count at zero.
    backend->SetEnumerationFails(true);
    EXPECT_FALSE(hid.Enumerate());
    EXPECT_EQ(hid.pathCount(), 0u);
}

TEST_F(HidDeviceOnCommandCollection, OpenFillsCapabilitiesBuffersAndTables) {
    // Opening a path the backend does not know fails and leaves the record closed.
    EXPECT_FALSE(hid.Open("virtual:nothing-here", true, true, true, false));
    EXPECT_FALSE(hid.IsOpen());
    ASSERT_TRUE(hid.Open(device->Path(), true, true, true, false));
    EXPECT_EQ(hid.path(), device->Path());
    EXPECT_EQ(hid.attributes().vendorId, 0x320F);
    EXPECT_EQ(hid.attributes().versionNumber, 0x0105);
    EXPECT_EQ(hid.caps().usagePage, 0xFF1C);
    EXPECT_EQ(hid.caps().usage, 0x92);
    EXPECT_EQ(hid.inputBuffer().size(), 64u);
    EXPECT_EQ(hid.outputBuffer().size(), 64u);
    // This collection has no feature reports, so its feature buffer stays empty.
    EXPECT_TRUE(hid.featureBuffer().empty());
    EXPECT_EQ(hid.interfaceNumber(), 1u);
    EXPECT_EQ(hid.collectionNumber(), 4u);
    hid.Close();
    EXPECT_FALSE(hid.IsOpen());
    // Close empties the buffers and the path along with closing the handle.
    EXPECT_TRUE(hid.inputBuffer().empty());
    EXPECT_TRUE(hid.path().empty());
    EXPECT_FALSE(hid.Open(std::string(300, 'x'), true, true, true, false));  // too long a path
}

// Descriptors of a few KiB that ask for tables no device needs.
std::vector<std::pair<const char*, Bytes>> GreedyDescriptors() {
    // Two reports of 40000 one-byte values each: 80000 value usages.
    const Bytes values = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x19,
                          0x00, 0x2A, 0x40, 0x9C, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
                          0x08, 0x96, 0x40, 0x9C, 0x81, 0x02, 0x85, 0x02, 0x19, 0x00,
                          0x2A, 0x40, 0x9C, 0x96, 0x40, 0x9C, 0x81, 0x02, 0xC0};
    // One array of 32768 selectors over three full usage ranges: 98304 usages to track.
    Bytes arrays = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08,
                    0x96, 0x00, 0x80, 0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00};
    for (int i = 0; i < 3; ++i) arrays.insert(arrays.end(), {0x19, 0x00, 0x2A, 0xFF, 0xFF});
    arrays.insert(arrays.end(), {0x81, 0x00, 0xC0});
    // One array item with 5000 usages: 5000 button capabilities.
    Bytes buttons = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01,
                     0x75, 0x08, 0x95, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00};
    for (int i = 0; i < 5000; ++i) buttons.insert(buttons.end(), {0x09, 0x01});
    buttons.insert(buttons.end(), {0x81, 0x00, 0xC0});
    // Each descriptor is returned with a name for SCOPED_TRACE.
    return {{"values", values}, {"array usages", arrays}, {"button items", buttons}};
}

TEST(HidDevice, OpenRefusesDescriptorsThatAskForHugeTables) {
    for (const auto& [name, descriptor] : GreedyDescriptors()) {
        SCOPED_TRACE(name);
        auto backend = std::make_shared<VirtualHidBackend>();
        auto device = std::make_shared<VirtualHidDevice>(
            "hid#vid_320f&pid_5055&mi_01", HidAttributes{0x320F, 0x5055, 1}, descriptor);
        // The virtual device still has to parse each descriptor into a collection, so the refusal
        // comes from HidDevice's Open itself.
        ASSERT_NE(device->Collection(), nullptr);
        backend->Add(device);
        HidDevice hid(backend);
        EXPECT_FALSE(hid.Open(device->Path(), true, true, true, false));
        EXPECT_FALSE(hid.IsOpen());
        // A refused open leaves no buffers allocated.
        EXPECT_TRUE(hid.inputBuffer().empty());
    }
}

TEST(HidDevice, ExclusiveOpenSharesForReadingOnly) {
    auto backend = std::make_shared<VirtualHidBackend>();
    auto device = CommandCollection();
    backend->Add(device);
    HidDevice owner(backend), reader(backend), writer(backend);
    // The last flag asks for exclusive access.
    ASSERT_TRUE(owner.Open(device->Path(), true, true, true, true));
    // While an exclusive owner holds the device, a record opening without write access is let in,
    // and one asking to write is refused.
    EXPECT_TRUE(reader.Open(device->Path(), true, false, true, false));
    EXPECT_FALSE(writer.Open(device->Path(), true, true, true, false));
    EXPECT_TRUE(owner.Exists(device->Path()));
    owner.Close();
    // Once the owner closes, a writer can open the device.
    EXPECT_TRUE(writer.Open(device->Path(), true, true, true, false));
    // And an exclusive open is refused while someone writes.
    EXPECT_FALSE(owner.Open(device->Path(), true, true, true, true));
}

TEST_F(HidDeviceOnCommandCollection, ReadTimesOutWhenTheDeviceSendsNothing) {
    ASSERT_TRUE(hid.Open(device->Path(), true, true, true, false));
    // transferred starts at 99 to show that a timeout resets it to 0.
    std::size_t transferred = 99;
    const auto start = Clock::now();
    // Read returns 0 on timeout and 1 when a report arrived, and the timeout wait lasts at least
    // the 200 ms given.
    EXPECT_EQ(hid.Read(hid.inputBuffer().data(), 64, transferred, 200ms), 0);
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_EQ(transferred, 0u);
    // No read is left pending after the timeout, which is why the next call can pick up the later
    // report.
    EXPECT_FALSE(hid.readPending());
    // A report that arrives later is read by the next call.
    device->PushInput(Bytes(64, 0x04));
    EXPECT_EQ(hid.Read(hid.inputBuffer().data(), 64, transferred, 1000ms), 1);
    EXPECT_EQ(transferred, 64u);
}

TEST_F(HidDeviceOnCommandCollection, CloseWakesAReadWithoutTimeLimit) {
    ASSERT_TRUE(hid.Open(device->Path(), true, true, true, false));
    auto reader = StartUnlimitedRead();
    const auto start = Clock::now();
    // Close runs on the test thread while the other thread is blocked in Read.
    hid.Close();
    // Within the listener stop budget.
    ASSERT_EQ(reader.wait_for(500ms), std::future_status::ready);
    // A read woken by Close returns 0.
    EXPECT_EQ(reader.get(), 0);
    EXPECT_LT(Clock::now() - start, 500ms);
    // The cancellation does not linger: the record works again after a reopen.
    ASSERT_TRUE(hid.Open(device->Path(), true, true, true, false));
    device->PushInput(Bytes(64, 0x04));
    std::size_t transferred = 0;
    EXPECT_EQ(hid.Read(hid.inputBuffer().data(), 64, transferred, 1000ms), 1);
}

TEST_F(HidDeviceOnCommandCollection, DestroyedWhileAReaderIsStillLeaving) {
    // The reader must be done with the record (its condition variable too) by the time the
    // destructor sees no transfer; a thread sanitizer reports it otherwise.
    auto record = std::make_unique<HidDevice>(backend);
    ASSERT_TRUE(record->Open(device->Path(), true, true, true, false));
    auto reader = std::async(std::launch::async, [&hid = *record] {
        std::uint8_t buffer[64];
        std::size_t transferred = 0;
        return hid.Read(buffer, sizeof buffer, transferred, std::nullopt);
    });
    while (!record->readPending()) std::this_thread::yield();
    // Destroying the record while the read is pending must wake the reader and let it leave; its
    // result is then 0.
    record.reset();
    EXPECT_EQ(reader.get(), 0);
}

TEST_F(HidDeviceOnCommandCollection, UnplugFailsTransfersAndTheExistenceCheck) {
    ASSERT_TRUE(hid.Open(device->Path(), true, true, true, false));
    auto reader = StartUnlimitedRead();
    // Unplugging the virtual device ends the pending read with 0 within a second.
    device->Unplug();
    ASSERT_EQ(reader.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0);
    Bytes frame(64, 0);
    frame[0] = 0x04;
    std::size_t transferred = 0;
    // After the unplug, a write fails, the path no longer exists and it cannot be reopened.
    EXPECT_EQ(hid.Write(frame.data(), frame.size(), transferred, 100ms), 0);
    EXPECT_FALSE(hid.Exists(device->Path()));
    EXPECT_FALSE(hid.Open(device->Path(), true, false, true, false));
}

TEST_F(HidDeviceOnCommandCollection, AReplugIsAnotherAttachment) {
    ASSERT_TRUE(hid.Open(device->Path(), true, true, true, false));
    // The identity holds the path plus something a replug changes. After Unplug and Plug, Exists
    // on the path succeeds while Exists on the saved identity fails.
    const auto before = hid.identity();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->path, device->Path());
    EXPECT_TRUE(hid.Exists(*before));
    device->Unplug();
    device->Plug();
    EXPECT_TRUE(hid.Exists(device->Path()));
    EXPECT_FALSE(hid.Exists(*before));
    hid.Close();
    // Closing the record clears its identity.
    EXPECT_FALSE(hid.identity());
}

TEST_F(HidDeviceOnCommandCollection, WriteRefusesAReportTheCollectionDoesNotHave) {
    ASSERT_TRUE(hid.Open(device->Path(), true, true, true, false));
    Bytes frame(64, 0);
    std::size_t transferred = 0;
    frame[0] = 0x01;  // the keyboard collection's id
    // Byte 0 is the report id, and a report id this collection lacks makes Write return 0 without
    // sending.
    EXPECT_EQ(hid.Write(frame.data(), frame.size(), transferred, 100ms), 0);
    frame[0] = 0x04;
    EXPECT_EQ(hid.Write(frame.data(), frame.size(), transferred, 100ms), 1);
    EXPECT_EQ(transferred, 64u);
    // Open is called on a record that is already open, this time without write access, and after
    // that a write fails.
    ASSERT_TRUE(hid.Open(device->Path(), true, false, true, false));  // read-only probe
    EXPECT_EQ(hid.Write(frame.data(), frame.size(), transferred, 100ms), 0);
}

TEST(HidDevice, UnpackInputFillsButtonAndValueItems) {
    auto backend = std::make_shared<VirtualHidBackend>();
    auto events = std::make_shared<VirtualHidDevice>(platform::InterfaceName(0x320F, 0x5055, 1, 3),
                                                     HidAttributes{0x320F, 0x5055, 1},
                                                     testing::kVendorInterface);
    auto command = CommandCollection();
    backend->Add(events);
    backend->Add(command);

    HidDevice listener(backend);
    ASSERT_TRUE(listener.Open(events->Path(), true, true, true, false));
    // The event collection exposes one input data item.
    ASSERT_EQ(listener.inputDataCount(), 1u);
    events->PushInput({0x03, 0x01, 0x04});  // event code 1025
    std::size_t transferred = 0;
    ASSERT_EQ(listener.Read(listener.inputBuffer().data(), listener.caps().inputReportByteLength,
                            transferred, 1000ms),
              1);
    // UnpackInput decodes inputBuffer into inputData. Here the result is a single button item
    // listing usage 1025.
    ASSERT_TRUE(listener.UnpackInput());
    const HidDataItem& item = listener.inputData()[0];
    EXPECT_TRUE(item.isButtonData);
    EXPECT_TRUE(item.isDataSet);
    ASSERT_EQ(item.usageCount, 1u);
    EXPECT_EQ(item.usages[0], 1025);

    // The command collection: one value item per usage; a short report is refused.
    HidDevice values(backend);
    ASSERT_TRUE(values.Open(command->Path(), true, true, true, false));
    ASSERT_EQ(values.inputDataCount(), 1u);
    command->PushInput({0x04, 0x2A});
    ASSERT_EQ(values.Read(values.inputBuffer().data(), 64, transferred, 1000ms), 1);
    ASSERT_TRUE(values.UnpackInput());
    // In the command collection, the byte after the report id comes back as the item's raw value,
    // 0x2A.
    EXPECT_EQ(values.inputData()[0].rawValue, 0x2Au);
    // Shrinking the buffer to 10 bytes, below the collection's 64-byte input report length, makes
    // UnpackInput fail.
    values.inputBuffer().resize(10);
    EXPECT_FALSE(values.UnpackInput());
}

}  // namespace
}  // namespace korvan::devicelink
