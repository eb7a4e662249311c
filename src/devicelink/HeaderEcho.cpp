/*
 * Learns, per route and per command code, whether the device's replies echo the request's length
 * and offset bytes, and uses that to decide whether a reply answers a request. A command starts
 * unknown and is accepted on its code until a request with a non-zero header shows whether it
 * echoes. Unreliable forces code-only matching; Forget resets everything to unknown.
 */
#include "devicelink/HeaderEcho.h"

#include <algorithm>

namespace korvan::devicelink {
namespace {

constexpr std::size_t kCommandByte = 3;
constexpr std::size_t kHeaderBegin = 4;  // length, offset low, offset high
constexpr std::size_t kHeaderEnd = 7;

}  // namespace

bool HeaderEcho::Answers(Route route, const std::uint8_t* request, const std::uint8_t* reply) {
    std::atomic<std::uint8_t>& state = At(route, request[kCommandByte]);
    const bool echoed =
        std::equal(reply + kHeaderBegin, reply + kHeaderEnd, request + kHeaderBegin);
    switch (state.load()) {
        case kEchoes:
            return echoed;
        case kCommandOnly:
            return true;
        default:
            break;
    }
    // An all-zero header says nothing: firmware that leaves bytes 4-6 clear matches it too.
    const bool telling =
        std::any_of(request + kHeaderBegin, request + kHeaderEnd, [](auto b) { return b != 0; });
    // The first telling request decides the state. For example, request bytes 38 00 00 answered
    // with 38 00 00 mean that, from then on, only echoing replies count.
    if (telling) state = echoed ? kEchoes : kCommandOnly;
    return true;
}

void HeaderEcho::Unreliable(Route route, std::uint8_t command) {
    At(route, command) = kCommandOnly;
}

void HeaderEcho::Forget() {
    for (auto& route : states_)
        for (auto& state : route) state = kUnknown;
}

}  // namespace korvan::devicelink
