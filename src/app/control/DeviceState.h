#pragma once
// How korvanctl describes a device and what happens to it: the device list's entries and the
// events a watcher receives, as JSON and as a line for a person.
#include <string>

#include <json/value.h>

#include "devices/DeviceEvents.h"

namespace korvan::devices {
class CTarnisUSBDevice;
}

namespace korvan::app::control {

// {"device", "route", "linked", "battery" (null or {"percent", "charge"[, "phone"]}), "profile",
//  "shown"} and its line.
Json::Value DeviceEntry(devices::CTarnisUSBDevice& device, bool shown);
std::string DeviceLine(const Json::Value& entry);

// {"event": "attached" | "lost" | "route" | "profile" | "dpiStage" | "settings", "device",
//  ["route"], ["slot"], ["stage"]} and its line.
Json::Value EventEntry(const devices::DeviceEvent& event);
std::string EventLine(const Json::Value& entry);

}  // namespace korvan::app::control
