#pragma once
// The program's end of korvanctl: listens on the control endpoint of the product's bus (the bus
// admits only the same user), carries out one command at a time on the UI thread through the
// registered handlers, answers each request on its sender's endpoint, and sends events to every
// korvanctl that watches.
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/control/CommandRegistry.h"
#include "platform/ipc/MessageBus.h"
#include "skin/MessageLoop.h"

namespace korvan::app {
class CMainWnd;
}

namespace korvan::app::control {

class ControlServer {
  public:
    // Replies and events larger than this are refused: a datagram of the bus holds no more.
    static constexpr std::size_t kMaxPayload = 200 * 1024;
    // A watcher that takes no event for this long (stopped, or its output not read) is dropped.
    static constexpr std::chrono::milliseconds kWatcherPatience{5000};

    ControlServer(CMainWnd& window, skin::IMessageLoop& loop, std::filesystem::path busFolder,
                  CommandRegistry registry);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Opens the control endpoint; false when it cannot be bound.
    bool Listen();
    // Commands wait until `ready` holds (the devices attached at start-up have been found), but
    // not longer than `patience` after this call.
    void SetReadiness(std::function<bool()> ready, std::chrono::milliseconds patience);
    // A request as it came off the bus (UI thread).
    void OnRequest(const std::vector<std::uint8_t>& payload);
    // Sends an event to every watcher (UI thread) without waiting for any: a watcher whose
    // queue is full misses the event, and is dropped when it stays full for kWatcherPatience;
    // a watcher that is gone is dropped.
    void Publish(Json::Value event, std::string text);
    std::size_t WatcherCount() const { return watchers_.size(); }
    // The program begins to end (the window and the loop still live): the command under way,
    // the queued ones and every later one are refused with "the program ends", so that none
    // waits on into the teardown.
    void Close();

  private:
    struct Watcher {
        std::string endpoint;
        std::optional<std::uint64_t> fullSince;  // loop time of the first event it missed
    };

    void RunNext();
    void Run(ctl::Request request);
    void Reply(const std::string& endpoint, const ctl::Reply& reply);
    platform::BusDelivery Send(const std::string& endpoint, std::string_view name,
                               std::string payload);
    // Whether the watcher stays on the list after this delivery.
    bool Keep(Watcher& watcher, platform::BusDelivery delivery);

    CMainWnd& window_;
    skin::IMessageLoop& loop_;
    std::filesystem::path busFolder_;
    CommandRegistry registry_;
    std::function<bool()> ready_;
    std::uint64_t readyDeadline_ = 0;
    std::optional<skin::TimerId> readyTimer_;
    std::deque<ctl::Request> queue_;
    std::shared_ptr<CommandCall> current_;
    std::vector<Watcher> watchers_;
    bool closed_ = false;
    std::unique_ptr<platform::BusEndpoint> endpoint_;
    // Work posted from the endpoint's thread runs only while this lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace korvan::app::control
