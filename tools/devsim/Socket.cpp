/*
 * Wraps Unix-domain SOCK_SEQPACKET sockets for the simulator: listening on a path, accepting,
 * connecting, and sending or receiving one whole datagram at a time. Each file descriptor is owned
 * by the UniqueFd returned. Listening and accepted sockets are non-blocking, and send and receive
 * never wait either.
 */
#include "devsim/Socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvan::devsim {
namespace {

bool FillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string text = path.string();
    // sun_path must hold the text and its terminating NUL, so a path exactly as long as the field
    // is rejected.
    if (text.size() >= sizeof address.sun_path) return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

UniqueFd ListenSeqPacket(const std::filesystem::path& path, std::string* error) {
    const auto fail = [&](const std::string& what) {
        // Reports the errno of the call that just failed.
        if (error) *error = what + " " + path.string() + ": " + std::strerror(errno);
        return UniqueFd();
    };
    sockaddr_un address;
    if (!FillAddress(path, address)) {
        // Set so the message carries a matching reason.
        errno = ENAMETOOLONG;
        return fail("socket path too long");
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return fail("socket");
    ::unlink(address.sun_path);
    // The path is unlinked just before, so a leftover socket file does not make bind fail.
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail("bind");
    if (::listen(fd.Get(), 16) != 0) return fail("listen");
    return fd;
}

UniqueFd AcceptSeqPacket(int listenFd) {
    // Accepted connections are non-blocking and close-on-exec; the peer address is not needed.
    return UniqueFd(::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

UniqueFd ConnectSeqPacket(const std::filesystem::path& path) {
    sockaddr_un address;
    if (!FillAddress(path, address)) return UniqueFd();
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return fd;
    // Fails when nothing listens at the path, which Start uses to detect another simulator.
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return UniqueFd();
    return fd;
}

bool SendPacket(int fd, std::span<const std::uint8_t> message) {
    for (;;) {
        const ssize_t sent =
            ::send(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        // A short count counts as failure; MSG_NOSIGNAL turns a closed peer into an error instead
        // of SIGPIPE, and a full buffer returns false.
        if (sent >= 0) return static_cast<std::size_t>(sent) == message.size();
        if (errno != EINTR) return false;
    }
}

// nullopt on peer close or error, an empty vector when nothing is waiting, else one datagram cut
// to maxSize.
std::optional<std::vector<std::uint8_t>> ReceivePacket(int fd, std::size_t maxSize) {
    std::vector<std::uint8_t> buffer(maxSize);
    for (;;) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got > 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (got == 0) return std::nullopt;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::vector<std::uint8_t>{};
        return std::nullopt;
    }
}

}  // namespace korvan::devsim
