#pragma once
// Faults injected on demand into the device's answers: refusals, unreachable replies, lost,
// garbled or short replies and wrong echoes, for chosen frames (by device, route, command, and
// how many matching frames to let through first).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/DeviceTypes.h"
#include "devsim/Frame.h"

namespace korvan::devsim {

enum class FaultKind {
    Refuse,       // status byte = refusalStatus; the frame is not carried out
    Unreachable,  // reply with command code 0xAA; the frame is not carried out
    NoReply,      // the frame is carried out but its reply is lost
    Garbled,      // carried out; the reply's bytes after the report id are noise (never the echo)
    Short,        // carried out; the reply is cut to its first 8 bytes
    WrongEcho,    // carried out; the reply echoes another command code
};

std::string_view NameOf(FaultKind kind);
std::optional<FaultKind> ParseFaultKind(std::string_view name);

struct Fault {
    FaultKind kind = FaultKind::Refuse;
    std::uint8_t refusalStatus = status::kRejected;  // 0xFF or 0xFE
    std::optional<DeviceKind> device;
    std::optional<Route> route;
    std::optional<std::uint8_t> command;
    int skip = 0;   // matching frames let through before the fault starts
    int count = 1;  // frames affected; 0 = every matching frame until cleared
};

// The faults waiting for frames, consumed in the order they were added.
class FaultPlan {
  public:
    void Add(const Fault& fault);
    void Clear() { entries_.clear(); }
    bool Empty() const { return entries_.empty(); }
    // The fault that applies to this frame, if any; uses it up.
    std::optional<Fault> Take(DeviceKind device, Route route, std::uint8_t command);

  private:
    struct Entry {
        Fault fault;
        int skipLeft;
        int usesLeft;  // < 0: unlimited
    };
    std::vector<Entry> entries_;
};

using Report = std::vector<std::uint8_t>;

// Lets `device` handle the request unless the fault stops it, and shapes the reply the host
// reads. nullopt: no reply at all.
std::optional<Report> AnswerWithFault(const std::optional<Fault>& fault,
                                      const RequestFrame& request,
                                      const std::function<FrameBytes()>& device);

}  // namespace korvan::devsim
