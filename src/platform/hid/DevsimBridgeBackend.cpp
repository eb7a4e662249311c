#include "platform/hid/DevsimBridgeBackend.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/hid/DevicePath.h"
#include "platform/hid/FdHidHandle.h"

#include <poll.h>

namespace korvan::platform {
namespace {

constexpr std::size_t kMaxMessage = 65536;
constexpr auto kAttributesTimeout = std::chrono::milliseconds(1000);
// A folder changed this recently may change again within the same mtime tick: list it again.
constexpr std::int64_t kRacyWindowNs = 100'000'000;

std::int64_t Nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t RealtimeNowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

// The folder must be a real directory of ours that nobody else can write into.
bool TrustedFolder(const std::filesystem::path& folder, struct stat& st) {
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 022) == 0;
}

bool PeerIsUs(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// Receives one datagram; Ok with an empty message never happens (a closed peer is Failed).
IoStatus Receive(int fd, std::vector<std::uint8_t>& message, Event& cancel,
                 SteadyDeadline deadline) {
    message.resize(kMaxMessage);
    for (;;) {
        if (const IoStatus waited = WaitForFd(fd, POLLIN, cancel, deadline); waited != IoStatus::Ok)
            return waited;
        const ssize_t n = ::recv(fd, message.data(), message.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return IoStatus::Failed;  // the route was unplugged
        message.resize(static_cast<std::size_t>(n));
        return IoStatus::Ok;
    }
}

IoStatus Send(int fd, std::span<const std::uint8_t> message, Event& cancel,
              SteadyDeadline deadline) {
    // Try at once: the socket almost always has room, and a poll first costs a system call.
    for (;;) {
        const ssize_t n = ::send(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0)
            return n == static_cast<ssize_t>(message.size()) ? IoStatus::Ok : IoStatus::Failed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return IoStatus::Failed;
        if (const IoStatus waited = WaitForFd(fd, POLLOUT, cancel, deadline);
            waited != IoStatus::Ok)
            return waited;
    }
}

UniqueFd Connect(const std::filesystem::path& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = socketPath.string();
    if (text.size() >= sizeof address.sun_path) return {};
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return {};
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    if (!PeerIsUs(fd.Get())) return {};
    return fd;
}

struct Greeting {
    HidAttributes attributes;
    std::vector<TopLevelCollection> collections;
};

// Asks for the attributes and the interface's descriptor; input reports that arrive first are
// dropped.
std::optional<Greeting> Greet(int fd) {
    Event never;
    const SteadyDeadline deadline = DeadlineAfter(kAttributesTimeout);
    const std::uint8_t ask[] = {'A'};
    if (Send(fd, ask, never, deadline) != IoStatus::Ok) return std::nullopt;
    std::vector<std::uint8_t> message;
    for (;;) {
        if (Receive(fd, message, never, deadline) != IoStatus::Ok) return std::nullopt;
        if (message[0] == 'A') break;
    }
    if (message.size() < 7) return std::nullopt;
    Greeting g;
    g.attributes.vendorId = static_cast<std::uint16_t>(message[1] | message[2] << 8);
    g.attributes.productId = static_cast<std::uint16_t>(message[3] | message[4] << 8);
    g.attributes.versionNumber = static_cast<std::uint16_t>(message[5] | message[6] << 8);
    auto parsed = ParseReportDescriptor(std::span(message).subspan(7));
    if (!parsed.ok()) return std::nullopt;
    g.collections = std::move(parsed.collections);
    return g;
}

// A bridge socket carries 'I' messages with input reports and takes 'O' messages with output
// reports; anything else coming in is passed over.
class BridgeHandle final : public FdHidHandle {
  public:
    using FdHidHandle::FdHidHandle;

  protected:
    Received ReceiveOne(std::span<const std::uint8_t>& report) override {
        message_.resize(kMaxMessage);
        const ssize_t n = ::recv(Fd(), message_.data(), message_.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Received::Again;
        if (n <= 0) return Received::Failed;  // the route was unplugged
        if (message_[0] != 'I') return Received::Other;
        report = std::span(message_).subspan(1, static_cast<std::size_t>(n) - 1);
        return Received::Report;
    }

    IoStatus SendReport(std::span<const std::uint8_t> report, SteadyDeadline deadline,
                        Event& cancel) override {
        std::vector<std::uint8_t> message(report.size() + 1);
        message[0] = 'O';
        std::copy(report.begin(), report.end(), message.begin() + 1);
        return Send(Fd(), message, cancel, deadline);
    }

  private:
    std::vector<std::uint8_t> message_;
};

}  // namespace

DevsimBridgeBackend::DevsimBridgeBackend(std::filesystem::path folder)
    : folder_(std::move(folder)) {}

std::filesystem::path DevsimBridgeBackend::DefaultFolder() {
    if (const char* dir = std::getenv("KORVAN_DEVSIM_DIR"); dir && *dir) return dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::filesystem::path(runtime) / "korvan-devsim";
    return "/tmp/korvan-devsim-" + std::to_string(::getuid());
}

std::size_t DevsimBridgeBackend::Listings() const {
    std::lock_guard lock(mutex_);
    return listings_;
}

std::optional<std::vector<std::string>> DevsimBridgeBackend::Enumerate() {
    struct stat st {};
    if (!TrustedFolder(folder_, st)) {
        std::lock_guard lock(mutex_);
        cacheValid_ = false;
        cachedPaths_.clear();
        return std::vector<std::string>{};  // no simulator running
    }
    const std::int64_t mtime = Nanoseconds(st.st_mtim);
    std::lock_guard lock(mutex_);
    if (cacheValid_ && mtime == cachedMtimeNs_ && st.st_ino == cachedInode_) return cachedPaths_;
    ++listings_;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder_.c_str()), ::closedir);
    if (!listing) return std::vector<std::string>{};
    std::vector<std::string> paths;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (!name.starts_with("hid#")) continue;
        struct stat entrySt {};
        if (::lstat((folder_ / name).c_str(), &entrySt) != 0 || !S_ISSOCK(entrySt.st_mode))
            continue;
        paths.push_back(std::string(kPrefix) + (folder_ / name).string());
    }
    std::sort(paths.begin(), paths.end());
    cachedPaths_ = paths;
    cachedMtimeNs_ = mtime;
    cachedInode_ = st.st_ino;
    cacheValid_ = RealtimeNowNs() - mtime > kRacyWindowNs;
    return paths;
}

bool DevsimBridgeBackend::Owns(std::string_view path) const {
    return path.starts_with(kPrefix);
}

std::filesystem::path DevsimBridgeBackend::SocketPath(std::string_view path) const {
    if (!path.starts_with(kPrefix)) return {};
    const std::filesystem::path socketPath(std::string(path.substr(kPrefix.size())));
    // Only sockets directly inside our folder: a path can never lead elsewhere.
    if (socketPath.parent_path() != folder_ || !socketPath.filename().string().starts_with("hid#"))
        return {};
    return socketPath;
}

std::unique_ptr<IHidHandle> DevsimBridgeBackend::Open(const std::string& path, OpenAccess access) {
    const auto socketPath = SocketPath(path);
    struct stat st {};
    if (socketPath.empty() || !TrustedFolder(folder_, st)) return nullptr;
    auto lease = shares_.Acquire(path, access);
    if (!lease) return nullptr;
    UniqueFd fd = Connect(socketPath);
    if (!fd) return nullptr;
    auto greeting = Greet(fd.Get());
    if (!greeting) return nullptr;
    const PathIds ids = ParsePathIds(path);
    if (greeting->attributes.vendorId != ids.vendorId ||
        greeting->attributes.productId != ids.productId)
        return nullptr;
    const TopLevelCollection* tlc =
        CollectionForPath(greeting->collections, socketPath.filename().string());
    if (!tlc) return nullptr;
    // The socket file's inode names this plug of the route: a re-plug binds a new socket.
    struct stat socketSt {};
    if (::stat(socketPath.c_str(), &socketSt) != 0) return nullptr;
    return std::make_unique<BridgeHandle>(std::move(fd), std::move(lease), greeting->attributes,
                                          *tlc, access,
                                          static_cast<std::uint64_t>(socketSt.st_ino));
}

std::vector<HotplugFolder> DevsimBridgeBackend::HotplugFolders() const {
    return {{folder_, "hid#"}};
}

std::optional<std::uint64_t> DevsimBridgeBackend::Instance(const std::string& path) {
    const auto socketPath = SocketPath(path);
    struct stat st {};
    if (socketPath.empty() || ::lstat(socketPath.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_ino);
}

std::optional<HidInterfaceInfo> DevsimBridgeBackend::Describe(const std::string& path) {
    const auto handle = Open(path, OpenAccess{});
    if (!handle) return std::nullopt;
    return HidInterfaceInfo{handle->Attributes(), handle->Collection()};
}

}  // namespace korvan::platform
