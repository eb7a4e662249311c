/*
 * Builds, checks and seals 64-byte command frames. RequestFrame copies a received report,
 * ReplyFrame starts from its header and Finish adds the checksum, and KeepCommandEchoOnly trims a
 * finished reply.
 */
#include "devsim/Frame.h"

#include <algorithm>

namespace korvan::devsim {

std::uint16_t FrameChecksum(std::span<const std::uint8_t, kFrameSize> frame) {
    unsigned sum = 0;
    // 61 bytes of at most 255 each sum to at most 15555, so the 16-bit mask never drops anything.
    for (std::size_t i = 3; i < kFrameSize; ++i) sum += frame[i];
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

void SealFrame(FrameBytes& frame) {
    const std::uint16_t sum = FrameChecksum(frame);
    // Low byte goes in byte 1 and high byte in byte 2, matching StoredChecksum.
    frame[1] = static_cast<std::uint8_t>(sum & 0xFF);
    frame[2] = static_cast<std::uint8_t>(sum >> 8);
}

RequestFrame::RequestFrame(std::span<const std::uint8_t> report) {
    // The zero-initialised bytes_ supplies the padding for short reports.
    std::copy_n(report.begin(), std::min(report.size(), kFrameSize), bytes_.begin());
}

std::span<const std::uint8_t> RequestFrame::Payload() const {
    const std::size_t length = std::min<std::size_t>(Length(), kMaxPayload);
    return std::span<const std::uint8_t>(bytes_).subspan(8, length);
}

ReplyFrame::ReplyFrame(const RequestFrame& request) {
    bytes_[0] = kCommandReportId;
    // Copies command, length and offset; checksum and payload stay zero until SetData and Finish.
    std::copy_n(request.Bytes().begin() + 3, 4, bytes_.begin() + 3);
    bytes_[7] = status::kOk;
}

ReplyFrame& ReplyFrame::SetStatus(std::uint8_t status) {
    bytes_[7] = status;
    return *this;
}

ReplyFrame& ReplyFrame::SetCommand(std::uint8_t code) {
    bytes_[3] = code;
    return *this;
}

ReplyFrame& ReplyFrame::SetData(std::span<const std::uint8_t> data) {
    std::copy_n(data.begin(), std::min(data.size(), kMaxPayload), bytes_.begin() + 8);
    return *this;
}

FrameBytes ReplyFrame::Finish() const {
    FrameBytes out = bytes_;
    SealFrame(out);
    return out;
}

void KeepCommandEchoOnly(std::vector<std::uint8_t>& report) {
    constexpr std::size_t kHeaderBegin = 4, kHeaderEnd = 7;
    // Clamped to the report's size; a report shorter than 64 bytes keeps its old checksum bytes.
    for (std::size_t i = kHeaderBegin; i < std::min(report.size(), kHeaderEnd); ++i) report[i] = 0;
    if (report.size() == kFrameSize) {
        const std::uint16_t sum =
            FrameChecksum(std::span<const std::uint8_t, kFrameSize>(report.data(), kFrameSize));
        report[1] = static_cast<std::uint8_t>(sum & 0xFF);
        report[2] = static_cast<std::uint8_t>(sum >> 8);
    }
}

}  // namespace korvan::devsim
