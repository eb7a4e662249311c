/*
 * Turns Request and Reply values into one-line JSON payloads and back, and reads event payloads.
 * Every decoder goes through ParseObject, which accepts only a JSON object and turns jsoncpp's
 * exceptions into nullopt, so malformed input never escapes as an exception. Encoders build a
 * Json::Value tree and write it with CompactJson. DecodeRequest checks the version and the reply
 * endpoint before it reads any other member, and stops at the first member of the wrong type.
 */
#include "ctl/ControlProtocol.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace korvan::ctl {

namespace {

// Parses `text` as one JSON document with comments dropped; any parse error, thrown exception or
// non-object document gives nullopt.
std::optional<Json::Value> ParseObject(std::string_view text) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // The same limit as the stored files: deeply nested garbage must not exhaust the stack.
    builder["stackLimit"] = 256;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
            return std::nullopt;
    } catch (const Json::Exception&) {
        return std::nullopt;  // past the stack limit jsoncpp throws instead of failing
    }
    // A valid array or scalar document is refused here too, so callers can index members without
    // checking the root's type first.
    if (!value.isObject()) return std::nullopt;
    return value;
}

std::string Write(const Json::Value& value, const char* indent) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = indent;
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

}  // namespace

std::string CompactJson(const Json::Value& value) {
    return Write(value, "");
}

std::string StyledJson(const Json::Value& value) {
    return Write(value, "  ");
}

std::string EncodeRequest(const Request& request) {
    Json::Value root(Json::objectValue);
    root["version"] = kProtocolVersion;
    root["reply"] = request.replyTo;
    root["command"] = request.command;
    // An empty device is left out, so the program sees a missing member.
    if (!request.device.empty()) root["device"] = request.device;
    Json::Value arguments(Json::arrayValue);
    for (const std::string& argument : request.arguments) arguments.append(argument);
    root["arguments"] = arguments;
    Json::Value options(Json::objectValue);
    for (const auto& [name, value] : request.options) options[name] = value;
    root["options"] = options;
    return CompactJson(root);
}

std::optional<Request> DecodeRequest(std::string_view payload, std::string* error) {
    // Stores the reason only when the caller passed a string, and gives the nullopt every failing
    // check returns.
    const auto fail = [error](const char* why) -> std::optional<Request> {
        if (error) *error = why;
        return std::nullopt;
    };
    const std::optional<Json::Value> root = ParseObject(payload);
    if (!root) return fail("not a JSON object");
    // Members are read through a const value, so a missing one reads as null: a request without
    // "version", or with "1" as a string, fails here.
    if (!(*root)["version"].isInt() || (*root)["version"].asInt() != kProtocolVersion)
        return fail("another version of korvanctl: use the one installed with the program");
    Request request;
    const Json::Value& reply = (*root)["reply"];
    // The endpoint must pass IsClientEndpointName, so a reply is never addressed to a name outside
    // its character set or length.
    if (!reply.isString() || !IsClientEndpointName(reply.asString()))
        return fail("no endpoint to answer to");
    request.replyTo = reply.asString();
    const Json::Value& command = (*root)["command"];
    const Json::Value& device = (*root)["device"];
    const Json::Value& arguments = (*root)["arguments"];
    const Json::Value& options = (*root)["options"];
    if (!command.isString()) return fail("no command");
    // Device, arguments and options may be absent (null); any other wrong type fails the whole
    // request. Iterating a null arguments value, or asking a null options value for its member
    // names, yields nothing.
    if (!device.isNull() && !device.isString()) return fail("device is not a word");
    if (!arguments.isNull() && !arguments.isArray()) return fail("arguments are not a list");
    if (!options.isNull() && !options.isObject()) return fail("options are not an object");
    request.command = command.asString();
    if (device.isString()) request.device = device.asString();
    for (const Json::Value& argument : arguments) {
        if (!argument.isString()) return fail("an argument is not a string");
        request.arguments.push_back(argument.asString());
    }
    for (const std::string& name : options.getMemberNames()) {
        if (!options[name].isString()) return fail("an option's value is not a string");
        request.options[name] = options[name].asString();
    }
    return request;
}

std::string EncodeReply(const Reply& reply) {
    Json::Value root(Json::objectValue);
    // Only Done is ok; every other status, Usage and NoProgram included, is sent as its number
    // with the text under "error".
    root["ok"] = reply.status == ExitCode::Done;
    if (reply.status == ExitCode::Done) {
        root["result"] = reply.result;
        root["text"] = reply.text;
    } else {
        root["status"] = static_cast<int>(reply.status);
        root["error"] = reply.text;
    }
    return CompactJson(root);
}

std::optional<Reply> DecodeReply(std::string_view payload) {
    const std::optional<Json::Value> root = ParseObject(payload);
    if (!root || !(*root)["ok"].isBool()) return std::nullopt;
    Reply reply;
    if ((*root)["ok"].asBool()) {
        // The result is taken as it is and may be any JSON, null when absent.
        reply.result = (*root)["result"];
        if ((*root)["text"].isString()) reply.text = (*root)["text"].asString();
        return reply;
    }
    // A missing or non-integer status counts as 1; any number but Usage's 2 becomes Refused, so a
    // sent 3 comes back as Refused, not NoProgram.
    const int status = (*root)["status"].isInt() ? (*root)["status"].asInt() : 1;
    reply.status =
        status == static_cast<int>(ExitCode::Usage) ? ExitCode::Usage : ExitCode::Refused;
    reply.text = (*root)["error"].isString() ? (*root)["error"].asString() : std::string();
    return reply;
}

std::optional<Json::Value> DecodeEvent(std::string_view payload) {
    return ParseObject(payload);
}

bool IsClientEndpointName(std::string_view name) {
    // Bytes are checked one by one: "korvanctl-1234" passes, while "a/b", "" or a 65-character
    // name fail, as does any non-ASCII byte.
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace korvan::ctl
