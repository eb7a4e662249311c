/*
 * Implements the test side of the bridge over a Unix SOCK_SEQPACKET socket. Each message carries a
 * one-byte type tag: frames are sent under 'O' and input reports come back under 'I'. Exchange
 * pairs one sent frame with the next report. Read and Write split a transfer into frames through
 * Exchange and stop at the first missing, short or non-zero-status reply.
 */
#include "BridgeClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace korvan::devsim::testing {

// Frame layout: byte 0 is report id 0x04, bytes 1–2 hold a little-endian sum, byte 3 is the
// command, byte 4 the length, bytes 5–6 the little-endian offset, byte 7 is left zero, and the
// payload starts at byte 8. For example, command 0x05 with length 1 and no payload gives a sum of
// 6, so f[1] is 6 and f[2] is 0.
Frame MakeFrame(std::uint8_t command, std::uint16_t offset, std::uint8_t length,
                std::span<const std::uint8_t> payload) {
    Frame f{};
    f[0] = 0x04;
    f[3] = command;
    f[4] = length;
    f[5] = static_cast<std::uint8_t>(offset & 0xFF);
    f[6] = static_cast<std::uint8_t>(offset >> 8);
    // The payload is cut to 56 bytes, the room left after the 8-byte header.
    std::copy_n(payload.begin(), std::min<std::size_t>(payload.size(), 56), f.begin() + 8);
    unsigned sum = 0;
    // The sum runs only after the payload is copied, so it covers bytes 3 to 63 and leaves out the
    // report id and the sum bytes themselves.
    for (std::size_t i = 3; i < f.size(); ++i) sum += f[i];
    f[1] = static_cast<std::uint8_t>(sum & 0xFF);
    f[2] = static_cast<std::uint8_t>((sum >> 8) & 0xFF);
    return f;
}

BridgeClient::BridgeClient(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    // A path that leaves no room for the terminating NUL is refused, and fd_ stays -1 so
    // Connected() reports false.
    if (path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // A failed connect closes the socket and resets fd_, so the destructor and Connected() see a
    // single "not connected" state.
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

BridgeClient::~BridgeClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool BridgeClient::Send(char type, std::span<const std::uint8_t> payload) {
    Bytes message{static_cast<std::uint8_t>(type)};
    message.insert(message.end(), payload.begin(), payload.end());
    return SendRaw(message);
}

bool BridgeClient::SendRaw(std::span<const std::uint8_t> message) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in the
    // test process. A partial send also counts as failure.
    return ::send(fd_, message.data(), message.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(message.size());
}

std::optional<Bytes> BridgeClient::Receive(std::chrono::milliseconds deadline) {
    pollfd ready{fd_, POLLIN, 0};
    // Only a result of exactly 1 means the socket is readable; 0 (timeout) and -1 (error) both
    // give nullopt.
    if (::poll(&ready, 1, static_cast<int>(deadline.count())) != 1) return std::nullopt;
    Bytes buffer(64 * 1024);
    const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
    // A result of 0 means the peer closed the connection.
    if (got <= 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(got));
    return buffer;
}

std::optional<Bytes> BridgeClient::ReceiveReport(std::chrono::milliseconds deadline) {
    // Messages other than input reports, and empty ones, are dropped. Each Receive gets the full
    // deadline again, so the total wait can run longer than one deadline.
    for (;;) {
        auto message = Receive(deadline);
        if (!message) return std::nullopt;
        if (!message->empty() && (*message)[0] == 'I')
            return Bytes(message->begin() + 1, message->end());
    }
}

std::optional<Bytes> BridgeClient::Exchange(const Frame& frame) {
    if (!SendFrame(frame)) return std::nullopt;
    return ReceiveReport();
}

bool BridgeClient::WaitClosed(std::chrono::milliseconds deadline) {
    pollfd ready{fd_, POLLIN, 0};
    // Drains leftover messages until recv reports close or error (true); if the deadline passes
    // with the socket still open, the result is false.
    while (::poll(&ready, 1, static_cast<int>(deadline.count())) == 1) {
        std::uint8_t buffer[256];
        if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
    }
    return false;
}

BridgeClient::Transfer BridgeClient::Read(std::uint8_t command, std::size_t length,
                                          std::size_t chunk, std::uint16_t base) {
    Transfer t;
    for (std::size_t at = 0; at < length; at += chunk) {
        // The last chunk is shorter when needed. For example, length 100 with chunk 56 sends
        // frames of 56 and 44 bytes at offsets base and base+56.
        const auto n = static_cast<std::uint8_t>(std::min(chunk, length - at));
        const auto reply = Exchange(MakeFrame(command, static_cast<std::uint16_t>(base + at), n));
        ++t.frames;
        if (!reply || reply->size() < 64) {
            // 0xEE marks a missing or short reply, kept apart from the device's own status in byte
            // 7.
            t.lastStatus = 0xEE;
            return t;
        }
        t.lastStatus = (*reply)[7];
        if (t.lastStatus != 0) return t;
        // Only the n requested bytes are taken from the reply, starting at byte 8.
        t.data.insert(t.data.end(), reply->begin() + 8, reply->begin() + 8 + n);
    }
    return t;
}

BridgeClient::Transfer BridgeClient::Write(std::uint8_t command, std::span<const std::uint8_t> data,
                                           std::size_t chunk, std::uint16_t base) {
    Transfer t;
    for (std::size_t at = 0; at < data.size(); at += chunk) {
        const auto n = std::min(chunk, data.size() - at);
        const auto reply = Exchange(MakeFrame(command, static_cast<std::uint16_t>(base + at),
                                              static_cast<std::uint8_t>(n), data.subspan(at, n)));
        ++t.frames;
        // Uses the same 0xEE marker as Read; on a device error, lastStatus holds the first
        // non-zero status and later chunks are not sent.
        if (!reply || reply->size() < 64) {
            t.lastStatus = 0xEE;
            return t;
        }
        t.lastStatus = (*reply)[7];
        if (t.lastStatus != 0) return t;
    }
    return t;
}

}  // namespace korvan::devsim::testing
