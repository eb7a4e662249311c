#include "ctl/ControlClient.h"

#include "platform/Process.h"

namespace korvan::ctl {

ControlClient::ControlClient(std::filesystem::path busFolder, EventHandler onEvent)
    : busFolder_(std::move(busFolder)),
      name_("korvanctl-" + std::to_string(platform::CurrentProcessId())),
      onEvent_(std::move(onEvent)) {
    endpoint_ = platform::BusEndpoint::Open(
        busFolder_, name_, [this](platform::BusMessage message) { OnMessage(std::move(message)); });
}

ControlClient::~ControlClient() {
    endpoint_.reset();
}

bool ControlClient::ProgramRuns() const {
    // A message of no meaning: the program ignores names it does not know.
    return platform::SendBusMessage(busFolder_, std::string(kControlEndpoint),
                                    platform::BusMessage{"korvanctl ping", 0, 0, {}});
}

std::optional<Reply> ControlClient::Ask(Request request, std::chrono::milliseconds deadline,
                                        bool* noProgram) {
    if (noProgram) *noProgram = false;
    request.replyTo = name_;
    const std::string payload = EncodeRequest(request);
    const platform::BusMessage message{std::string(kRequestMessage), 0, 0,
                                       std::vector<std::uint8_t>(payload.begin(), payload.end())};
    if (!endpoint_ ||
        !platform::SendBusMessage(busFolder_, std::string(kControlEndpoint), message)) {
        if (noProgram) *noProgram = true;
        return std::nullopt;
    }
    if (!replied_.Wait(deadline)) return std::nullopt;
    std::lock_guard guard(lock_);
    return DecodeReply(*reply_);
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
    ControlClient probe(busFolder);
    platform::Event never(platform::ResetMode::Manual);
    while (std::chrono::steady_clock::now() < end) {
        if (probe.ProgramRuns()) return true;
        never.Wait(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace korvan::ctl
