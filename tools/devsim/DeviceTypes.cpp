/*
 * Finds devices and routes by linear scans of two constant tables. One table has a row for each
 * reachable device and route pair, holding its USB identity; the other has one name per device
 * kind. Parsing accepts the table names plus the aliases "pad" and "dongle".
 */
#include "devsim/DeviceTypes.h"

#include <array>

namespace korvan::devsim {
namespace {

struct RouteRow {
    DeviceKind device;
    Route route;
    RouteIdentity identity;
};

// The identity fields are vendor, product, version and interface. Only the keyboard and mouse have
// Receiver rows, so for any other pairing IdentityOf returns nullopt.
constexpr std::array kRoutes{
    RouteRow{DeviceKind::Keyboard, Route::Cable, {0x320F, 0x5055, 0x0105, 1}},
    RouteRow{DeviceKind::Keyboard, Route::Receiver, {0x320F, 0x5088, 0x0102, 1}},
    RouteRow{DeviceKind::Mouse, Route::Cable, {0x320F, 0x50EF, 0x0103, 1}},
    RouteRow{DeviceKind::Mouse, Route::Receiver, {0x320F, 0x221D, 0x0102, 1}},
    RouteRow{DeviceKind::MousePad, Route::Cable, {0x320F, 0x1004, 0x0101, 1}},
    RouteRow{DeviceKind::Headset, Route::Cable, {0x0C76, 0x1630, 0x0100, 3}},
};

struct DeviceName {
    DeviceKind device;
    std::string_view name;
};

constexpr std::array kDeviceNames{
    DeviceName{DeviceKind::Keyboard, "keyboard"},
    DeviceName{DeviceKind::Mouse, "mouse"},
    DeviceName{DeviceKind::MousePad, "mousepad"},
    DeviceName{DeviceKind::Headset, "headset"},
};

}  // namespace

std::optional<RouteIdentity> IdentityOf(DeviceKind device, Route route) {
    for (const auto& row : kRoutes)
        if (row.device == device && row.route == route) return row.identity;
    return std::nullopt;
}

bool HasRoute(DeviceKind device, Route route) {
    return IdentityOf(device, route).has_value();
}

std::string_view NameOf(DeviceKind device) {
    for (const auto& row : kDeviceNames)
        if (row.device == device) return row.name;
    // An unlisted value is named "?" instead of failing.
    return "?";
}

std::string_view NameOf(Route route) {
    // Any value other than Cable is named "receiver".
    return route == Route::Cable ? "cable" : "receiver";
}

std::optional<DeviceKind> ParseDevice(std::string_view name) {
    for (const auto& row : kDeviceNames)
        if (row.name == name) return row.device;
    if (name == "pad") return DeviceKind::MousePad;
    return std::nullopt;
}

std::optional<Route> ParseRoute(std::string_view name) {
    if (name == "cable") return Route::Cable;
    if (name == "receiver" || name == "dongle") return Route::Receiver;
    return std::nullopt;
}

}  // namespace korvan::devsim
