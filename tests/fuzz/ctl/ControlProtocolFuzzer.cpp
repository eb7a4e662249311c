// Arbitrary bytes as a korvanctl request (the program's side), a reply and an event (korvanctl's
// side): decoding never throws, and what it takes is encoded and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ctl/ControlProtocol.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace korvan::ctl;
    std::string error;
    if (const auto request = DecodeRequest(text, &error)) {
        Require(IsClientEndpointName(request->replyTo));
        const auto again = DecodeRequest(EncodeRequest(*request));
        Require(again && again->replyTo == request->replyTo && again->command == request->command &&
                again->device == request->device && again->arguments == request->arguments &&
                again->options == request->options);
    } else {
        Require(!error.empty());
    }
    if (const auto reply = DecodeReply(text)) {
        const auto again = DecodeReply(EncodeReply(*reply));
        Require(again && again->status == reply->status && again->text == reply->text);
    }
    if (const auto event = DecodeEvent(text)) {
        Require(event->isObject());
        Require(DecodeEvent(CompactJson(*event)).has_value());
    }
    return 0;
}
