/*
 * Unix datagram sockets in a private folder, one file per endpoint named name plus ".sock". A
 * message is encoded little-endian as a u16 name length, the name, a u64 wParam, an i64 lParam, a
 * u32 data length and the data. BusEndpoint binds the socket and runs a receive thread that
 * decodes datagrams from same-uid senders and passes them to the handler. Senders use a fresh
 * unbound socket and a non-blocking sendto. Broadcast walks the folder and removes files whose
 * process ended, telling live sockets from stale files by a connect probe.
 */
#include "platform/ipc/MessageBus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/DebugLog.h"
#include "platform/ipc/PrivateFolder.h"

namespace korvan::platform {
namespace {

// Receive buffer size. Longer datagrams arrive truncated and are dropped by the MSG_TRUNC check.
constexpr std::size_t kMaxDatagram = 256 * 1024;
constexpr const char* kSuffix = ".sock";

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

std::optional<sockaddr_un> AddressOf(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The copy includes the terminating NUL, so a path as long as sun_path or longer is refused.
    if (text.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

BusDelivery SendTo(int fd, const std::filesystem::path& path,
                   const std::vector<std::uint8_t>& bytes) {
    const auto address = AddressOf(path);
    // A path that cannot be addressed counts as Gone.
    if (!address) return BusDelivery::Gone;
    // Never waits for a receiver that does not read: a blocked sender would freeze its thread.
    if (::sendto(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&*address),
                 sizeof *address) == static_cast<ssize_t>(bytes.size()))
        return BusDelivery::Delivered;
    // These errors mean the receiver's queue or kernel buffers are full, so the endpoint is alive.
    // Any other error, such as a refused connect or a missing file, means nobody is there.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS || errno == ENOMEM
               ? BusDelivery::Full
               : BusDelivery::Gone;
}

enum class SocketState { Absent, Stale, Answers };

// A connect tells a listening socket from the file of one whose process ended, without sending.
SocketState Probe(const std::filesystem::path& path) {
    const auto address = AddressOf(path);
    if (!address) return SocketState::Absent;
    Fd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // Without a socket of its own the probe cannot test the path.
    if (fd.get() < 0) return SocketState::Answers;  // cannot tell: leave it alone
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0)
        return SocketState::Answers;
    if (errno == ECONNREFUSED) return SocketState::Stale;  // also a file that is no socket
    if (errno == ENOENT) return SocketState::Absent;
    return SocketState::Answers;  // e.g. another kind of socket: in use
}

// Removes the socket file at `path` when nobody listens there any more; the file must still
// be the one that was found stale (a process may have just bound the name anew).
void RemoveIfStale(const std::filesystem::path& path) {
    struct stat before {};
    // lstat does not follow a symlink, and only socket files are considered for removal.
    if (::lstat(path.c_str(), &before) != 0 || !S_ISSOCK(before.st_mode)) return;
    if (Probe(path) != SocketState::Stale) return;
    struct stat after {};
    // A changed inode or device means the name was bound again between the probe and now, so the
    // file is left alone.
    if (::lstat(path.c_str(), &after) != 0 || after.st_ino != before.st_ino ||
        after.st_dev != before.st_dev)
        return;
    if (::unlink(path.c_str()) == 0)
        DebugOutput("message bus: removed the endpoint of an ended process: " + path.string());
}

// Writes the low byte first. For example, a u16 of 0x1234 becomes 34 12; a negative int64 keeps
// its two's-complement bits through the cast.
template <typename T>
void Put(std::vector<std::uint8_t>& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

// Fails without moving the cursor when fewer than sizeof(T) bytes remain.
template <typename T>
bool Take(const std::uint8_t*& cursor, const std::uint8_t* end, T& value) {
    if (static_cast<std::size_t>(end - cursor) < sizeof(T)) return false;
    std::uint64_t raw = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) raw |= std::uint64_t{cursor[i]} << (8 * i);
    value = static_cast<T>(raw);
    cursor += sizeof(T);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeBusMessage(const BusMessage& message) {
    std::vector<std::uint8_t> out;
    // 20 is the three fixed fields: 8 + 8 + 4 bytes.
    out.reserve(2 + message.name.size() + 20 + message.data.size());
    Put<std::uint16_t>(out, static_cast<std::uint16_t>(message.name.size()));
    out.insert(out.end(), message.name.begin(), message.name.end());
    Put<std::uint64_t>(out, message.wParam);
    Put<std::int64_t>(out, message.lParam);
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(message.data.size()));
    out.insert(out.end(), message.data.begin(), message.data.end());
    return out;
}

std::optional<BusMessage> DecodeBusMessage(const std::uint8_t* bytes, std::size_t size) {
    const std::uint8_t* cursor = bytes;
    const std::uint8_t* end = bytes + size;
    BusMessage message;
    std::uint16_t nameLength = 0;
    // The name's bytes must be present before they are copied.
    if (!Take(cursor, end, nameLength) || static_cast<std::size_t>(end - cursor) < nameLength)
        return std::nullopt;
    message.name.assign(reinterpret_cast<const char*>(cursor), nameLength);
    cursor += nameLength;
    std::uint32_t dataLength = 0;
    if (!Take(cursor, end, message.wParam) || !Take(cursor, end, message.lParam) ||
        !Take(cursor, end, dataLength) || static_cast<std::size_t>(end - cursor) != dataLength)
        return std::nullopt;
    message.data.assign(cursor, end);
    return message;
}

std::filesystem::path DefaultBusFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is used only when it is an absolute path. Otherwise a per-user folder under
    // /tmp is keyed by uid.
    std::filesystem::path folder =
        runtime && *runtime == '/'
            ? std::filesystem::path(runtime) / "korvan-k7"
            : std::filesystem::path("/tmp") / ("korvan-k7-" + std::to_string(::getuid()));
    return folder;
}

std::filesystem::path BusSocketPath(const std::filesystem::path& folder, const std::string& name) {
    return folder / (name + kSuffix);
}

bool BusEndpointAnswers(const std::filesystem::path& folder, const std::string& name) {
    return Probe(BusSocketPath(folder, name)) == SocketState::Answers;
}

namespace {

// The folder must be ours and private, or anyone could plant endpoints in it.
bool PrepareFolder(const std::filesystem::path& folder) {
    const FolderCheck check = PreparePrivateFolder(folder);
    // Logging follows the check's own truth value, while the result follows its usable flag, so
    // the two are read separately.
    if (!check) DebugOutput(check.problem);
    return check.usable;
}

}  // namespace

std::unique_ptr<BusEndpoint> BusEndpoint::Open(const std::filesystem::path& folder,
                                               const std::string& name, Handler handler) {
    // An empty name or one containing '/' is refused, so the socket file cannot land outside the
    // folder.
    if (!PrepareFolder(folder) || name.empty() || name.find('/') != std::string::npos)
        return nullptr;
    const auto path = BusSocketPath(folder, name);
    const auto address = AddressOf(path);
    if (!address) return nullptr;
    switch (Probe(path)) {
        case SocketState::Answers:
            // Taking it over would steal another running process's messages.
            DebugOutput("message bus: endpoint '" + name + "' is in use by another process");
            return nullptr;
        case SocketState::Stale:
            ::unlink(path.c_str());  // left by a process that ended
            break;
        case SocketState::Absent:
            break;
    }
    Fd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return nullptr;
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return nullptr;
    // The descriptor is released only after a successful bind; every earlier return closes it
    // through Fd.
    return std::unique_ptr<BusEndpoint>(new BusEndpoint(fd.release(), path, std::move(handler)));
}

BusEndpoint::BusEndpoint(int fd, std::filesystem::path path, Handler handler)
    : fd_(fd), path_(std::move(path)), handler_(std::move(handler)) {
    // The thread starts only once fd_, path_ and handler_ are set, because the loop reads them.
    thread_.Start([this](Event& stop) { ReceiveLoop(stop); });
}

BusEndpoint::~BusEndpoint() {
    // The loop is stopped before the socket is closed, so it never polls a closed descriptor.
    thread_.Stop(std::chrono::milliseconds(1000));
    ::unlink(path_.c_str());
    ::close(fd_);
}

void BusEndpoint::ReceiveLoop(Event& stop) {
    std::vector<std::uint8_t> buffer(kMaxDatagram);
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(ucred))> control{};
    for (;;) {
        std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{stop.Descriptor(), POLLIN, 0}};
        // Any poll error other than EINTR ends the thread. After EINTR the revents are still zero,
        // so the loop polls again.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        // Stop wins over pending datagrams, which are left unread.
        if (fds[1].revents & POLLIN) return;
        if (!(fds[0].revents & POLLIN)) continue;
        iovec io{buffer.data(), buffer.size()};
        msghdr header{};
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = control.data();
        // Reset on every pass because recvmsg shrinks msg_controllen to what it filled.
        header.msg_controllen = control.size();
        // Non-blocking, so a readiness that turned out empty cannot hold the thread past a stop.
        const ssize_t got = ::recvmsg(fd_, &header, MSG_DONTWAIT);
        if (got < 0) continue;
        const ucred* sender = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS)
                sender = reinterpret_cast<const ucred*>(CMSG_DATA(c));
        // Datagrams without credentials, from another uid, or cut short by the buffer are dropped.
        if (!sender || sender->uid != ::getuid() || (header.msg_flags & MSG_TRUNC)) continue;
        // Malformed payloads are dropped silently; the handler runs on this receive thread.
        if (auto message = DecodeBusMessage(buffer.data(), static_cast<std::size_t>(got)))
            handler_(std::move(*message));
    }
}

BusDelivery DeliverBusMessage(const std::filesystem::path& folder, const std::string& endpoint,
                              const BusMessage& message) {
    // Each send uses its own unbound socket, closed on return.
    Fd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return BusDelivery::Gone;
    return SendTo(fd.get(), BusSocketPath(folder, endpoint), EncodeBusMessage(message));
}

bool SendBusMessage(const std::filesystem::path& folder, const std::string& endpoint,
                    const BusMessage& message) {
    return DeliverBusMessage(folder, endpoint, message) == BusDelivery::Delivered;
}

int BroadcastBusMessage(const std::filesystem::path& folder, const BusMessage& message,
                        const std::string& exceptEndpoint) {
    // One socket serves every send of the broadcast.
    Fd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return 0;
    const auto bytes = EncodeBusMessage(message);
    int delivered = 0;
    std::error_code ec;
    // The error-code form means an unreadable or missing folder just yields no entries and a count
    // of 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto& path = entry.path();
        // Only endpoint files are sent to, and the sender's own endpoint is skipped by its stem.
        if (path.extension() != kSuffix || path.stem() == exceptEndpoint) continue;
        switch (SendTo(fd.get(), path, bytes)) {
            case BusDelivery::Delivered:
                ++delivered;
                break;
            case BusDelivery::Full:
                break;
            case BusDelivery::Gone:
                RemoveIfStale(path);  // or every later broadcast walks it again
                break;
        }
    }
    // Endpoints that were Full or Gone are not counted.
    return delivered;
}

}  // namespace korvan::platform
