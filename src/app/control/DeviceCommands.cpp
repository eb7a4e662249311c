// list: the attached devices with their state.
#include <algorithm>

#include "app/MainWnd.h"
#include "app/control/CommandRegistry.h"
#include "app/control/DeviceState.h"
#include "devices/DeviceBase.h"

namespace korvan::app::control {

namespace {

// Answers "list": each attached device of the host becomes one JSON entry in "devices" and,
// through DeviceLine, one text line, and both go to Done together.
void List(const std::shared_ptr<CommandCall>& call) {
    Json::Value devices(Json::arrayValue);
    std::string text;
    // Without a device host the array stays empty and the text falls to the sentence below.
    if (DeviceHost* host = call->Window().Devices()) {
        std::vector<devices::CTarnisUSBDevice*> attached;
        for (devices::CTarnisUSBDevice* device : host->AllDevices())
            if (IsAttached(*device)) attached.push_back(device);
        // In the catalogue's order, whatever order the tabs were made in.
        std::sort(attached.begin(), attached.end(),
                  [](auto* a, auto* b) { return a->Product() < b->Product(); });
        for (devices::CTarnisUSBDevice* device : attached) {
            const CDeviceOptionUI* tab = host->Selector().TabOf(*device);
            // "shown" is true only when the device has a selector tab and that tab is shown.
            Json::Value entry = DeviceEntry(*device, tab && tab->IsShown());
            text += DeviceLine(entry) + "\n";
            devices.append(entry);
        }
    }
    // Empty text means no entry was made, so the JSON array is empty too.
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
