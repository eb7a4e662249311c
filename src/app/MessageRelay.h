#pragma once
// The main window's link to other processes. IAppMessenger sends application-wide messages
// (tests record them); BusMessenger sends them over the platform message bus. OpenRelayEndpoint
// listens on the main window's bus endpoint and hands each accepted message to the UI thread as a
// window message of the same name.
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/ipc/MessageBus.h"
#include "skin/MessageLoop.h"

namespace korvan::app {

class IAppMessenger {
  public:
    virtual ~IAppMessenger() = default;
    // Posts a message to every other listening program.
    virtual void Broadcast(std::string_view name, std::uint64_t wParam, std::int64_t lParam) = 0;
    // Sends to the one program listening under `endpoint`; false when none does.
    virtual bool Send(std::string_view /*endpoint*/, const platform::BusMessage& /*message*/) {
        return false;
    }
};

class BusMessenger final : public IAppMessenger {
  public:
    BusMessenger(std::filesystem::path folder, std::string ownEndpoint)
        : folder_(std::move(folder)), ownEndpoint_(std::move(ownEndpoint)) {}
    void Broadcast(std::string_view name, std::uint64_t wParam, std::int64_t lParam) override;
    bool Send(std::string_view endpoint, const platform::BusMessage& message) override;

  private:
    std::filesystem::path folder_;
    std::string ownEndpoint_;
};

// Opens the bus endpoint `name` in `folder`; every accepted message it receives is posted to
// `window` through `loop` under this process's number for the name. Null when it cannot bind.
std::unique_ptr<platform::BusEndpoint> OpenRelayEndpoint(const std::filesystem::path& folder,
                                                         const std::string& name,
                                                         skin::IMessageLoop& loop,
                                                         skin::WindowHandle window);

}  // namespace korvan::app
