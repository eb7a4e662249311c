#pragma once
// The seam between the device link and the operating system's HID interfaces. A backend lists
// the present interfaces (one path per top-level collection), opens one into a handle that knows
// its attributes and capabilities and moves whole reports with a timeout and a cancel event, and
// tells whether an interface is still there. Backends: hidraw, in-process virtual devices, and
// the device simulator bridge; CompositeHidBackend joins several.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Event.h"
#include "platform/hid/HidTypes.h"
#include "platform/hid/ReportDescriptor.h"

namespace korvan::platform {

enum class IoStatus { Ok, TimedOut, Cancelled, Failed };

// Access and sharing of an open handle. Exclusive shares the interface for reading only: while
// such a handle is open nobody else may open it for writing, and it cannot be opened at all while
// another handle writes.
struct OpenAccess {
    bool read = false;
    bool write = false;
    bool exclusive = false;
};

// One attachment of an interface: its path and the backend's instance of it.
struct InterfaceIdentity {
    std::string path;
    std::uint64_t instance = 0;
    bool operator==(const InterfaceIdentity&) const = default;
};

struct HidInterfaceInfo {
    HidAttributes attributes;
    TopLevelCollection collection;
};

class IHidHandle {
  public:
    virtual ~IHidHandle() = default;
    virtual const HidAttributes& Attributes() const = 0;
    virtual const TopLevelCollection& Collection() const = 0;
    // Reads the next input report of this collection, id byte first (0 for unnumbered reports);
    // the buffer beyond the report is zeroed. nullopt timeout: no limit. The
    // cancel event is consumed when it ends the wait.
    virtual IoStatus Read(std::span<std::uint8_t> buffer, std::size_t& transferred,
                          std::optional<std::chrono::milliseconds> timeout, Event& cancel) = 0;
    // Writes one output report, id byte first; a shorter report is zero-filled up to the
    // collection's output report length.
    virtual IoStatus Write(std::span<const std::uint8_t> report, std::size_t& transferred,
                           std::optional<std::chrono::milliseconds> timeout, Event& cancel) = 0;
    // Drops every input report already waiting, without blocking: a request sent after it is
    // answered by nothing older than itself.
    virtual void DiscardInput() = 0;
    // Which attachment of the interface the handle was opened on (see IHidBackend::Instance).
    virtual std::uint64_t Instance() const = 0;
};

// A folder whose entries come and go as interfaces are plugged and unplugged (device nodes, the
// simulator's sockets): watching it tells when a listing may have changed.
struct HotplugFolder {
    std::filesystem::path folder;
    std::string prefix;  // only entries whose names start with it count
};

class IHidBackend {
  public:
    virtual ~IHidBackend() = default;
    // The folders to watch for plugging; none: changes are found only by listing again.
    virtual std::vector<HotplugFolder> HotplugFolders() const { return {}; }
    // Paths of every present interface; nullopt when the listing itself failed.
    virtual std::optional<std::vector<std::string>> Enumerate() = 0;
    // True when the path is one of this backend's.
    virtual bool Owns(std::string_view path) const = 0;
    // nullptr when the interface is gone, access is refused or its descriptor is unusable.
    virtual std::unique_ptr<IHidHandle> Open(const std::string& path, OpenAccess access) = 0;
    // Which attachment of the interface is there now (the existence check): nullopt when it is
    // gone. A re-plug under the same path yields another value (for node-backed interfaces the
    // inode), so a dead handle is never taken for a live one.
    virtual std::optional<std::uint64_t> Instance(const std::string& path) = 0;
    bool Exists(const std::string& path) { return Instance(path).has_value(); }
    // True when the interface is attached but this user may not open it for reading and writing
    // (the node's permissions refuse it), so a failed open can be told from a missing device.
    // Backends without permissions never refuse.
    virtual bool AccessDenied(const std::string& /*path*/) { return false; }
    // Attributes and capabilities without opening the interface for transfers (listings).
    virtual std::optional<HidInterfaceInfo> Describe(const std::string& path) = 0;
};

// Places a report read from a device into a caller's buffer: the report cut to the buffer, the
// rest of the buffer zeroed; `transferred` is what the device really sent, so a short report can
// be told from a full one. False when the report belongs to another collection.
bool DeliverInputReport(const TopLevelCollection& collection, std::span<const std::uint8_t> report,
                        std::span<std::uint8_t> buffer, std::size_t& transferred);

// The bytes to send for an output report: nullopt when the collection has no output report of
// that id; otherwise the report zero-filled to the collection's output report length.
std::optional<std::vector<std::uint8_t>> PrepareOutputReport(const TopLevelCollection& collection,
                                                             std::span<const std::uint8_t> report);

// Picks the top-level collection a path names: "&col" N is the N-th in descriptor order; a path
// without the marker names the interface's only collection.
const TopLevelCollection* CollectionForPath(const std::vector<TopLevelCollection>& collections,
                                            std::string_view path);

}  // namespace korvan::platform
