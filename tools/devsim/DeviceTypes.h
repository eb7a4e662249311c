#pragma once
// The simulated products and the USB routes that reach them: names for the command line, and the
// identity (vendor, product, interface) each route shows to the host.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::devsim {

enum class DeviceKind { Keyboard, Mouse, MousePad, Headset };
// Cable: the device's own USB interface. Receiver: the 2.4 GHz dongle that relays to it.
enum class Route { Cable, Receiver };

inline constexpr DeviceKind kAllDevices[] = {DeviceKind::Keyboard, DeviceKind::Mouse,
                                             DeviceKind::MousePad, DeviceKind::Headset};

struct RouteIdentity {
    std::uint16_t vendorId;
    std::uint16_t productId;
    std::uint16_t version;
    std::uint8_t interfaceNumber;
};

// The route's USB identity, or nullopt when the device cannot be reached that way
// (the mouse pad and the headset have no receiver).
std::optional<RouteIdentity> IdentityOf(DeviceKind device, Route route);
bool HasRoute(DeviceKind device, Route route);

std::string_view NameOf(DeviceKind device);
std::string_view NameOf(Route route);
std::optional<DeviceKind> ParseDevice(std::string_view name);
std::optional<Route> ParseRoute(std::string_view name);

}  // namespace korvan::devsim
