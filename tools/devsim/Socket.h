#pragma once
// Owned file descriptors and the AF_UNIX SOCK_SEQPACKET calls the bridge needs: one datagram per
// message, non-blocking, never raising SIGPIPE.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace korvan::devsim {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset();

  private:
    int fd_ = -1;
};

// Binds and listens on `path`, replacing a stale socket file. Invalid on failure (error set).
UniqueFd ListenSeqPacket(const std::filesystem::path& path, std::string* error);
UniqueFd AcceptSeqPacket(int listenFd);
// Blocking client connection (used by the control client and tests).
UniqueFd ConnectSeqPacket(const std::filesystem::path& path);

// Sends one datagram without blocking; false when it could not be queued.
bool SendPacket(int fd, std::span<const std::uint8_t> message);
// Receives one datagram; nullopt on end of stream or error, empty when nothing was waiting.
std::optional<std::vector<std::uint8_t>> ReceivePacket(int fd, std::size_t maxSize = 4096);

}  // namespace korvan::devsim
