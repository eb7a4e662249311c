// list: the attached devices with their state.
#include "app/MainWnd.h"
#include "app/control/CommandRegistry.h"
#include "devices/DeviceBase.h"

namespace korvan::app::control {

namespace {

void List(const std::shared_ptr<CommandCall>& call) {
    Json::Value devices(Json::arrayValue);
    std::string text;
    if (DeviceHost* host = call->Window().Devices()) {
        for (devices::CTarnisUSBDevice* device : host->AllDevices()) {
            if (!IsAttached(*device)) continue;
            Json::Value entry(Json::objectValue);
            entry["device"] = std::string(DeviceWord(*device));
            entry["linked"] = device->IsLinked();
            entry["profile"] = device->GetProfileName();
            devices.append(entry);
            text += std::string(DeviceWord(*device)) + "  " +
                    (device->IsLinked() ? "linked" : "no link") + "  profile \"" +
                    device->GetProfileName() + "\"\n";
        }
    }
    if (text.empty()) text = "no device is attached\n";
    Json::Value result(Json::objectValue);
    result["devices"] = devices;
    call->Done(result, text);
}

}  // namespace

void AddDeviceCommands(CommandRegistry& registry) {
    registry.Add("list", List);
}

}  // namespace korvan::app::control
