#pragma once
// One korvanctl command being carried out in the program: its request, the device it acts on,
// the answers given in the user's place, and its one reply. A command that waits for the page
// (a timer, a busy state, a write on a later loop turn) continues with When().
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <json/value.h>

#include "app/AnswerRouter.h"
#include "ctl/CommandTable.h"
#include "ctl/ControlProtocol.h"
#include "skin/MessageLoop.h"

namespace korvan::devices {
class CTarnisUSBDevice;
}

namespace korvan::app {
class CMainWnd;
}

namespace korvan::app::control {

class CommandCall : public std::enable_shared_from_this<CommandCall> {
  public:
    using FinishFn = std::function<void(const ctl::Reply&)>;
    static constexpr std::chrono::milliseconds kDefaultDeadline{60000};

    CommandCall(ctl::Request request, const ctl::CommandSpec& row, CMainWnd& window,
                skin::IMessageLoop& loop, FinishFn finish);
    ~CommandCall();
    CommandCall(const CommandCall&) = delete;
    CommandCall& operator=(const CommandCall&) = delete;

    const ctl::Request& Request() const { return request_; }
    const ctl::CommandSpec& Row() const { return row_; }
    const std::vector<std::string>& Arguments() const { return request_.arguments; }
    // The argument at `index`, empty when not given.
    const std::string& Argument(std::size_t index) const;
    std::optional<std::string> Option(std::string_view name) const;
    CMainWnd& Window() { return window_; }
    skin::IMessageLoop& Loop() { return loop_; }
    ScriptedAnswers& Answers() { return answers_; }

    // The device the request names, or the only attached device the command serves. Refuses
    // the command (and returns null) when there is none or more than one to choose from. The
    // server resolves it before the handler runs, so a handler's call finds it.
    devices::CTarnisUSBDevice* Device();

    void Done(Json::Value result, std::string text);
    void Refuse(std::string reason);
    // Refuses with what the page told the user, when it told anything; else with `fallback`.
    void RefuseWithNotices(std::string fallback);
    bool Finished() const { return finished_; }
    // A continuation waits for a later loop turn.
    bool Waiting() const { return waitTimer_.has_value(); }

    // Runs `then` on a later turn of the loop once `ready` holds; refuses with `late` when it
    // does not hold within `deadline`.
    void When(std::function<bool()> ready, std::function<void()> then, std::string late,
              std::chrono::milliseconds deadline = kDefaultDeadline);

  private:
    devices::CTarnisUSBDevice* Resolve();
    void Finish(const ctl::Reply& reply);
    void StopWaiting();

    ctl::Request request_;
    const ctl::CommandSpec& row_;
    CMainWnd& window_;
    skin::IMessageLoop& loop_;
    FinishFn finish_;
    ScriptedAnswers answers_;
    std::optional<skin::TimerId> waitTimer_;
    std::optional<devices::CTarnisUSBDevice*> device_;  // resolved once
    bool finished_ = false;
};

using CommandHandler = std::function<void(const std::shared_ptr<CommandCall>&)>;

// The product's word for a device ("keyboard", "mouse", "pad", "headset").
std::string_view DeviceWord(const devices::CTarnisUSBDevice& device);
// Whether the device is attached now (its command channel is open).
bool IsAttached(devices::CTarnisUSBDevice& device);

}  // namespace korvan::app::control
