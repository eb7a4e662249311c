#pragma once
// The 64-byte command frame as the device firmware sees it: report id 4, a 16-bit checksum over
// bytes 3-63, command code, payload length, 16-bit offset, status, and up to 56 payload bytes.
// Requests and replies share the layout; replies carry the status in byte 7.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korvan::devsim {

inline constexpr std::size_t kFrameSize = 64;
inline constexpr std::size_t kMaxPayload = 56;
inline constexpr std::uint8_t kCommandReportId = 0x04;

using FrameBytes = std::array<std::uint8_t, kFrameSize>;

namespace status {
inline constexpr std::uint8_t kOk = 0x00;
// Refusals the host counts as failures.
inline constexpr std::uint8_t kRejected = 0xFF;  // unknown command or bad checksum
inline constexpr std::uint8_t kBadRange = 0xFE;  // length or offset outside the area
}  // namespace status

namespace command {
inline constexpr std::uint8_t kBeginSession = 0x01;
inline constexpr std::uint8_t kEndSession = 0x02;
inline constexpr std::uint8_t kReadDeviceInfo = 0x03;
inline constexpr std::uint8_t kReadConfig = 0x05;
inline constexpr std::uint8_t kWriteConfig = 0x06;
inline constexpr std::uint8_t kReadKeyMap = 0x07;
inline constexpr std::uint8_t kWriteKeyMap = 0x09;
inline constexpr std::uint8_t kReadKeyColors = 0x0A;
inline constexpr std::uint8_t kWriteKeyColors = 0x0B;
inline constexpr std::uint8_t kStreamLight = 0x12;
inline constexpr std::uint8_t kWriteMacro = 0x15;
inline constexpr std::uint8_t kWriteShoot = 0x17;
inline constexpr std::uint8_t kReadPower = 0x1A;
inline constexpr std::uint8_t kReadLedMap = 0x1B;
inline constexpr std::uint8_t kTakeLightControl = 0x1C;
inline constexpr std::uint8_t kWriteFnKeyMap = 0x27;
inline constexpr std::uint8_t kWriteKeyMap3 = 0x28;
inline constexpr std::uint8_t kLinkQuery = 0xAA;
}  // namespace command

// Sum of bytes 3..63, kept to 16 bits.
std::uint16_t FrameChecksum(std::span<const std::uint8_t, kFrameSize> frame);

// Writes the checksum of bytes 3..63 into bytes 1-2.
void SealFrame(FrameBytes& frame);

// Read-only view of a received request.
class RequestFrame {
  public:
    // Shorter reports are taken as zero-padded, longer ones are cut at 64 bytes.
    explicit RequestFrame(std::span<const std::uint8_t> report);

    std::uint8_t Command() const { return bytes_[3]; }
    std::uint8_t Length() const { return bytes_[4]; }
    std::uint16_t Offset() const { return static_cast<std::uint16_t>(bytes_[5] | bytes_[6] << 8); }
    std::uint16_t StoredChecksum() const {
        return static_cast<std::uint16_t>(bytes_[1] | bytes_[2] << 8);
    }
    bool ChecksumValid() const { return StoredChecksum() == FrameChecksum(bytes_); }
    // The payload as declared by the length byte, cut to what the frame can hold.
    std::span<const std::uint8_t> Payload() const;
    const FrameBytes& Bytes() const { return bytes_; }

  private:
    FrameBytes bytes_{};
};

// A reply under construction: echoes command, length and offset of the request.
class ReplyFrame {
  public:
    explicit ReplyFrame(const RequestFrame& request);

    ReplyFrame& SetStatus(std::uint8_t status);
    ReplyFrame& SetCommand(std::uint8_t code);
    // Copies data from byte 8 on (at most 56 bytes).
    ReplyFrame& SetData(std::span<const std::uint8_t> data);
    std::uint8_t Status() const { return bytes_[7]; }
    // The finished report, checksum filled in.
    FrameBytes Finish() const;

  private:
    FrameBytes bytes_{};
};

// How much of the request a reply repeats: the whole header (command, length and offset), or
// only the command code in byte 3, which is all some firmware gives.
enum class EchoStyle { Header, Command };

// Clears bytes 4-6 of a reply made with the header echo, for firmware that echoes the command
// only; a full report gets its checksum again.
void KeepCommandEchoOnly(std::vector<std::uint8_t>& report);

}  // namespace korvan::devsim
