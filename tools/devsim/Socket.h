#pragma once
// The AF_UNIX SOCK_SEQPACKET calls the bridge needs: one datagram per message, non-blocking,
// never raising SIGPIPE.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

namespace korvan::devsim {

using platform::UniqueFd;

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
