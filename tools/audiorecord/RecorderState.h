#pragma once
// What the recorder is asked to do, from the commands and the style colour it receives. Capture
// runs only while a link is attached, capture is armed and sending is on: every command that
// stops sending stops the capture too, so no frame is computed that nobody wants.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace korvan::audiorecord {

class RecorderState {
  public:
    // A command (0-8) with its second parameter; command 0's payload names the link.
    void ApplyCommand(std::uint64_t command, std::int64_t param,
                      std::span<const std::uint8_t> payload);
    // A style colour (copy-data kind 10): three 32-bit levels, red, green, blue.
    void ApplyStyleColour(std::span<const std::uint8_t> payload);
    // The link stopped listening: nothing goes anywhere until it attaches again.
    void LinkLost() { peer_.clear(); }

    bool Attached() const { return !peer_.empty(); }
    // The process id the link gave with command 0.
    std::int64_t PeerProcess() const { return peerProcess_; }

    bool Capturing() const { return !peer_.empty() && armed_ && sending_; }
    bool QuitRequested() const { return quit_; }
    const std::string& Peer() const { return peer_; }
    // Colour levels 0-9: red, green, blue.
    const std::array<int, 3>& Levels() const { return levels_; }

  private:
    std::string peer_;
    std::int64_t peerProcess_ = 0;
    bool armed_ = false;
    bool sending_ = false;
    bool quit_ = false;
    std::array<int, 3> levels_{};
};

}  // namespace korvan::audiorecord
