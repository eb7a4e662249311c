/*
 * Decides which requests get a simulated failure and shapes the reply that goes with it. FaultPlan
 * keeps its faults in insertion order. Take hands out the first one that matches, once that
 * entry's skips are used up. AnswerWithFault then returns the device's own reply, or alters,
 * replaces or withholds it according to the fault kind.
 */
#include "devsim/Faults.h"

#include <array>

namespace korvan::devsim {
namespace {

struct KindName {
    FaultKind kind;
    std::string_view name;
};

constexpr std::array kKindNames{
    KindName{FaultKind::Refuse, "refuse"},    KindName{FaultKind::Unreachable, "unreachable"},
    KindName{FaultKind::NoReply, "no-reply"}, KindName{FaultKind::Garbled, "garbled"},
    KindName{FaultKind::Short, "short"},      KindName{FaultKind::WrongEcho, "wrong-echo"},
};

constexpr std::size_t kShortReplySize = 8;

bool Matches(const Fault& fault, DeviceKind device, Route route, std::uint8_t command) {
    // An unset filter matches anything.
    return (!fault.device || *fault.device == device) && (!fault.route || *fault.route == route) &&
           (!fault.command || *fault.command == command);
}

// An echo that is neither the request's code nor the unreachable code.
std::uint8_t OtherCode(std::uint8_t code) {
    // The value wraps in eight bits, so 0xFF becomes 0x00, and the link-query code is skipped.
    std::uint8_t other = static_cast<std::uint8_t>(code + 1);
    if (other == command::kLinkQuery) ++other;
    return other;
}

Report Garble(const FrameBytes& reply, std::uint8_t requested) {
    Report out(reply.begin(), reply.end());
    // Deterministic noise (xorshift), so a failing test can be replayed.
    std::uint32_t x = 0x9E3779B9u ^ reply[1] ^ (static_cast<std::uint32_t>(reply[2]) << 8);
    for (std::size_t i = 1; i < out.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<std::uint8_t>(x);
    }
    // Byte 3 is the echoed command. It is moved off both the requested code and the link-query
    // code that Unreachable uses.
    if (out[3] == requested || out[3] == command::kLinkQuery) out[3] = OtherCode(requested);
    return out;
}

}  // namespace

std::string_view NameOf(FaultKind kind) {
    for (const auto& row : kKindNames)
        if (row.kind == kind) return row.name;
    return "?";
}

std::optional<FaultKind> ParseFaultKind(std::string_view name) {
    for (const auto& row : kKindNames)
        if (row.name == name) return row.kind;
    return std::nullopt;
}

void FaultPlan::Add(const Fault& fault) {
    // A count of zero or less becomes -1, which Take never counts down, so the entry never
    // expires.
    entries_.push_back(Entry{fault, fault.skip, fault.count > 0 ? fault.count : -1});
}

std::optional<Fault> FaultPlan::Take(DeviceKind device, Route route, std::uint8_t command) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!Matches(it->fault, device, route, command)) continue;
        // Skips are counted per entry, and later entries can still match while one is skipping.
        // Example: skip 2, count 1 fires on the third matching request and then removes the entry.
        if (it->skipLeft > 0) {
            --it->skipLeft;
            continue;
        }
        Fault fault = it->fault;
        if (it->usesLeft > 0 && --it->usesLeft == 0) entries_.erase(it);
        return fault;
    }
    return std::nullopt;
}

std::optional<Report> AnswerWithFault(const std::optional<Fault>& fault,
                                      const RequestFrame& request,
                                      const std::function<FrameBytes()>& device) {
    const auto asReport = [](const FrameBytes& f) { return Report(f.begin(), f.end()); };
    if (!fault) return asReport(device());
    switch (fault->kind) {
        case FaultKind::Refuse:
            // Refuse and Unreachable build the reply from the request alone, so the device never
            // runs it.
            return asReport(ReplyFrame(request).SetStatus(fault->refusalStatus).Finish());
        case FaultKind::Unreachable:
            return asReport(ReplyFrame(request).SetCommand(command::kLinkQuery).Finish());
        case FaultKind::NoReply:
            // The device still runs the request, so its changes take effect even though no reply
            // is returned.
            device();
            return std::nullopt;
        case FaultKind::Garbled:
            return Garble(device(), request.Command());
        case FaultKind::Short: {
            Report out = asReport(device());
            out.resize(kShortReplySize);
            return out;
        }
        case FaultKind::WrongEcho: {
            FrameBytes reply = device();
            reply[3] = OtherCode(request.Command());
            SealFrame(reply);
            return asReport(reply);
        }
    }
    return std::nullopt;
}

}  // namespace korvan::devsim
