/*
 * Lists, describes and opens Linux hidraw interfaces from a sysfs tree and a device folder, both
 * rooted where the backend was built. Enumerate reads each node's sysfs entry into a cached Node
 * holding attributes, USB interface number, report descriptor, collections and one path per
 * collection, and re-reads only entries whose inode changed. Instance, Describe and Open look
 * nodes up through CurrentNode under the same mutex. Open takes a share lease first, then opens
 * the node without blocking and reads the descriptor from it by ioctl, falling back to sysfs when
 * the file answers no hidraw ioctl. The resulting HidrawHandle hands the shared read loop one
 * report at a time and sends writes through its own writer thread.
 */
#include "platform/hid/HidrawBackend.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/hid/BlockingWriter.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/FdHidHandle.h"

#include <poll.h>

namespace korvan::platform {
namespace {

// Bytes asked for per read; report_ holds one byte more, so an unnumbered report still fits after
// the id byte put in front of it.
constexpr std::size_t kMaxReport = 16384;  // the largest report hidraw hands out
constexpr std::string_view kNodePrefix = "hidraw";

// Reads at most limit bytes and keeps only what the file held: with limit 32, a 3-byte file comes
// back as 3 bytes. nullopt only when the file cannot be opened.
std::optional<std::string> ReadText(const std::filesystem::path& file, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The '=' required right after the key keeps HID_ID from matching a line such as HID_IDX=..., and
// a line equal to the bare key is skipped. Empty when nothing matches, which the HID_ID parse then
// rejects.
std::string UeventValue(const std::string& uevent, std::string_view key) {
    std::istringstream lines(uevent);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            line[key.size()] == '=')
            return line.substr(key.size() + 1);
    return {};
}

// "usb-0000:00:14.0-1/input1" -> 1
std::optional<std::uint32_t> InterfaceFromPhys(const std::string& phys) {
    const auto at = phys.rfind("/input");
    // at + 6 is the first character after "/input", so a string ending in "/input" yields nothing.
    if (at == std::string::npos || at + 6 >= phys.size()) return std::nullopt;
    std::uint32_t n = 0;
    for (std::size_t i = at + 6; i < phys.size(); ++i) {
        // Only digits are accepted, and a running value already past 255 ends the parse before it
        // can grow further.
        if (phys[i] < '0' || phys[i] > '9' || n > 255) return std::nullopt;
        n = n * 10 + static_cast<std::uint32_t>(phys[i] - '0');
    }
    return n;
}

// The USB attributes are hex text; stoul stops at the trailing newline, so "0a\n" gives 10. Empty,
// unreadable or non-hex text gives nullopt instead of an exception.
std::optional<std::uint32_t> HexFile(const std::filesystem::path& file) {
    const auto text = ReadText(file, 32);
    if (!text || text->empty()) return std::nullopt;
    try {
        return static_cast<std::uint32_t>(std::stoul(*text, nullptr, 16));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// "/dev/hidraw3#hid#vid_..." -> "hidraw3", or empty when the path is not a hidraw path.
std::string NodeName(std::string_view path, const std::filesystem::path& devRoot) {
    // Only the text before '#' names the node; it must sit directly in the device root (a path
    // comparison, so a node in a subfolder is refused) and its file name must start with "hidraw".
    const auto hash = path.find('#');
    if (hash == std::string_view::npos) return {};
    const std::filesystem::path node(std::string(path.substr(0, hash)));
    if (node.parent_path() != devRoot) return {};
    const std::string name = node.filename().string();
    if (name.compare(0, kNodePrefix.size(), kNodePrefix) != 0) return {};
    return name;
}

// Reports of a hidraw node, filtered to one collection. Writes go through a writer thread: the
// node's write(2) can block for the USB core's timeout (see BlockingWriter), so without it the
// exchange lock could be held for 5 s by one write whatever the channel's timeout says.
class HidrawHandle final : public FdHidHandle {
  public:
    // The writer's callback calls back into this handle's WriteNow, so the writer thread writes on
    // the descriptor the base class already owns.
    HidrawHandle(UniqueFd fd, std::unique_ptr<ShareRegistry::Lease> lease, HidAttributes attributes,
                 TopLevelCollection collection, bool numbered, OpenAccess access,
                 std::uint64_t instance)
        : FdHidHandle(std::move(fd), std::move(lease), attributes, std::move(collection), access,
                      instance),
          numbered_(numbered),
          writer_([this](std::span<const std::uint8_t> bytes, Event& stop) {
              return WriteNow(bytes, stop);
          }) {}

  protected:
    // The descriptor is non-blocking, so an empty queue shows up as EAGAIN and maps to Again for
    // the base's wait loop; EINTR is treated the same. A read of 0 bytes counts as Failed, like
    // any other error.
    Received ReceiveOne(std::span<const std::uint8_t>& report) override {
        // Unnumbered reports come without an id byte: put the 0 in front as a HID read does.
        std::uint8_t* into = numbered_ ? report_.data() : report_.data() + 1;
        const ssize_t n = ::read(Fd(), into, kMaxReport);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Received::Again;
        if (n <= 0) return Received::Failed;
        if (!numbered_) report_[0] = 0;
        // Unnumbered: a 7-byte read becomes 8 bytes, the 0 id first and then the data.
        report = std::span(report_.data(), static_cast<std::size_t>(n) + (numbered_ ? 0 : 1));
        return Received::Report;
    }

    IoStatus SendReport(std::span<const std::uint8_t> report, SteadyDeadline deadline,
                        Event& cancel) override {
        // The writer thread runs WriteNow; the deadline and cancel event go to the writer's Write.
        return writer_.Write(report, deadline, cancel);
    }

  private:
    // On the writer thread.
    IoStatus WriteNow(std::span<const std::uint8_t> bytes, Event& stop) {
        for (;;) {
            // A non-negative return is taken as the report sent; no count is compared.
            const ssize_t n = ::write(Fd(), bytes.data(), bytes.size());
            if (n >= 0) return IoStatus::Ok;
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return IoStatus::Failed;
            // EAGAIN waits for POLLOUT or the writer's stop event with no deadline; any outcome
            // other than ready, a stop included, ends the write as Failed.
            if (WaitForFd(Fd(), POLLOUT, stop, std::nullopt) != IoStatus::Ok)
                return IoStatus::Failed;
        }
    }

    // True when any collection of the node's descriptor uses report ids; then every read already
    // starts with the id byte.
    bool numbered_;
    // Reused by every read: one thread reads a handle at a time.
    std::vector<std::uint8_t> report_ = std::vector<std::uint8_t>(kMaxReport + 1);
    // Last member: destroyed first, so a write still running never outlives the descriptor.
    BlockingWriter writer_;
};

// Decided over all the descriptor's collections, not just the opened one, because every
// collection's reports arrive on the same descriptor and are filtered only after being read.
bool AnyNumbered(const std::vector<TopLevelCollection>& collections) {
    for (const auto& c : collections)
        if (c.usesReportIds) return true;
    return false;
}

}  // namespace

HidrawBackend::HidrawBackend(std::filesystem::path sysfsRoot, std::filesystem::path devRoot)
    : sysfsRoot_(std::move(sysfsRoot)), devRoot_(std::move(devRoot)) {}

std::filesystem::path HidrawBackend::ClassDir() const {
    return sysfsRoot_ / "class" / "hidraw";
}

// Counts every cache miss in Enumerate and CurrentNode, whether or not ReadNode then succeeded.
std::size_t HidrawBackend::NodeReads() const {
    std::lock_guard lock(mutex_);
    return nodeReads_;
}

std::shared_ptr<const HidrawBackend::Node> HidrawBackend::ReadNode(const std::string& name,
                                                                   std::uint64_t inode) const {
    // Runs without the mutex: it touches only files and the two roots, which never change after
    // construction.
    const std::filesystem::path device = ClassDir() / name / "device";
    const auto uevent = ReadText(device / "uevent", 4096);
    // A node without a readable uevent or a parsable HID_ID yields nullptr and is left out of the
    // listing.
    if (!uevent) return nullptr;
    Node node;
    node.inode = inode;
    // HID_ID=0003:0000320F:00005055 (bus, vendor, product)
    const std::string id = UeventValue(*uevent, "HID_ID");
    unsigned bus = 0, vendor = 0, product = 0;
    // HID_ID=0003:0000320F:00005055 gives bus 3, vendor 0x320F and product 0x5055; the ids are cut
    // to 16 bits below.
    if (std::sscanf(id.c_str(), "%x:%x:%x", &bus, &vendor, &product) != 3) return nullptr;
    node.attributes.vendorId = static_cast<std::uint16_t>(vendor);
    node.attributes.productId = static_cast<std::uint16_t>(product);
    // Interface number and version come only for USB; other buses keep interfaceNumber empty and
    // version 0.
    if (bus == BUS_USB) {
        // The USB interface folder sits above the HID device: ".../1-1:1.1/0003:320F:5055.0001".
        std::error_code ec;
        // canonical follows the device link to its real folder: its parent holds bInterfaceNumber
        // and the parent's parent holds bcdDevice. When it fails, only the HID_PHYS fallback is
        // tried.
        const auto real = std::filesystem::canonical(device, ec);
        if (!ec) {
            if (auto number = HexFile(real.parent_path() / "bInterfaceNumber"))
                node.interfaceNumber = *number;
            if (auto version = HexFile(real.parent_path().parent_path() / "bcdDevice"))
                node.attributes.versionNumber = static_cast<std::uint16_t>(*version);
        }
        // A HID_PHYS ending in "/input2" gives 2 when sysfs had no bInterfaceNumber.
        if (!node.interfaceNumber)
            node.interfaceNumber = InterfaceFromPhys(UeventValue(*uevent, "HID_PHYS"));
    }
    // Read up to the kernel's descriptor size limit; a longer file is cut to it.
    const auto descriptor = ReadText(device / "report_descriptor", HID_MAX_DESCRIPTOR_SIZE);
    if (!descriptor) return nullptr;
    node.descriptor.assign(descriptor->begin(), descriptor->end());
    auto parsed = ParseReportDescriptor(node.descriptor);
    node.collections = std::move(parsed.collections);  // unparsable: listed with no collection
    const std::string prefix = (devRoot_ / name).string() + "#";
    // The collection number is 1-based and given only when there are several, as CollectionForPath
    // expects: two collections get 1 and 2, a single one gets 0.
    const bool several = node.collections.size() > 1;
    for (std::size_t i = 0; i < node.collections.size(); ++i)
        node.paths.push_back(prefix +
                             InterfaceName(node.attributes.vendorId, node.attributes.productId,
                                           node.interfaceNumber,
                                           several ? static_cast<std::uint32_t>(i + 1) : 0));
    // Shared and const, so a caller still holding an older Node keeps it after Enumerate replaces
    // the map.
    return std::make_shared<const Node>(std::move(node));
}

std::optional<std::vector<std::string>> HidrawBackend::Enumerate() {
    const std::filesystem::path dir = ClassDir();
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
    std::map<std::string, std::shared_ptr<const Node>> current;
    // A missing class folder (ENOENT) means no hidraw nodes: the listing is empty and the cache is
    // cleared. Any other opendir error returns nullopt and leaves the cache as it was.
    if (listing) {
        while (const dirent* entry = ::readdir(listing.get())) {
            const std::string name = entry->d_name;
            // Also skips "." and "..".
            if (name.compare(0, kNodePrefix.size(), kNodePrefix) != 0) continue;
            // A node that went and came back between two passes gets a new sysfs inode.
            struct stat st {};
            if (::lstat((dir / name).c_str(), &st) != 0) continue;
            // The lock covers only the cache lookup and the counter; it is dropped before ReadNode
            // so sysfs reads do not hold up Instance, Describe or Open.
            std::unique_lock lock(mutex_);
            const auto cached = nodes_.find(name);
            if (cached != nodes_.end() && cached->second->inode == st.st_ino) {
                current.emplace(name, cached->second);
                continue;
            }
            ++nodeReads_;
            lock.unlock();
            // A node that fails to read stays out of current, so it leaves the cache and is read
            // again next pass.
            if (auto node = ReadNode(name, st.st_ino)) current.emplace(name, std::move(node));
        }
    } else if (errno != ENOENT) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    // Paths follow the map's lexical name order: hidraw10 comes before hidraw2.
    for (const auto& [name, node] : current)
        paths.insert(paths.end(), node->paths.begin(), node->paths.end());
    std::lock_guard lock(mutex_);
    // Replacing the whole map drops every node that was not seen in this pass.
    nodes_ = std::move(current);
    return paths;
}

std::vector<HotplugFolder> HidrawBackend::HotplugFolders() const {
    return {{devRoot_, std::string(kNodePrefix)}};
}

bool HidrawBackend::Owns(std::string_view path) const {
    // Checks only the path's shape, not whether the node exists.
    return !NodeName(path, devRoot_).empty();
}

std::shared_ptr<const HidrawBackend::Node> HidrawBackend::CurrentNode(const std::string& name) {
    struct stat st {};
    // nullptr when sysfs has no entry for the name.
    if (::lstat((ClassDir() / name).c_str(), &st) != 0) return nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto it = nodes_.find(name);
        if (it != nodes_.end() && it->second->inode == st.st_ino) return it->second;
        ++nodeReads_;
    }
    // A miss or stale entry is read again but not stored; only Enumerate updates the cache.
    return ReadNode(name, st.st_ino);
}

std::optional<std::uint64_t> HidrawBackend::Instance(const std::string& path) {
    const std::string name = NodeName(path, devRoot_);
    if (name.empty()) return std::nullopt;
    const auto node = CurrentNode(name);
    if (!node) return std::nullopt;
    const PathIds ids = ParsePathIds(path);
    struct stat st {};
    // The path's vendor and product must match the node now behind the name, so a different device
    // on a reused name counts as gone. The result is the device node's inode, the same one Open
    // takes by fstat for the handle.
    if (node->attributes.vendorId != ids.vendorId || node->attributes.productId != ids.productId ||
        ::stat((devRoot_ / name).c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_ino);
}

bool HidrawBackend::AccessDenied(const std::string& path) {
    if (!Exists(path)) return false;
    // access() honours the ACL that udev's uaccess tag gives the user at the seat.
    const std::string node = (devRoot_ / NodeName(path, devRoot_)).string();
    // Only EACCES counts as refused; any other failure gives false.
    return ::access(node.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
}

std::optional<HidInterfaceInfo> HidrawBackend::Describe(const std::string& path) {
    const std::string name = NodeName(path, devRoot_);
    if (name.empty()) return std::nullopt;
    const auto node = CurrentNode(name);
    if (!node) return std::nullopt;
    // Uses the sysfs copy of the descriptor without opening the node; a collection number the node
    // does not have yields nullopt.
    const TopLevelCollection* tlc = CollectionForPath(node->collections, path);
    if (!tlc) return std::nullopt;
    return HidInterfaceInfo{node->attributes, *tlc};
}

std::unique_ptr<IHidHandle> HidrawBackend::Open(const std::string& path, OpenAccess access) {
    const std::string name = NodeName(path, devRoot_);
    if (name.empty()) return nullptr;
    // Sharing is checked before the node is opened, so a refused share never touches the device.
    auto lease = shares_.Acquire(path, access);
    if (!lease) return nullptr;
    // Read plus write opens O_RDWR and write alone O_WRONLY; anything else, neither flag included,
    // opens read-only.
    const int mode = access.write ? (access.read ? O_RDWR : O_WRONLY) : O_RDONLY;
    // O_NONBLOCK makes an empty read return EAGAIN, which ReceiveOne relies on; waiting is left to
    // WaitForFd.
    UniqueFd fd(::open((devRoot_ / name).c_str(), mode | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return nullptr;

    HidAttributes attributes;
    std::vector<std::uint8_t> descriptor;
    hidraw_devinfo info{};
    int size = 0;
    // The descriptor comes from the open node itself, so it belongs to the device actually opened
    // even if sysfs changed since the listing. hidraw's devinfo carries no version, so only that
    // comes from sysfs and stays 0 without a node.
    if (::ioctl(fd.Get(), HIDIOCGRAWINFO, &info) == 0 &&
        ::ioctl(fd.Get(), HIDIOCGRDESCSIZE, &size) == 0 && size >= 0 &&
        size <= HID_MAX_DESCRIPTOR_SIZE) {
        hidraw_report_descriptor rd{};
        rd.size = static_cast<__u32>(size);
        if (::ioctl(fd.Get(), HIDIOCGRDESC, &rd) != 0) return nullptr;
        descriptor.assign(rd.value, rd.value + rd.size);
        attributes.vendorId = static_cast<std::uint16_t>(info.vendor);
        attributes.productId = static_cast<std::uint16_t>(info.product);
        if (const auto node = CurrentNode(name))
            attributes.versionNumber = node->attributes.versionNumber;
    } else if (errno == ENOTTY || errno == EINVAL) {
        // Not a hidraw node (a stand-in in tests): everything comes from sysfs.
        const auto node = CurrentNode(name);
        if (!node) return nullptr;
        attributes = node->attributes;
        descriptor = node->descriptor;
    } else {
        return nullptr;
    }
    const PathIds ids = ParsePathIds(path);
    if (attributes.vendorId != ids.vendorId || attributes.productId != ids.productId)
        return nullptr;  // another device took the node's name
    // Parsed again from the bytes just read rather than taken from the cache.
    auto parsed = ParseReportDescriptor(descriptor);
    const TopLevelCollection* tlc = CollectionForPath(parsed.collections, path);
    if (!tlc) return nullptr;
    struct stat st {};
    // The handle's instance is the open descriptor's inode, which matches what Instance returns
    // for the path while the same node is present.
    if (::fstat(fd.Get(), &st) != 0) return nullptr;
    return std::make_unique<HidrawHandle>(std::move(fd), std::move(lease), attributes, *tlc,
                                          AnyNumbered(parsed.collections), access,
                                          static_cast<std::uint64_t>(st.st_ino));
}

}  // namespace korvan::platform
