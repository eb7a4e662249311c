#include "app/MessageRelay.h"

#include "app/AppMessages.h"
#include "platform/DebugLog.h"

namespace korvan::app {

void BusMessenger::Broadcast(std::string_view name, std::uint64_t wParam, std::int64_t lParam) {
    platform::BusMessage message{std::string(name), wParam, lParam, {}};
    platform::BroadcastBusMessage(folder_, message, ownEndpoint_);
}

bool BusMessenger::Send(std::string_view endpoint, const platform::BusMessage& message) {
    return platform::SendBusMessage(folder_, std::string(endpoint), message);
}

std::unique_ptr<platform::BusEndpoint> OpenRelayEndpoint(const std::filesystem::path& folder,
                                                         const std::string& name,
                                                         skin::IMessageLoop& loop,
                                                         skin::WindowHandle window) {
    return platform::BusEndpoint::Open(folder, name, [&loop, window](platform::BusMessage message) {
        if (!IsAcceptedFromOutside(message.name)) {
            platform::DebugOutput("app: bus message '" + message.name + "' ignored");
            return;
        }
        // The window may be gone by now, in which case the post reaches nothing.
        loop.PostMessage(window, skin::RegisterWindowMessage(message.name),
                         static_cast<skin::WPARAM>(message.wParam),
                         static_cast<skin::LPARAM>(message.lParam));
    });
}

}  // namespace korvan::app
