#pragma once
// What korvanctl and the running program say to each other over the product's message bus.
// korvanctl listens on an endpoint of its own and sends a request to the program's control
// endpoint; the program answers there with one reply, and for "watch" with events until the
// endpoint is gone. Every payload is one JSON object (UTF-8).
//
// Request: {"version": 1, "reply": "korvanctl-1234", "command": "light set", "device": "keyboard"
// (optional),
//           "arguments": ["..."], "options": {"mode": "3", ...}}
// Reply:   {"ok": true, "result": <any JSON>, "text": "what a person reads"}
//       or {"ok": false, "status": 1, "error": "what happened and what to do"}
// Event:   {"event": "attached", "device": "keyboard", ..., "text": "..."}
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

namespace korvan::ctl {

inline constexpr int kProtocolVersion = 1;
// The program's control endpoint on the bus.
inline constexpr std::string_view kControlEndpoint = "KORVAN K7 control";
// Bus message names.
inline constexpr std::string_view kRequestMessage = "korvanctl request";
inline constexpr std::string_view kReplyMessage = "korvanctl reply";
inline constexpr std::string_view kEventMessage = "korvanctl event";

// korvanctl's exit codes.
enum class ExitCode : int { Done = 0, Refused = 1, Usage = 2, NoProgram = 3 };

struct Request {
    std::string replyTo;  // the sender's endpoint, where the reply and events go
    std::string command;
    std::string device;  // empty: the program chooses (see the README)
    std::vector<std::string> arguments;
    std::map<std::string, std::string> options;
};

struct Reply {
    ExitCode status = ExitCode::Done;
    Json::Value result;  // null when there is nothing to give back
    std::string text;    // Done: what a person reads; otherwise the reason
};

std::string EncodeRequest(const Request& request);
// Nullopt for anything that is not a request of this version; `error` says why.
std::optional<Request> DecodeRequest(std::string_view payload, std::string* error = nullptr);

std::string EncodeReply(const Reply& reply);
std::optional<Reply> DecodeReply(std::string_view payload);
// An event as it came off the bus: any JSON object; nullopt for anything else.
std::optional<Json::Value> DecodeEvent(std::string_view payload);

// A reply endpoint named by a request becomes a socket's file name: only letters, digits, '-'
// and '_', 1-64 characters.
bool IsClientEndpointName(std::string_view name);

// One JSON object on one line (events, --json output).
std::string CompactJson(const Json::Value& value);
// Indented JSON for a person.
std::string StyledJson(const Json::Value& value);

}  // namespace korvan::ctl
