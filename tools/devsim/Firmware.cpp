/*
 * Simulates one device's firmware with no I/O. The constructor loads the areas, command list,
 * config stride and profile count from the kind's factory image. Execute maps each request through
 * kCommandRules to one operation on one area and answers with a ReplyFrame. Light-stream chunks
 * gather in a pending buffer and reach the LightFrame area only when a chunk ends the frame.
 * AcceptLedReport and Poke change memory from the device side, FirmwareCounters records what the
 * host did, and RelayThroughReceiver stands in front of Execute for a device behind a receiver.
 */
#include "devsim/Firmware.h"

#include <algorithm>
#include <array>

#include "devsim/FactoryImage.h"

namespace korvan::devsim {
namespace {

// Only Read and Write use a rule's area; Stream writes the pending buffer and the other operations
// touch no memory.
enum class Op { BeginSession, EndSession, Read, Write, Stream, TakeLightControl, LinkQuery };

struct CommandRule {
    std::uint8_t code;
    Op op;
    MemoryArea area;
};

// A code must also be in the image's command list to be accepted. The key-map read is served from
// the read-only IdentityMap.
constexpr std::array kCommandRules{
    CommandRule{command::kBeginSession, Op::BeginSession, MemoryArea::Config},
    CommandRule{command::kEndSession, Op::EndSession, MemoryArea::Config},
    CommandRule{command::kReadDeviceInfo, Op::Read, MemoryArea::DeviceInfo},
    CommandRule{command::kReadConfig, Op::Read, MemoryArea::Config},
    CommandRule{command::kWriteConfig, Op::Write, MemoryArea::Config},
    CommandRule{command::kReadKeyMap, Op::Read, MemoryArea::IdentityMap},
    CommandRule{command::kWriteKeyMap, Op::Write, MemoryArea::KeyMap},
    CommandRule{command::kReadKeyColors, Op::Read, MemoryArea::KeyColors},
    CommandRule{command::kWriteKeyColors, Op::Write, MemoryArea::KeyColors},
    CommandRule{command::kStreamLight, Op::Stream, MemoryArea::LightFrame},
    CommandRule{command::kWriteMacro, Op::Write, MemoryArea::Macro},
    CommandRule{command::kWriteShoot, Op::Write, MemoryArea::Shoot},
    CommandRule{command::kReadPower, Op::Read, MemoryArea::Power},
    CommandRule{command::kReadLedMap, Op::Read, MemoryArea::LedMap},
    CommandRule{command::kTakeLightControl, Op::TakeLightControl, MemoryArea::Config},
    CommandRule{command::kWriteFnKeyMap, Op::Write, MemoryArea::FnKeyMap},
    CommandRule{command::kWriteKeyMap3, Op::Write, MemoryArea::KeyMap3},
    CommandRule{command::kLinkQuery, Op::LinkQuery, MemoryArea::Config},
};

struct AreaName {
    MemoryArea area;
    std::string_view name;
};

// Each area appears once with a distinct name, so NameOf and ParseArea invert each other.
constexpr std::array kAreaNames{
    AreaName{MemoryArea::DeviceInfo, "info"},      AreaName{MemoryArea::Config, "config"},
    AreaName{MemoryArea::IdentityMap, "identity"}, AreaName{MemoryArea::KeyMap, "keymap"},
    AreaName{MemoryArea::FnKeyMap, "fnkeymap"},    AreaName{MemoryArea::KeyMap3, "keymap3"},
    AreaName{MemoryArea::LedMap, "ledmap"},        AreaName{MemoryArea::KeyColors, "colors"},
    AreaName{MemoryArea::Macro, "macro"},          AreaName{MemoryArea::Shoot, "shoot"},
    AreaName{MemoryArea::Power, "power"},          AreaName{MemoryArea::LightFrame, "light"},
    AreaName{MemoryArea::HeadsetLeds, "leds"},
};

constexpr std::uint8_t kLinkUp = 0xFF;
constexpr std::uint8_t kLinkDown = 0x00;

const CommandRule* RuleFor(std::uint8_t code) {
    for (const auto& rule : kCommandRules)
        if (rule.code == code) return &rule;
    return nullptr;
}

// Checks offset against the size before taking size minus offset, so nothing underflows. For a
// 34-byte area, offset 30 with length 4 passes and length 5 fails. Any length above 56 fails.
bool InRange(const std::vector<std::uint8_t>& area, std::size_t offset, std::size_t length) {
    return length <= kMaxPayload && offset <= area.size() && length <= area.size() - offset;
}

// LED driver report: id 0xFF, driver 0x22 or 0x44, register 0xAA-0xAF, 0, seven values.
constexpr std::array<std::uint8_t, 2> kLedDrivers{0x22, 0x44};
constexpr std::uint8_t kFirstLedRegister = 0xAA;
constexpr std::size_t kLedRegisters = 6;
constexpr std::size_t kLedValues = 7;

}  // namespace

std::string_view NameOf(MemoryArea area) {
    for (const auto& row : kAreaNames)
        if (row.area == area) return row.name;
    return "?";
}

std::optional<MemoryArea> ParseArea(std::string_view name) {
    for (const auto& row : kAreaNames)
        if (row.name == name) return row.area;
    return std::nullopt;
}

// The stream buffer starts as 348 zero bytes, so the parts of the first frame that the host never
// sends stay zero.
Firmware::Firmware(DeviceKind kind) : kind_(kind) {
    FactoryImage image = ImageOf(kind);
    for (auto& [area, bytes] : image.areas) regions_.push_back(Region{area, std::move(bytes)});
    supported_ = std::move(image.commands);
    configStride_ = image.configStride;
    profiles_ = image.profiles;
    pendingFrame_.assign(kLightFrameSize, 0);
}

// Rejected frames count in framesHandled too; every refusal returns before any other memory or
// counter changes.
FrameBytes Firmware::Execute(const RequestFrame& request) {
    ++counters_.framesHandled;
    ReplyFrame reply(request);
    const CommandRule* rule = RuleFor(request.Command());
    // rule is dereferenced only after this check passes.
    const bool supported = rule && std::find(supported_.begin(), supported_.end(),
                                             request.Command()) != supported_.end();
    if (!request.ChecksumValid() || !supported) return reply.SetStatus(status::kRejected).Finish();

    switch (rule->op) {
        case Op::BeginSession:
            ++counters_.sessionsBegun;
            counters_.inSession = true;
            break;
        case Op::EndSession:
            ++counters_.sessionsEnded;
            counters_.inSession = false;
            break;
        case Op::TakeLightControl:
            counters_.lightControlTaken = true;
            break;
        case Op::LinkQuery: {
            const std::uint8_t state = kLinkUp;
            reply.SetData(std::span(&state, 1));
            break;
        }
        case Op::Read: {
            const auto* area = Area(rule->area);
            if (!area || !InRange(*area, request.Offset(), request.Length()))
                return reply.SetStatus(status::kBadRange).Finish();
            reply.SetData(std::span(*area).subspan(request.Offset(), request.Length()));
            break;
        }
        // InRange already capped the length at 56, so Payload() holds exactly Length() bytes and
        // the copy stays inside the area.
        case Op::Write: {
            auto* area = MutableArea(rule->area);
            if (!area || !InRange(*area, request.Offset(), request.Length()))
                return reply.SetStatus(status::kBadRange).Finish();
            std::copy(request.Payload().begin(), request.Payload().end(),
                      area->begin() + request.Offset());
            break;
        }
        case Op::Stream:
            if (!InRange(pendingFrame_, request.Offset(), request.Length()))
                return reply.SetStatus(status::kBadRange).Finish();
            StoreStreamChunk(request.Offset(), request.Payload());
            break;
    }
    return reply.Finish();
}

// With 56-byte chunks, a 348-byte frame is six full chunks at offsets 0 to 280 plus 12 bytes at
// 336. Only that last chunk reaches byte 348 and publishes the frame.
void Firmware::StoreStreamChunk(std::size_t offset, std::span<const std::uint8_t> payload) {
    std::copy(payload.begin(), payload.end(), pendingFrame_.begin() + offset);
    // A chunk that reaches the end of the frame completes it; chunks the host dropped leave the
    // previous frame's bytes in place, as the LEDs would keep them.
    if (offset + payload.size() < kLightFrameSize) return;
    *MutableArea(MemoryArea::LightFrame) = pendingFrame_;
    ++counters_.lightFrames;
}

// Rejects with no change any report that is not 17 bytes long, does not start with 0xFF, names
// another driver or names a register outside 0xAA-0xAF; byte 3 is not checked.
bool Firmware::AcceptLedReport(std::span<const std::uint8_t> report) {
    auto* registers = MutableArea(MemoryArea::HeadsetLeds);
    if (!registers || report.size() != kHeadsetLedReportSize || report[0] != 0xFF) return false;
    const auto driver = std::find(kLedDrivers.begin(), kLedDrivers.end(), report[1]);
    const std::size_t reg = static_cast<std::size_t>(report[2] - kFirstLedRegister);
    if (driver == kLedDrivers.end() || report[2] < kFirstLedRegister || reg >= kLedRegisters)
        return false;
    // Laid out by driver index, then register, then seven values. Driver 0x44 (index 1) with
    // register 0xAC (2) gives (1 x 6 + 2) x 7 = 56, so report bytes 4-10 fill area bytes 56-62.
    const std::size_t at =
        (static_cast<std::size_t>(driver - kLedDrivers.begin()) * kLedRegisters + reg) * kLedValues;
    std::copy_n(report.begin() + 4, kLedValues, registers->begin() + at);
    ++counters_.ledReports;
    return true;
}

const std::vector<std::uint8_t>* Firmware::Area(MemoryArea area) const {
    for (const auto& region : regions_)
        if (region.area == area) return &region.bytes;
    return nullptr;
}

std::vector<std::uint8_t>* Firmware::MutableArea(MemoryArea area) {
    return const_cast<std::vector<std::uint8_t>*>(std::as_const(*this).Area(area));
}

// Same bounds rule as InRange but without the 56-byte cap; on failure nothing is written.
bool Firmware::Poke(MemoryArea area, std::size_t offset, std::span<const std::uint8_t> bytes) {
    auto* target = MutableArea(area);
    if (!target || offset > target->size() || bytes.size() > target->size() - offset) return false;
    std::copy(bytes.begin(), bytes.end(), target->begin() + offset);
    return true;
}

std::vector<MemoryArea> Firmware::Areas() const {
    std::vector<MemoryArea> out;
    for (const auto& region : regions_) out.push_back(region.area);
    return out;
}

std::uint8_t Firmware::ActiveProfile() const {
    return Area(MemoryArea::Config)->at(0);
}

// Profile times stride: with a stride of 128, profile 2 starts at 256.
std::size_t Firmware::ConfigBlockOffset(int profile) const {
    return static_cast<std::size_t>(profile) * configStride_;
}

int Firmware::KeyCount() const {
    return Area(MemoryArea::DeviceInfo)->at(info::kKeyCount);
}

// Three bytes per key: position 5 reads identity bytes 15-17.
std::optional<std::array<std::uint8_t, 3>> Firmware::KeyAt(int position) const {
    const auto* identity = Area(MemoryArea::IdentityMap);
    if (!identity || position < 0 || position >= KeyCount()) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(position) * 3;
    return std::array<std::uint8_t, 3>{(*identity)[at], (*identity)[at + 1], (*identity)[at + 2]};
}

// When unlinked, the device never sees the frame and its counters stay as they were. The reply
// echoes the request with status 0x00; only the command byte becomes 0xAA, or, for the link query,
// byte 8 becomes 0x00.
FrameBytes RelayThroughReceiver(Firmware& device, bool linked, const RequestFrame& request) {
    if (linked) return device.Execute(request);
    ReplyFrame reply(request);
    if (request.Command() == command::kLinkQuery) {
        const std::uint8_t state = kLinkDown;
        return reply.SetData(std::span(&state, 1)).Finish();
    }
    return reply.SetCommand(command::kLinkQuery).Finish();
}

}  // namespace korvan::devsim
