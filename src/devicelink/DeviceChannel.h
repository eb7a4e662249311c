#pragma once
// DeviceChannel speaks the 64-byte command protocol of every device of the family. It owns the
// two HID endpoints through which one device is reached (its cable, or the 2.4 GHz receiver),
// frames requests with their checksum, matches replies to requests, cuts long transfers into
// chunks (56 bytes over the cable, 24 through the receiver) and serialises the threads that talk
// to the device with four locks, always taken operation lock first, exchange lock second.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "devicelink/HeaderEcho.h"
#include "devicelink/HidDevice.h"

namespace korvan::devicelink {

// Result codes of every channel operation. Callers treat anything but success as failure of the
// batch; the codes tell a person (and the log) which failure it was. The first seven are the
// protocol's own and keep their values; the others name cases that used to be reported as 0.
enum ResultCode : int {
    kResultSuccess = 1,
    kResultNotOpen = 0,            // nothing sent: the channel is not open
    kResultNoReply = 0,            // no reply read: timeout, cancellation or device gone (the
                                   // protocol's read failure, which has always been 0)
    kResultWriteFailed = -1,       // the write of the request failed or timed out
    kResultUnreachable = -101,     // through the receiver: the device behind it does not answer
    kResultRefusedFF = -102,       // reply status 0xFF
    kResultRefusedFE = -103,       // reply status 0xFE
    kResultBadPage = -201,         // key-table write for a page other than 0; nothing sent
    kResultNoEcho = -2,            // neither reply read answered the request (see Exchange)
    kResultShortReply = -3,        // the reply was too short to hold its status or data
    kResultBufferTooShort = -202,  // the caller's buffer is shorter than the transfer; nothing sent
    kResultOutOfRange = -203,      // base offset + length pass 65536; nothing sent
};

enum class Command : std::uint8_t {
    BeginSession = 0x01,
    EndSession = 0x02,
    ReadDeviceInfo = 0x03,
    ReadConfigBlock = 0x05,
    WriteConfigBlock = 0x06,
    ReadKeyMap = 0x07,
    WriteKeyMap = 0x09,
    ReadKeyColors = 0x0A,
    WriteKeyColors = 0x0B,
    StreamLight = 0x12,
    WriteMacroData = 0x15,
    WriteShootData = 0x17,
    ReadPowerStatus = 0x1A,
    ReadKeyLedMap = 0x1B,
    TakeLightControl = 0x1C,
    WriteFnKeyMap = 0x27,
    WriteKeyMap3 = 0x28,
    QueryLink = 0xAA,
};

inline constexpr std::size_t kFrameSize = 64;
inline constexpr std::uint8_t kCommandReportId = 0x04;
inline constexpr std::size_t kMaxPayload = 56;
inline constexpr std::size_t kDeviceInfoSize = 34;
inline constexpr std::uint16_t kMaxBlockSize = 512;
inline constexpr std::uint8_t kCableChunk = 56;
inline constexpr std::uint8_t kReceiverChunk = 24;

using Frame = std::array<std::uint8_t, kFrameSize>;

// The request frame: report id, checksum (sum of bytes 3..63, little-endian in bytes 1-2),
// command, payload length, 16-bit offset, 0, payload.
Frame BuildFrame(Command command, std::uint8_t length, std::uint16_t offset,
                 std::span<const std::uint8_t> payload = {});
std::uint16_t FrameChecksum(std::span<const std::uint8_t, kFrameSize> frame);

// How long one frame may take each way: the write of the request, then the read of its reply.
// One exchange holds the exchange lock for at most the two: 2 s over the cable, 10 s through the
// receiver (1 s for the light stream), and 1 s / 5 s when the device just never answers, since a
// timed-out read is not repeated. Closing an endpoint under the lock can also wait for a hidraw
// write still inside the kernel (at most its 5 s USB timeout; see HidrawBackend).
struct ChannelTimeouts {
    std::chrono::milliseconds cable{1000};
    std::chrono::milliseconds receiver{5000};
    std::chrono::milliseconds receiverFast{500};  // the light stream through the receiver
};

class DeviceChannel {
  public:
    explicit DeviceChannel(std::shared_ptr<platform::IHidBackend> backend,
                           ChannelTimeouts timeouts = {});
    ~DeviceChannel();
    DeviceChannel(const DeviceChannel&) = delete;
    DeviceChannel& operator=(const DeviceChannel&) = delete;

    // Set-up and state. The connection monitor opens the endpoints, then sets open and the route.
    // 2: receiver with 24-byte chunks; anything else: cable with 56-byte chunks.
    void SetConnectionType(int connectionType);
    // Sizes above 512 are refused and change nothing.
    bool SetBlockSize(std::uint16_t size);
    bool IsOpen() const { return open_.load(); }
    // Opening starts a new connection: what was learned about the device's replies is dropped.
    void SetOpen(bool open);
    bool viaReceiver() const { return viaReceiver_.load(); }
    void SetViaReceiver(bool viaReceiver) { viaReceiver_ = viaReceiver; }
    std::uint16_t blockSize() const { return blockSize_.load(); }
    std::uint8_t chunkSize() const { return chunkSize_.load(); }
    // True while an exchange runs on this channel.
    bool busy() const { return busy_.load() > 0; }
    bool lightSynced() const { return lightSynced_.load(); }
    void SetLightSynced(bool synced) { lightSynced_ = synced; }

    HidDevice& wired() { return wired_; }
    HidDevice& receiver() { return receiver_; }
    // The locks behave as critical sections: a thread may take one it already holds.
    std::recursive_mutex& exchangeLock() { return exchangeLock_; }
    std::recursive_mutex& spareLock() { return spareLock_; }
    std::recursive_mutex& commandLock() { return commandLock_; }
    std::recursive_mutex& lightLock() { return lightLock_; }

    // One request and its reply. Exchange logs both frames to the debugger output and waits up
    // to 1000 ms (cable) or 5000 ms (receiver); ExchangeFast does not log and waits 1000 ms or
    // 500 ms. Input already waiting is dropped before the request goes out, so that a late reply
    // to an earlier request is not taken for this one. A reply counts when it echoes the command
    // code; for a command whose replies have been seen to echo length and offset as well, only
    // a reply that echoes them counts (HeaderEcho). One other report is read past, and a read
    // that times out ends the exchange at once. The reply buffer must hold the 8-byte header.
    int Exchange(const std::uint8_t* request, std::size_t requestLength, std::uint8_t* reply,
                 std::size_t replyLength, std::size_t& bytesRead);
    int ExchangeFast(const std::uint8_t* request, std::size_t requestLength, std::uint8_t* reply,
                     std::size_t replyLength, std::size_t& bytesRead);

    // Commands. Buffers must hold the bytes named; a destination receives the read bytes only.
    int BeginSession();
    int EndSession();
    int ReadDeviceInfo(std::span<std::uint8_t, kDeviceInfoSize> destination);
    int ReadConfigBlock(std::span<std::uint8_t> destination, std::uint16_t baseOffset);
    int WriteConfigBlock(std::span<const std::uint8_t> source, std::uint16_t baseOffset);
    // Key tables move blockSize bytes (a shorter buffer: nothing is sent).
    int ReadKeyMap(std::span<std::uint8_t> destination);
    int WriteKeyMap(std::span<const std::uint8_t> source, int page);
    int WriteFnKeyMap(std::span<const std::uint8_t> source, int page);
    int WriteKeyMap3(std::span<const std::uint8_t> source, int page);
    int ReadKeyColors(std::span<std::uint8_t> destination, std::uint16_t index,
                      std::uint16_t stride);
    int WriteKeyColors(std::span<const std::uint8_t> source, std::uint16_t index,
                       std::uint16_t stride);
    int StreamLight(std::span<const std::uint8_t> source);
    int WriteMacroData(std::span<const std::uint8_t> source);
    int WriteShootData(std::span<const std::uint8_t> source);
    int ReadPowerStatus(std::span<std::uint8_t> destination, std::uint8_t length,
                        std::uint16_t offset);
    // blockSize / 3 bytes.
    int ReadKeyLedMap(std::span<std::uint8_t> destination);
    int TakeLightControl();
    // Over the cable: true without traffic. Through the receiver: whether the device answers.
    bool QueryLink();

  private:
    enum class LockKind { Command, Light };
    struct Chunking {
        Command command;
        LockKind lock = LockKind::Command;
        std::uint32_t baseOffset = 0;  // wide, so that a base past 16 bits is seen, not wrapped
        std::uint8_t chunk = 0;        // 0: the channel's chunk size
        bool dropWhileBusy = false;
    };

    int ExchangeImpl(const std::uint8_t* request, std::size_t requestLength, std::uint8_t* reply,
                     std::size_t replyLength, std::size_t& bytesRead, bool fast);
    // Under the exchange lock: reads until a reply answers the request (at most two reads).
    int ReadReply(HidDevice& endpoint, const Frame& request, std::uint8_t* reply,
                  std::size_t replyLength, std::size_t& bytesRead,
                  std::chrono::milliseconds timeout, bool viaReceiver);
    // Exchanges one frame under the operation's lock and checks the reply status.
    // A reply shorter than `needed` bytes (header, status and the data asked for) is a short reply.
    int Transact(const Frame& frame, LockKind lock, Frame& reply, bool fast = false,
                 std::size_t needed = 8);
    int SingleFrame(Command command);
    int ChunkedRead(const Chunking& how, std::span<std::uint8_t> destination);
    int ChunkedWrite(const Chunking& how, std::span<const std::uint8_t> source);
    int KeyTableWrite(Command command, std::span<const std::uint8_t> source, int page);
    std::recursive_mutex& LockFor(LockKind kind) {
        return kind == LockKind::Light ? lightLock_ : commandLock_;
    }

    ChannelTimeouts timeouts_;
    std::atomic<std::uint16_t> blockSize_{kMaxBlockSize};
    std::atomic<int> busy_{0};
    std::atomic<bool> open_{false};
    std::atomic<bool> lightSynced_{false};
    HidDevice wired_;
    HidDevice receiver_;
    std::recursive_mutex exchangeLock_;
    std::recursive_mutex spareLock_;
    std::recursive_mutex commandLock_;
    std::recursive_mutex lightLock_;
    std::atomic<bool> viaReceiver_{false};
    std::atomic<std::uint8_t> chunkSize_{kReceiverChunk};
    HeaderEcho headerEcho_;
};

}  // namespace korvan::devicelink
