/*
 * Implements the 64-byte request path shared by every command. A command builds a frame with its
 * checksum. Transact takes the operation's lock (command or light), and ExchangeImpl then takes
 * the exchange lock, drops stale input, writes the frame and lets ReadReply pick the answering
 * reply with HeaderEcho's help. Long transfers go through ChunkedRead and ChunkedWrite, which step
 * a 16-bit offset by the chunk size and stop at the first failed frame. Wherever both locks are
 * taken, the operation lock comes first; busy_ counts running exchanges so the light stream can
 * drop frames instead of queueing.
 */
#include "devicelink/DeviceChannel.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/DebugLog.h"

namespace korvan::devicelink {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kEndSessionPause{10};
constexpr std::uint8_t kStatusRefusedFF = 0xFF;
constexpr std::uint8_t kStatusRefusedFE = 0xFE;
constexpr std::uint8_t kLinkUp = 0xFF;

constexpr std::size_t kCommandByte = 3;
constexpr std::size_t kHeaderEnd = 7;  // bytes 4-6: length and offset
constexpr std::size_t kStatusByte = 7;
constexpr std::size_t kDataByte = 8;
// Offsets are 16 bits on the wire: a transfer may end at 65536 but not pass it.
constexpr std::uint32_t kOffsetSpace = 0x10000;

// The frame dump: 64 bytes as two lines of 32.
void LogFrame(const char* title, const Frame& frame) {
    // The check comes first, so the 64 formatted values cost nothing when debug output is off.
    if (!platform::DebugEnabled()) return;
    platform::DebugOutput(title);
    for (std::size_t half = 0; half < 2; ++half) {
        const std::uint8_t* b = frame.data() + half * 32;
        platform::DebugOutputF(
            "%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x "
            "%02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x "
            "%02x",
            b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
            b[14], b[15], b[16], b[17], b[18], b[19], b[20], b[21], b[22], b[23], b[24], b[25],
            b[26], b[27], b[28], b[29], b[30], b[31]);
    }
}

// Counts a running exchange for as long as it lives, on every path out.
class BusyScope {
  public:
    // The count rises before ExchangeImpl checks anything, so even a call refused as not open
    // shows as busy while it runs.
    explicit BusyScope(std::atomic<int>& busy) : busy_(busy) { ++busy_; }
    ~BusyScope() { --busy_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    std::atomic<int>& busy_;
};

std::uint8_t FrameLength(std::size_t position, std::size_t chunk, std::size_t total) {
    // The last chunk is cut to what remains. For example, with total 100 and chunk 56, position 0
    // gives 56 and position 56 gives 44.
    return static_cast<std::uint8_t>(position + chunk < total ? chunk : total - position);
}

}  // namespace

std::uint16_t FrameChecksum(std::span<const std::uint8_t, kFrameSize> frame) {
    std::uint32_t sum = 0;
    // Byte 0 is the report id and bytes 1-2 hold the checksum itself, so both stay out. Sixty-one
    // bytes of at most 255 each sum to 15555, which fits in 16 bits, so the cast never drops a
    // carry.
    for (std::size_t i = 3; i < kFrameSize; ++i) sum += frame[i];
    return static_cast<std::uint16_t>(sum);
}

Frame BuildFrame(Command command, std::uint8_t length, std::uint16_t offset,
                 std::span<const std::uint8_t> payload) {
    // Zero-initialised, so unused payload bytes and byte 7 go out as 0 and count as 0 in the
    // checksum.
    Frame frame{};
    frame[0] = kCommandReportId;
    frame[3] = static_cast<std::uint8_t>(command);
    frame[4] = length;
    frame[5] = static_cast<std::uint8_t>(offset & 0xFF);
    frame[6] = static_cast<std::uint8_t>(offset >> 8);
    frame[7] = 0;
    // A payload longer than 56 bytes is cut, since header plus 56 bytes fills all 64. A shorter
    // one leaves zeros after it.
    std::copy_n(payload.begin(), std::min(payload.size(), kMaxPayload), frame.begin() + kDataByte);
    // The checksum is taken only after every counted byte is in place. Bytes 1-2 are excluded, so
    // their zero content does not matter.
    const std::uint16_t sum = FrameChecksum(frame);
    frame[1] = static_cast<std::uint8_t>(sum & 0xFF);
    frame[2] = static_cast<std::uint8_t>(sum >> 8);
    return frame;
}

// Both endpoints share one backend. Which one carries traffic is decided per exchange by
// viaReceiver_.
DeviceChannel::DeviceChannel(std::shared_ptr<platform::IHidBackend> backend,
                             ChannelTimeouts timeouts)
    : timeouts_(timeouts), wired_(backend), receiver_(backend) {}

DeviceChannel::~DeviceChannel() {
    wired_.Close();
    receiver_.Close();
}

void DeviceChannel::SetConnectionType(int connectionType) {
    // Only the value 2 selects the receiver. Every other value, including 0 or negatives, means
    // cable with 56-byte chunks.
    const bool receiver = connectionType == 2;
    viaReceiver_ = receiver;
    chunkSize_ = receiver ? kReceiverChunk : kCableChunk;
}

void DeviceChannel::SetOpen(bool open) {
    // Forget runs before open_ becomes true, so no exchange on the new connection can see the
    // previous device's learned echo states.
    if (open) headerEcho_.Forget();
    open_ = open;
}

bool DeviceChannel::SetBlockSize(std::uint16_t size) {
    // A refused size leaves the previous block size in place. Key-table calls read blockSize_ once
    // per call.
    if (size > kMaxBlockSize) return false;
    blockSize_ = size;
    return true;
}

int DeviceChannel::Exchange(const std::uint8_t* request, std::size_t requestLength,
                            std::uint8_t* reply, std::size_t replyLength, std::size_t& bytesRead) {
    return ExchangeImpl(request, requestLength, reply, replyLength, bytesRead, false);
}

int DeviceChannel::ExchangeFast(const std::uint8_t* request, std::size_t requestLength,
                                std::uint8_t* reply, std::size_t replyLength,
                                std::size_t& bytesRead) {
    return ExchangeImpl(request, requestLength, reply, replyLength, bytesRead, true);
}

int DeviceChannel::ExchangeImpl(const std::uint8_t* request, std::size_t requestLength,
                                std::uint8_t* reply, std::size_t replyLength,
                                std::size_t& bytesRead, bool fast) {
    BusyScope busy(busy_);
    bytesRead = 0;
    if (!open_) return kResultNotOpen;
    if (replyLength < kDataByte) return kResultBufferTooShort;

    Frame frame{};
    // A request shorter than 64 bytes is padded with zeros; a longer one is cut to 64.
    std::memcpy(frame.data(), request, std::min(requestLength, kFrameSize));
    if (!fast) LogFrame("命令", frame);

    int result;
    {
        std::lock_guard lock(exchangeLock_);
        // The route is read once under the lock, so the endpoint and its timeout always match even
        // if SetConnectionType runs concurrently.
        const bool receiver = viaReceiver_;
        HidDevice& endpoint = receiver ? receiver_ : wired_;
        const milliseconds timeout =
            !receiver ? timeouts_.cable : (fast ? timeouts_.receiverFast : timeouts_.receiver);
        // A reply that arrived after its request gave up must not answer this one.
        endpoint.DiscardInput();
        std::size_t written = 0;
        // Any non-positive write result counts as failure. The early return still releases the
        // exchange lock and the busy count through their scopes.
        if (endpoint.Write(frame.data(), kFrameSize, written, timeout) <= 0)
            return kResultWriteFailed;
        result = ReadReply(endpoint, frame, reply, replyLength, bytesRead, timeout, receiver);
    }
    // The reply is logged after the exchange lock is released, so slow debug output never holds up
    // other threads' exchanges.
    if (!fast) {
        Frame answer{};
        std::memcpy(answer.data(), reply, std::min(replyLength, kFrameSize));
        LogFrame("返回", answer);
    }
    return result;
}

int DeviceChannel::ReadReply(HidDevice& endpoint, const Frame& request, std::uint8_t* reply,
                             std::size_t replyLength, std::size_t& bytesRead, milliseconds timeout,
                             bool viaReceiver) {
    // One report that is not the reply (an unsolicited one, or a late reply to an earlier
    // request) is read past; a read that times out ends the exchange, since a second wait
    // would only double the time the channel is held.
    const auto route = viaReceiver ? HeaderEcho::Route::Receiver : HeaderEcho::Route::Cable;
    // Counts reads that echoed the command code but failed HeaderEcho's check. Only when both
    // reads are of this kind is the command marked unreliable.
    int lateOfTheCommand = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Clearing before each read keeps bytes from an earlier report out of a shorter later one.
        std::fill_n(reply, replyLength, 0);
        if (endpoint.Read(reply, replyLength, bytesRead, timeout) != 1) return kResultNoReply;
        // A report without bytes 3-6 cannot be compared with the request, so the exchange ends
        // here rather than reading on.
        if (bytesRead < kHeaderEnd) return kResultShortReply;
        if (reply[kCommandByte] == request[kCommandByte]) {
            if (headerEcho_.Answers(route, request.data(), reply)) return kResultSuccess;
            ++lateOfTheCommand;
        } else if (viaReceiver &&
                   reply[kCommandByte] == static_cast<std::uint8_t>(Command::QueryLink)) {
            return kResultUnreachable;
        }
    }
    // After two echo mismatches for the same command, HeaderEcho stops demanding the echo for it
    // on this route. Later replies then count on the command code alone, until the next
    // SetOpen(true).
    if (lateOfTheCommand == 2) headerEcho_.Unreliable(route, request[kCommandByte]);
    return kResultNoEcho;
}

int DeviceChannel::Transact(const Frame& frame, LockKind lock, Frame& reply, bool fast,
                            std::size_t needed) {
    int result;
    std::size_t bytesRead = 0;
    {
        // The operation lock is held across the whole exchange, so chunks of one transfer can
        // interleave with other threads only at frame boundaries.
        std::lock_guard guard(LockFor(lock));
        result =
            ExchangeImpl(frame.data(), frame.size(), reply.data(), reply.size(), bytesRead, fast);
    }
    if (result != kResultSuccess) return result;
    // The status checks below read byte 7 and any data after it. `needed` guarantees those bytes
    // came from this reply, not from the zero fill.
    if (bytesRead < needed) return kResultShortReply;
    if (reply[kStatusByte] == kStatusRefusedFF) return kResultRefusedFF;
    if (reply[kStatusByte] == kStatusRefusedFE) return kResultRefusedFE;
    return kResultSuccess;
}

int DeviceChannel::SingleFrame(Command command) {
    Frame reply{};
    return Transact(BuildFrame(command, 0, 0), LockKind::Command, reply);
}

int DeviceChannel::ChunkedRead(const Chunking& how, std::span<std::uint8_t> destination) {
    // A chunk of 0 in Chunking means the channel's current size, which is 24 through the receiver
    // and 56 over the cable.
    const std::size_t chunk = how.chunk ? how.chunk : chunkSize_.load();
    const std::size_t total = destination.size();
    // The check is done in full width before the cast below. For example, base 65000 with 600
    // bytes gives 65600, which is refused before anything is sent.
    if (how.baseOffset + total > kOffsetSpace) return kResultOutOfRange;
    // An empty destination sends nothing and succeeds. On failure, the chunks read so far stay in
    // destination.
    for (std::size_t position = 0; position < total; position += chunk) {
        const std::uint8_t length = FrameLength(position, chunk, total);
        const auto offset = static_cast<std::uint16_t>(how.baseOffset + position);
        Frame reply{};
        const int result = Transact(BuildFrame(how.command, length, offset), how.lock, reply, false,
                                    kDataByte + length);
        if (result != kResultSuccess) return result;
        std::copy_n(reply.begin() + kDataByte, length, destination.begin() + position);
    }
    return kResultSuccess;
}

int DeviceChannel::ChunkedWrite(const Chunking& how, std::span<const std::uint8_t> source) {
    const std::size_t chunk = how.chunk ? how.chunk : chunkSize_.load();
    const std::size_t total = source.size();
    if (how.baseOffset + total > kOffsetSpace) return kResultOutOfRange;
    for (std::size_t position = 0; position < total; position += chunk) {
        // A dropped chunk is skipped, not retried, and the loop still ends in success.
        if (how.dropWhileBusy && busy()) {
            // Another exchange holds the device: this frame of light is not worth waiting for.
            platform::DebugOutput("放弃灯光数据");
            continue;
        }
        const std::uint8_t length = FrameLength(position, chunk, total);
        const auto offset = static_cast<std::uint16_t>(how.baseOffset + position);
        Frame reply{};
        const int result =
            Transact(BuildFrame(how.command, length, offset, source.subspan(position, length)),
                     how.lock, reply, how.dropWhileBusy);
        if (result != kResultSuccess) return result;
    }
    return kResultSuccess;
}

int DeviceChannel::BeginSession() {
    return SingleFrame(Command::BeginSession);
}

int DeviceChannel::EndSession() {
    // The pause happens before SingleFrame takes any lock, so other threads can still use the
    // channel meanwhile.
    std::this_thread::sleep_for(kEndSessionPause);  // the device's pacing after a batch
    return SingleFrame(Command::EndSession);
}

int DeviceChannel::TakeLightControl() {
    return SingleFrame(Command::TakeLightControl);
}

int DeviceChannel::ReadDeviceInfo(std::span<std::uint8_t, kDeviceInfoSize> destination) {
    // Reads into a local record, so the caller's buffer is left as it was when a chunk fails. The
    // 34 bytes take one frame over the cable, or 24 + 10 through the receiver.
    std::array<std::uint8_t, kDeviceInfoSize> record{};
    const int result = ChunkedRead({Command::ReadDeviceInfo}, record);
    if (result == kResultSuccess) std::copy(record.begin(), record.end(), destination.begin());
    return result;
}

int DeviceChannel::ReadConfigBlock(std::span<std::uint8_t> destination, std::uint16_t baseOffset) {
    return ChunkedRead({Command::ReadConfigBlock, LockKind::Command, baseOffset}, destination);
}

int DeviceChannel::WriteConfigBlock(std::span<const std::uint8_t> source,
                                    std::uint16_t baseOffset) {
    return ChunkedWrite({Command::WriteConfigBlock, LockKind::Command, baseOffset}, source);
}

int DeviceChannel::ReadKeyMap(std::span<std::uint8_t> destination) {
    // The size is read once, so a concurrent SetBlockSize cannot change it between the check and
    // the transfer. At 512, the cable needs 10 frames and the receiver 22, the last carrying 8
    // bytes.
    const std::uint16_t size = blockSize_;
    if (destination.size() < size) return kResultBufferTooShort;
    return ChunkedRead({Command::ReadKeyMap}, destination.first(size));
}

int DeviceChannel::KeyTableWrite(Command command, std::span<const std::uint8_t> source, int page) {
    // Only page 0 passes this check, so the base computed below is 0.
    if (page != 0) return kResultBadPage;
    const std::uint16_t size = blockSize_;
    if (source.size() < size) return kResultBufferTooShort;
    const auto base = static_cast<std::uint32_t>(page * 512);
    return ChunkedWrite({command, LockKind::Command, base}, source.first(size));
}

int DeviceChannel::WriteKeyMap(std::span<const std::uint8_t> source, int page) {
    return KeyTableWrite(Command::WriteKeyMap, source, page);
}

int DeviceChannel::WriteFnKeyMap(std::span<const std::uint8_t> source, int page) {
    return KeyTableWrite(Command::WriteFnKeyMap, source, page);
}

int DeviceChannel::WriteKeyMap3(std::span<const std::uint8_t> source, int page) {
    return KeyTableWrite(Command::WriteKeyMap3, source, page);
}

int DeviceChannel::ReadKeyColors(std::span<std::uint8_t> destination, std::uint16_t index,
                                 std::uint16_t stride) {
    // The product is taken in 32 bits so that ChunkedRead refuses it when it is too large rather
    // than wrapping. For example, index 300 × stride 256 = 76800, which is past 65536.
    const std::uint32_t base = std::uint32_t{index} * stride;
    return ChunkedRead({Command::ReadKeyColors, LockKind::Command, base}, destination);
}

int DeviceChannel::WriteKeyColors(std::span<const std::uint8_t> source, std::uint16_t index,
                                  std::uint16_t stride) {
    const std::uint32_t base = std::uint32_t{index} * stride;
    // Writes take the light lock while ReadKeyColors takes the command lock, so the two serialise
    // only on the exchange lock.
    return ChunkedWrite({Command::WriteKeyColors, LockKind::Light, base}, source);
}

int DeviceChannel::StreamLight(std::span<const std::uint8_t> source) {
    return ChunkedWrite({Command::StreamLight, LockKind::Light, 0, 0, true}, source);
}

int DeviceChannel::WriteMacroData(std::span<const std::uint8_t> source) {
    return ChunkedWrite({Command::WriteMacroData}, source);
}

int DeviceChannel::WriteShootData(std::span<const std::uint8_t> source) {
    // Always 56-byte chunks, even through the receiver, unlike the other transfers.
    return ChunkedWrite({Command::WriteShootData, LockKind::Command, 0, kCableChunk}, source);
}

int DeviceChannel::ReadPowerStatus(std::span<std::uint8_t> destination, std::uint8_t length,
                                   std::uint16_t offset) {
    // Never more than one reply carries, nor more than the caller's buffer holds.
    const std::size_t count = std::min({std::size_t{length}, kMaxPayload, destination.size()});
    if (std::uint32_t{offset} + length > kOffsetSpace) return kResultOutOfRange;
    Frame reply{};
    const int result = Transact(BuildFrame(Command::ReadPowerStatus, length, offset),
                                LockKind::Command, reply, false, kDataByte + count);
    if (result != kResultSuccess) return result;
    std::copy_n(reply.begin() + kDataByte, count, destination.begin());
    return kResultSuccess;
}

int DeviceChannel::ReadKeyLedMap(std::span<std::uint8_t> destination) {
    // Integer division: a block size of 512 gives 170 bytes.
    const std::size_t size = blockSize_ / 3;
    if (destination.size() < size) return kResultBufferTooShort;
    return ChunkedRead({Command::ReadKeyLedMap}, destination.first(size));
}

bool DeviceChannel::QueryLink() {
    if (!viaReceiver_) return true;
    Frame reply{};
    int result;
    std::size_t bytesRead = 0;
    {
        // The command lock is taken directly instead of through Transact, because this path reads
        // the link byte itself. The order stays command lock before exchange lock.
        std::lock_guard guard(commandLock_);
        const Frame frame = BuildFrame(Command::QueryLink, 0, 0);
        result =
            ExchangeImpl(frame.data(), frame.size(), reply.data(), reply.size(), bytesRead, false);
    }
    // bytesRead must pass 8 so that byte 8 came from the reply. A refused status fails even when
    // the link byte is set.
    return result == kResultSuccess && bytesRead > kDataByte && reply[kDataByte] == kLinkUp &&
           reply[kStatusByte] != kStatusRefusedFF && reply[kStatusByte] != kStatusRefusedFE;
}

}  // namespace korvan::devicelink
