#include "audiolight/RecorderLink.h"

#include "platform/DebugLog.h"

namespace korvan::audiolight {

bool BusRecorderChannel::Find() {
    std::error_code error;
    return std::filesystem::is_socket(folder_ / (std::string(kRecorderName) + ".sock"), error);
}

bool BusRecorderChannel::Send(const platform::BusMessage& message) {
    return platform::SendBusMessage(folder_, std::string(kRecorderName), message);
}

RecorderLink::RecorderLink(IRecorderChannel& channel, std::string ownEndpoint, std::int64_t ownId)
    : channel_(channel), ownEndpoint_(std::move(ownEndpoint)), ownId_(ownId) {}

bool RecorderLink::Command(RecorderCommand command, std::int64_t param,
                           std::vector<std::uint8_t> payload) {
    const platform::BusMessage message{std::string(kCommandMessage),
                                       static_cast<std::uint64_t>(command), param,
                                       std::move(payload)};
    if (channel_.Send(message)) return true;
    // A recorder that stopped listening is looked for again by the next start sequence.
    known_ = false;
    return false;
}

void RecorderLink::StartSequence(bool captureWanted, const std::vector<std::uint8_t>& styleColour) {
    wanted_ = captureWanted;
    known_ = channel_.Find();
    if (!known_) return;
    const std::vector<std::uint8_t> self(ownEndpoint_.begin(), ownEndpoint_.end());
    if (!Command(RecorderCommand::Attach, ownId_, self)) return;
    if (!Command(RecorderCommand::Arm, 0)) return;
    if (!styleColour.empty()) SendStyleColour(styleColour);
    if (known_ && wanted_) Command(RecorderCommand::Send, 0);
    platform::DebugOutput(wanted_ ? "audiolight: recorder started, capturing"
                                  : "audiolight: recorder attached, idle");
}

void RecorderLink::StopSequence() {
    known_ = channel_.Find();
    if (!known_) return;
    if (Command(RecorderCommand::StopSend, 0) && Command(RecorderCommand::Disarm, 0))
        Command(RecorderCommand::Detach, 0);
    known_ = false;
    wanted_ = false;
}

void RecorderLink::SetCaptureWanted(bool wanted) {
    if (wanted == wanted_) return;
    wanted_ = wanted;
    if (!known_) return;
    Command(wanted ? RecorderCommand::Send : RecorderCommand::StopSend, 0);
    platform::DebugOutput(wanted ? "audiolight: capture on" : "audiolight: capture off");
}

void RecorderLink::SendColourLevel(RecorderCommand command, std::int32_t level) {
    if (known_) Command(command, level);
}

void RecorderLink::SendStyleColour(const std::vector<std::uint8_t>& payload) {
    if (!known_) return;
    const platform::BusMessage message{std::string(kCopyDataMessage),
                                       static_cast<std::uint64_t>(CopyDataKind::StyleColour),
                                       ownId_, payload};
    if (!channel_.Send(message)) known_ = false;
}

}  // namespace korvan::audiolight
