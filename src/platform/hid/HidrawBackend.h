#pragma once
// Linux hidraw backend. Interfaces are found in sysfs (class/hidraw/*/device: uevent HID_ID and
// HID_PHYS, the USB interface above it, report_descriptor) and presented one path per top-level
// collection: "<dev>/hidrawN#hid#vid_xxxx&pid_xxxx&mi_xx&colxx". A handle reads the node's reports
// and keeps only its collection's report ids. The sysfs and /dev roots are injectable so tests run
// on a fake tree. Enumeration re-reads a node only when its sysfs entry is new.
// Writes: a node's write(2) blocks until the device has taken the report, up to the USB core's
// 5 s timeout, whatever poll and O_NONBLOCK say. Each handle therefore writes on a thread of its
// own (BlockingWriter): Write keeps to its timeout and cancel event, the next write waits for one
// still running, and closing the handle waits for it (bounded by the kernel's timeout).
// An interface's instance is its node's inode: a re-plug under the same name is another one.
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/hid/HidBackend.h"
#include "platform/hid/ShareRegistry.h"

namespace korvan::platform {

class HidrawBackend final : public IHidBackend {
  public:
    explicit HidrawBackend(std::filesystem::path sysfsRoot = "/sys",
                           std::filesystem::path devRoot = "/dev");

    std::optional<std::vector<std::string>> Enumerate() override;
    bool Owns(std::string_view path) const override;
    std::unique_ptr<IHidHandle> Open(const std::string& path, OpenAccess access) override;
    std::optional<std::uint64_t> Instance(const std::string& path) override;
    bool AccessDenied(const std::string& path) override;
    std::optional<HidInterfaceInfo> Describe(const std::string& path) override;
    // The device nodes' folder.
    std::vector<HotplugFolder> HotplugFolders() const override;

    // How many nodes were read from sysfs since construction (for tests of the change check).
    std::size_t NodeReads() const;

  private:
    struct Node {
        std::uint64_t inode = 0;
        HidAttributes attributes;
        std::optional<std::uint32_t> interfaceNumber;
        std::vector<std::uint8_t> descriptor;
        std::vector<TopLevelCollection> collections;
        std::vector<std::string> paths;
    };

    std::filesystem::path ClassDir() const;
    std::shared_ptr<const Node> ReadNode(const std::string& name, std::uint64_t inode) const;
    // The node behind a name, from the cache when its sysfs entry is still the one that was read.
    std::shared_ptr<const Node> CurrentNode(const std::string& name);

    std::filesystem::path sysfsRoot_;
    std::filesystem::path devRoot_;
    ShareRegistry shares_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const Node>> nodes_;
    std::size_t nodeReads_ = 0;
};

}  // namespace korvan::platform
