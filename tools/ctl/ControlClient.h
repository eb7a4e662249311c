#pragma once
// korvanctl's link to the running program: an endpoint of its own on the product's bus, one
// request sent to the program's control endpoint, and the reply (and, for watch, the events)
// that come back to it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ctl/ControlProtocol.h"
#include "platform/Event.h"
#include "platform/ipc/MessageBus.h"

namespace korvan::ctl {

// Why a request got no reply.
enum class AskFailure {
    NoProgram,     // nobody listens on the control endpoint
    ProgramEnded,  // the program went away while the command ran
    NoAnswer,      // no reply within the deadline
};

class ControlClient {
  public:
    using EventHandler = std::function<void(const std::string& payload)>;
    // How often a waiting request looks whether the program still listens.
    static constexpr std::chrono::milliseconds kLivenessCheck{250};

    // Listens on EndpointName() in `busFolder`; events go to `onEvent` (its thread).
    ControlClient(std::filesystem::path busFolder, EventHandler onEvent = {});
    ~ControlClient();

    // "korvanctl-<pid>": this process's endpoint.
    static std::string EndpointName();
    // Whether the bus endpoint could be opened.
    bool Ready() const { return endpoint_ != nullptr; }
    // Whether a program listens on the control endpoint.
    bool ProgramRuns() const;
    // Sends the request and waits for the reply; nullopt when nobody listens, the program
    // ended meanwhile or no reply came within `deadline` (`failure` tells which).
    std::optional<Reply> Ask(Request request, std::chrono::milliseconds deadline,
                             AskFailure* failure = nullptr);

    // Sends the request without waiting; its reply, after Ask's, is ignored. False when nobody
    // took it.
    bool Post(Request request);

  private:
    void OnMessage(platform::BusMessage message);
    // Sends, giving a control endpoint whose queue is full a moment to take it.
    platform::BusDelivery SendRequest(const platform::BusMessage& message);

    std::filesystem::path busFolder_;
    std::string name_;
    EventHandler onEvent_;
    std::mutex lock_;
    std::optional<std::string> reply_;
    platform::Event replied_{platform::ResetMode::Manual};
    std::unique_ptr<platform::BusEndpoint> endpoint_;
};

// Whether a program listens on the control endpoint in `busFolder`.
bool ProgramRuns(const std::filesystem::path& busFolder);

// Starts korvan-k7 (beside this program, else on PATH) hidden in the tray and waits until its
// control endpoint answers; false when it could not be started or did not come up in time.
bool StartProgram(const std::filesystem::path& busFolder, std::chrono::milliseconds deadline);

}  // namespace korvan::ctl
