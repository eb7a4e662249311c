// The simulator's firmware on arbitrary output reports: the first byte picks the device, the
// route and the receiver's link; then each report is a length byte and that many bytes (shorter
// and longer than a frame alike). Every reply must be a sealed command frame that echoes the
// request's length and offset, and no report may change the size of a memory area.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "devsim/FactoryImage.h"
#include "devsim/Firmware.h"
#include "devsim/Frame.h"

using namespace korvan::devsim;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::size_t> AreaSizes(const Firmware& firmware) {
    std::vector<std::size_t> sizes;
    for (const MemoryArea area : firmware.Areas()) sizes.push_back(firmware.Area(area)->size());
    return sizes;
}

void CheckReply(const RequestFrame& request, const FrameBytes& reply) {
    Require(reply[0] == kCommandReportId);
    const RequestFrame parsed(reply);
    Require(parsed.ChecksumValid());
    Require(parsed.Length() == request.Length() && parsed.Offset() == request.Offset());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Factory images are built once; each input starts from a copy.
    static const std::array<Firmware, 4> kFactory{Firmware(DeviceKind::Keyboard),
                                                  Firmware(DeviceKind::Mouse),
                                                  Firmware(DeviceKind::MousePad),
                                                  Firmware(DeviceKind::Headset)};
    Firmware firmware = kFactory[data[0] & 3];
    const bool throughReceiver = (data[0] & 4) != 0;
    const bool linked = (data[0] & 8) == 0;
    const std::vector<std::size_t> sizes = AreaSizes(firmware);

    std::span<const std::uint8_t> rest(data + 1, size - 1);
    while (!rest.empty()) {
        const std::size_t length = std::min<std::size_t>(rest[0], rest.size() - 1);
        const std::span<const std::uint8_t> report = rest.subspan(1, length);
        rest = rest.subspan(1 + length);
        if (!report.empty() && report[0] == kCommandReportId) {
            const RequestFrame request(report);
            CheckReply(request, throughReceiver ? RelayThroughReceiver(firmware, linked, request)
                                                : firmware.Execute(request));
        } else {
            firmware.AcceptLedReport(report);
        }
    }
    Require(AreaSizes(firmware) == sizes);
    firmware.ActiveProfile();
    for (int position = 0; position <= firmware.KeyCount(); ++position) firmware.KeyAt(position);
    return 0;
}
