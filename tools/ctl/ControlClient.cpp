#include "ctl/ControlClient.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/Process.h"

namespace korvan::ctl {

namespace {

const std::string kControl(kControlEndpoint);

// Tells the program's socket from one a program started later binds under the same name.
std::optional<std::pair<dev_t, ino_t>> IdentityOf(const std::filesystem::path& socket) {
    struct stat info {};
    if (::lstat(socket.c_str(), &info) != 0) return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

platform::BusMessage RequestMessage(const Request& request) {
    const std::string payload = EncodeRequest(request);
    return {std::string(kRequestMessage), 0, 0,
            std::vector<std::uint8_t>(payload.begin(), payload.end())};
}

}  // namespace

bool ProgramRuns(const std::filesystem::path& busFolder) {
    return platform::BusEndpointAnswers(busFolder, kControl);
}

ControlClient::ControlClient(std::filesystem::path busFolder, EventHandler onEvent)
    : busFolder_(std::move(busFolder)), name_(EndpointName()), onEvent_(std::move(onEvent)) {
    endpoint_ = platform::BusEndpoint::Open(
        busFolder_, name_, [this](platform::BusMessage message) { OnMessage(std::move(message)); });
}

ControlClient::~ControlClient() {
    endpoint_.reset();
}

std::string ControlClient::EndpointName() {
    return "korvanctl-" + std::to_string(platform::CurrentProcessId());
}

bool ControlClient::ProgramRuns() const {
    return ctl::ProgramRuns(busFolder_);
}

std::optional<Reply> ControlClient::Ask(Request request, std::chrono::milliseconds deadline,
                                        AskFailure* failure) {
    const auto fail = [failure](AskFailure why) -> std::optional<Reply> {
        if (failure) *failure = why;
        return std::nullopt;
    };
    request.replyTo = name_;
    const std::filesystem::path control = platform::BusSocketPath(busFolder_, kControl);
    const auto program = IdentityOf(control);
    if (!endpoint_ || !program) return fail(AskFailure::NoProgram);
    switch (SendRequest(RequestMessage(request))) {
        case platform::BusDelivery::Delivered:
            break;
        case platform::BusDelivery::Full:
            return fail(AskFailure::NoAnswer);  // it does not read its requests
        case platform::BusDelivery::Gone:
            return fail(AskFailure::NoProgram);
    }
    // A program that ends meanwhile never answers: look every little while whether its
    // endpoint is still the one asked and still listens.
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return fail(AskFailure::NoAnswer);
        if (replied_.Wait(std::min(left, kLivenessCheck))) break;
        // A reply sent just before the end still counts.
        if ((IdentityOf(control) != program || !ProgramRuns()) &&
            !replied_.Wait(std::chrono::milliseconds(0)))
            return fail(AskFailure::ProgramEnded);
    }
    std::lock_guard guard(lock_);
    return DecodeReply(*reply_);
}

bool ControlClient::Post(Request request) {
    request.replyTo = name_;
    return SendRequest(RequestMessage(request)) == platform::BusDelivery::Delivered;
}

platform::BusDelivery ControlClient::SendRequest(const platform::BusMessage& message) {
    constexpr auto kPatience = std::chrono::seconds(2);
    const auto end = std::chrono::steady_clock::now() + kPatience;
    platform::Event never(platform::ResetMode::Manual);
    for (;;) {
        const platform::BusDelivery delivery =
            platform::DeliverBusMessage(busFolder_, kControl, message);
        // The program's endpoint thread empties its queue at once unless the program is stopped.
        if (delivery != platform::BusDelivery::Full || std::chrono::steady_clock::now() >= end)
            return delivery;
        never.Wait(std::chrono::milliseconds(20));
    }
}

void ControlClient::OnMessage(platform::BusMessage message) {
    const std::string payload(message.data.begin(), message.data.end());
    if (message.name == kReplyMessage) {
        std::lock_guard guard(lock_);
        if (reply_) return;  // one reply a request
        reply_ = payload;
        replied_.Set();
    } else if (message.name == kEventMessage && onEvent_) {
        onEvent_(payload);
    }
}

bool StartProgram(const std::filesystem::path& busFolder, std::chrono::milliseconds deadline) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path program = self.parent_path() / "korvan-k7";
    if (error || !std::filesystem::exists(program)) {
        const auto found = platform::FindProgramOnPath("korvan-k7");
        if (!found) return false;
        program = *found;
    }
    // The program outlives korvanctl: it must not hold korvanctl's output (a pipe) open.
    if (!platform::StartDetachedProgram(program, {"--minimized"}, platform::DetachedStreams::Null))
        return false;
    // The program opens its control endpoint once its window is up.
    const auto end = std::chrono::steady_clock::now() + deadline;
    platform::Event never(platform::ResetMode::Manual);
    while (std::chrono::steady_clock::now() < end) {
        if (ProgramRuns(busFolder)) return true;
        never.Wait(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace korvan::ctl
