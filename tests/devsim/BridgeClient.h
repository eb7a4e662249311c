#pragma once
// A tiny bridge client for the tests: raw SOCK_SEQPACKET messages and 64-byte command frames
// built here, not with the simulator's frame code, so a shared mistake cannot hide.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace korvan::devsim::testing {

using Bytes = std::vector<std::uint8_t>;
using Frame = std::array<std::uint8_t, 64>;

Frame MakeFrame(std::uint8_t command, std::uint16_t offset = 0, std::uint8_t length = 0,
                std::span<const std::uint8_t> payload = {});

class BridgeClient {
  public:
    explicit BridgeClient(const std::filesystem::path& socket);
    ~BridgeClient();
    BridgeClient(const BridgeClient&) = delete;
    BridgeClient& operator=(const BridgeClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    bool Send(char type, std::span<const std::uint8_t> payload);
    // One datagram as it is (the control socket takes plain text).
    bool SendRaw(std::span<const std::uint8_t> message);
    bool SendFrame(const Frame& frame) { return Send('O', frame); }
    // The next message, waiting up to the deadline; nullopt on timeout or closed connection.
    std::optional<Bytes> Receive(std::chrono::milliseconds deadline = std::chrono::seconds(5));
    // The next input report ('I' stripped).
    std::optional<Bytes> ReceiveReport(
        std::chrono::milliseconds deadline = std::chrono::seconds(5));
    // Sends a frame and returns the next input report.
    std::optional<Bytes> Exchange(const Frame& frame);
    // True when the peer closed the connection before the deadline.
    bool WaitClosed(std::chrono::milliseconds deadline = std::chrono::seconds(5));

    // Chunked read and write as the host does them, stopping at the first non-zero status.
    struct Transfer {
        Bytes data;
        int frames = 0;
        std::uint8_t lastStatus = 0;
    };
    Transfer Read(std::uint8_t command, std::size_t length, std::size_t chunk,
                  std::uint16_t base = 0);
    Transfer Write(std::uint8_t command, std::span<const std::uint8_t> data, std::size_t chunk,
                   std::uint16_t base = 0);

  private:
    int fd_ = -1;
};

}  // namespace korvan::devsim::testing
