#pragma once
// Client side of the device simulator bridge: every listening seqpacket socket "hid#vid_...&..."
// in the bridge folder is one HID top-level collection; its path is "devsim:" + the socket's
// absolute path. Messages are one datagram each: a type byte and its payload ('A' attributes and
// descriptor, 'O' output report, 'I' input report). The folder's mtime tells whether anything
// was plugged or unplugged since the last listing. Only a folder and a peer of the current user
// are trusted.
#include <filesystem>
#include <mutex>

#include "platform/hid/HidBackend.h"
#include "platform/hid/ShareRegistry.h"

namespace korvan::platform {

class DevsimBridgeBackend final : public IHidBackend {
  public:
    static constexpr std::string_view kPrefix = "devsim:";

    explicit DevsimBridgeBackend(std::filesystem::path folder);

    // $KORVAN_DEVSIM_DIR, else $XDG_RUNTIME_DIR/korvan-devsim, else /tmp/korvan-devsim-<uid>.
    static std::filesystem::path DefaultFolder();

    std::optional<std::vector<std::string>> Enumerate() override;
    bool Owns(std::string_view path) const override;
    std::unique_ptr<IHidHandle> Open(const std::string& path, OpenAccess access) override;
    std::optional<std::uint64_t> Instance(const std::string& path) override;
    std::optional<HidInterfaceInfo> Describe(const std::string& path) override;
    // The bridge folder, where the sockets come and go.
    std::vector<HotplugFolder> HotplugFolders() const override;

    // How many times the folder was listed (for tests of the change check).
    std::size_t Listings() const;

  private:
    // The socket path behind a "devsim:" path inside this backend's folder, or empty.
    std::filesystem::path SocketPath(std::string_view path) const;

    std::filesystem::path folder_;
    ShareRegistry shares_;
    mutable std::mutex mutex_;
    bool cacheValid_ = false;
    std::int64_t cachedMtimeNs_ = 0;
    std::uint64_t cachedInode_ = 0;
    std::vector<std::string> cachedPaths_;
    std::size_t listings_ = 0;
};

}  // namespace korvan::platform
