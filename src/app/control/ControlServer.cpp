#include "app/control/ControlServer.h"

#include <algorithm>

#include "app/MainWnd.h"
#include "devices/DeviceBase.h"
#include "platform/DebugLog.h"

namespace korvan::app::control {

ControlServer::ControlServer(CMainWnd& window, skin::IMessageLoop& loop,
                             std::filesystem::path busFolder, CommandRegistry registry)
    : window_(window),
      loop_(loop),
      busFolder_(std::move(busFolder)),
      registry_(std::move(registry)) {}

namespace {

constexpr const char* kProgramEnds = "the program ends";

}  // namespace

ControlServer::~ControlServer() {
    endpoint_.reset();  // no more requests
    Close();
    window_.Answers().SetScript(nullptr);
    current_.reset();
}

void ControlServer::Close() {
    if (closed_) return;
    closed_ = true;
    if (readyTimer_) loop_.KillTimer(*std::exchange(readyTimer_, std::nullopt));
    // A waiting command's timer holds the command: refusing it ends the wait while the loop
    // and the window it refers to are still there.
    if (const std::shared_ptr<CommandCall> call = current_) call->Refuse(kProgramEnds);
    std::deque<ctl::Request> queued;
    queued.swap(queue_);
    for (const ctl::Request& request : queued)
        Reply(request.replyTo, {ctl::ExitCode::Refused, {}, kProgramEnds});
}

bool ControlServer::Listen() {
    std::weak_ptr<int> alive = alive_;
    endpoint_ =
        platform::BusEndpoint::Open(busFolder_, std::string(ctl::kControlEndpoint),
                                    [this, alive](platform::BusMessage message) {
                                        if (message.name != ctl::kRequestMessage) return;
                                        loop_.Post([this, alive, data = std::move(message.data)] {
                                            if (alive.lock()) OnRequest(data);
                                        });
                                    });
    return endpoint_ != nullptr;
}

void ControlServer::OnRequest(const std::vector<std::uint8_t>& payload) {
    std::string error;
    const std::string text(payload.begin(), payload.end());
    std::optional<ctl::Request> request = ctl::DecodeRequest(text, &error);
    if (!request) {
        platform::DebugOutput("ctl: request refused: " + error);
        return;  // without a valid endpoint there is nobody to answer
    }
    if (closed_) return Reply(request->replyTo, {ctl::ExitCode::Refused, {}, kProgramEnds});
    queue_.push_back(std::move(*request));
    if (!current_) RunNext();
}

void ControlServer::SetReadiness(std::function<bool()> ready, std::chrono::milliseconds patience) {
    ready_ = std::move(ready);
    readyDeadline_ = loop_.Now() + static_cast<std::uint64_t>(patience.count());
}

void ControlServer::RunNext() {
    if (ready_ && !queue_.empty() && !ready_() && loop_.Now() < readyDeadline_) {
        // Asked right after the start: the devices attached by then are not found yet.
        if (!readyTimer_) {
            std::weak_ptr<int> alive = alive_;
            readyTimer_ = loop_.SetTimer(20, [this, alive] {
                if (!alive.lock()) return;
                loop_.KillTimer(*std::exchange(readyTimer_, std::nullopt));
                RunNext();
            });
        }
        return;
    }
    ready_ = nullptr;  // once ready, always
    while (!current_ && !queue_.empty()) {
        ctl::Request request = std::move(queue_.front());
        queue_.pop_front();
        Run(std::move(request));
    }
}

void ControlServer::Run(ctl::Request request) {
    platform::DebugOutput("ctl: " + request.command);
    const ctl::CommandSpec* row = ctl::FindCommand(request.command);
    if (!row) {
        return Reply(request.replyTo, {ctl::ExitCode::Usage,
                                       {},
                                       "unknown command '" + request.command +
                                           "': this program and korvanctl differ in version"});
    }
    if (request.command == "watch") {
        if (std::none_of(watchers_.begin(), watchers_.end(),
                         [&](const Watcher& w) { return w.endpoint == request.replyTo; }))
            watchers_.push_back({request.replyTo, std::nullopt});
        return Reply(request.replyTo, {ctl::ExitCode::Done, Json::Value(Json::objectValue),
                                       "watching; stop with Ctrl+C"});
    }
    const std::string endpoint = request.replyTo;
    std::weak_ptr<int> alive = alive_;
    auto call = std::make_shared<CommandCall>(std::move(request), *row, window_, loop_,
                                              [this, alive, endpoint](const ctl::Reply& reply) {
                                                  if (!alive.lock()) return;
                                                  window_.Answers().SetScript(nullptr);
                                                  Reply(endpoint, reply);
                                                  // The call ends after its handler has returned:
                                                  // the next one starts on a new turn.
                                                  loop_.Post([this, alive] {
                                                      if (!alive.lock()) return;
                                                      current_.reset();
                                                      RunNext();
                                                  });
                                              });
    current_ = call;
    window_.Answers().SetScript(&call->Answers());
    if (row->devices != ctl::kNoDevice && !call->Device()) return;  // refused, and why
    const unsigned kind = row->devices == ctl::kNoDevice
                              ? 0u
                              : 1u << static_cast<unsigned>(call->Device()->Product());
    const CommandHandler* handler = registry_.Find(call->Request().command, kind);
    if (!handler) {
        const std::string what =
            kind == 0 ? std::string() : " for the " + std::string(DeviceWord(*call->Device()));
        return call->Refuse("'" + call->Request().command + "' is not available" + what +
                            " in this version of the program");
    }
    (*handler)(call);
    // A handler that neither answered nor waits would hold every later command back.
    if (!call->Finished() && !call->Waiting())
        call->Refuse("'" + call->Request().command +
                     "' gave no answer: this is a fault of the program, please report it");
}

void ControlServer::Reply(const std::string& endpoint, const ctl::Reply& reply) {
    std::string payload = ctl::EncodeReply(reply);
    if (payload.size() > kMaxPayload) {
        payload = ctl::EncodeReply({ctl::ExitCode::Refused,
                                    {},
                                    "the answer is too large to send: ask for less, or export "
                                    "to a file"});
    }
    switch (Send(endpoint, ctl::kReplyMessage, std::move(payload))) {
        case platform::BusDelivery::Delivered:
            break;
        case platform::BusDelivery::Full:
            platform::DebugOutput("ctl: the reply to " + endpoint +
                                  " was dropped: it reads nothing");
            break;
        case platform::BusDelivery::Gone:
            platform::DebugOutput("ctl: the reply found nobody at " + endpoint);
            break;
    }
}

void ControlServer::Publish(Json::Value event, std::string text) {
    event["text"] = std::move(text);
    const std::string payload = ctl::CompactJson(event);
    for (auto watcher = watchers_.begin(); watcher != watchers_.end();)
        watcher = Keep(*watcher, Send(watcher->endpoint, ctl::kEventMessage, payload))
                      ? std::next(watcher)
                      : watchers_.erase(watcher);
}

bool ControlServer::Keep(Watcher& watcher, platform::BusDelivery delivery) {
    switch (delivery) {
        case platform::BusDelivery::Delivered:
            watcher.fullSince.reset();
            return true;
        case platform::BusDelivery::Full: {
            const std::uint64_t now = loop_.Now();
            if (!watcher.fullSince) watcher.fullSince = now;
            if (now - *watcher.fullSince < static_cast<std::uint64_t>(kWatcherPatience.count()))
                return true;
            platform::DebugOutput("ctl: watcher " + watcher.endpoint +
                                  " dropped: it took no event for " +
                                  std::to_string(kWatcherPatience.count() / 1000) + " s");
            return false;
        }
        case platform::BusDelivery::Gone:
            return false;
    }
    return false;
}

platform::BusDelivery ControlServer::Send(const std::string& endpoint, std::string_view name,
                                          std::string payload) {
    return platform::DeliverBusMessage(
        busFolder_, endpoint,
        platform::BusMessage{std::string(name), 0, 0,
                             std::vector<std::uint8_t>(payload.begin(), payload.end())});
}

}  // namespace korvan::app::control
