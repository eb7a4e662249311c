/*
 * Turns a device, or an event that happened to one, into a JSON object, and turns such an object
 * into one line of text for a person. DeviceEntry gathers route, link, battery and profile from
 * the device, while DeviceLine reads nothing but the entry's fields, so the text cannot say more
 * than the JSON. EventEntry names the event kind from a table and adds only the field that kind
 * carries, and EventLine picks its sentence by the event word. The helpers in the unnamed
 * namespace are reachable from this file alone.
 */
#include "app/control/DeviceState.h"

#include <optional>

#include "app/control/CommandCall.h"
#include "devices/DeviceBase.h"
#include "devices/PowerStatus.h"
#include "panels/DeviceProfile.h"

namespace korvan::app::control {

namespace {

using devices::DeviceEventKind;

const char* RouteWord(bool viaReceiver) {
    return viaReceiver ? "receiver" : "cable";
}

std::string_view ProductWord(catalog::Product product) {
    const auto index = static_cast<std::size_t>(product);
    // A product value past the end of the words table gets "device" rather than reading beyond it.
    return index < std::size(ctl::kDeviceWords) ? ctl::kDeviceWords[index] : "device";
}

// The power view's bytes: 0 percentage, 1 charge state, 5 the pad's phone.
Json::Value Battery(const devices::CTarnisUSBDevice& device) {
    const std::vector<std::uint8_t>& status = device.LastPowerStatus();
    // Without a battery view, or with fewer than six status bytes, the battery is null, and
    // DeviceLine then leaves the battery part out because the value is not an object.
    if (!device.HasBatteryView() || status.size() < 6) return Json::Value();
    static constexpr const char* kCharge[] = {"mains", "charging", "battery"};
    Json::Value battery(Json::objectValue);
    // null: the device reported a percentage it cannot mean
    const std::optional<int> percent = devices::BatteryPercent(status);
    battery["percent"] = percent ? Json::Value(*percent) : Json::Value();
    // A charge byte past the table's end, such as 3, gives "unknown".
    battery["charge"] = status[1] < std::size(kCharge) ? kCharge[status[1]] : "unknown";
    if (device.Product() == catalog::Product::MousePad) {
        static constexpr const char* kPhones[] = {"none", "iphone", "samsung", "other"};
        // Only the pad reports a phone; a byte past the table's end, such as 4, reads as "none".
        battery["phone"] = status[5] < std::size(kPhones) ? kPhones[status[5]] : "none";
    }
    return battery;
}

struct EventName {
    DeviceEventKind kind;
    const char* word;
};
// A kind missing from this table leaves the entry without "event"; EventLine then reads an empty
// word and falls through to the settings sentence.
constexpr EventName kEventNames[] = {
    {DeviceEventKind::Attached, "attached"},         {DeviceEventKind::Lost, "lost"},
    {DeviceEventKind::RouteSwitched, "route"},       {DeviceEventKind::ProfileSwitched, "profile"},
    {DeviceEventKind::DpiStageSwitched, "dpiStage"}, {DeviceEventKind::SettingsChanged, "settings"},
};

// The current profile as the profile panel names it (the file's identifier without a panel).
std::string ProfileName(const devices::CTarnisUSBDevice& device) {
    if (const panels::CDeviceProfileUI* panel = device.ProfilePanel()) {
        const int index = panel->GetSelectedIndex();
        // A negative index, taken here as nothing selected, or one past the panel's names falls
        // back to the device's own profile name.
        if (index >= 0 && static_cast<std::size_t>(index) < panel->Names().size())
            return panel->Names()[static_cast<std::size_t>(index)];
    }
    return device.GetProfileName();
}

}  // namespace

Json::Value DeviceEntry(devices::CTarnisUSBDevice& device, bool shown) {
    Json::Value entry(Json::objectValue);
    entry["device"] = std::string(DeviceWord(device));
    entry["route"] = RouteWord(device.CommandChannel().viaReceiver());
    // By cable a device is as linked as it is attached; behind the receiver the radio decides.
    entry["linked"] = !device.CommandChannel().viaReceiver() || device.IsLinked();
    entry["shown"] = shown;
    entry["battery"] = Battery(device);
    entry["profile"] = ProfileName(device);
    return entry;
}

// Built from the entry alone: for a cable device D with a null percent, charging, on profile
// "Work", the line is: D  cable  linked  battery --% (charging)  profile "Work".
std::string DeviceLine(const Json::Value& entry) {
    std::string line = entry["device"].asString() + "  " + entry["route"].asString() + "  " +
                       (entry["linked"].asBool() ? "linked" : "no link");
    if (const Json::Value& battery = entry["battery"]; battery.isObject()) {
        const Json::Value& percent = battery["percent"];
        line += "  battery " + (percent.isInt() ? std::to_string(percent.asInt()) : "--") + "% (" +
                battery["charge"].asString() + ")";
        if (battery.isMember("phone")) line += "  phone " + battery["phone"].asString();
    }
    line += "  profile \"" + entry["profile"].asString() + "\"";
    return line;
}

Json::Value EventEntry(const devices::DeviceEvent& event) {
    Json::Value entry(Json::objectValue);
    for (const EventName& name : kEventNames)
        if (name.kind == event.kind) entry["event"] = name.word;
    entry["device"] = std::string(ProductWord(event.product));
    // Only attached and route events carry a route; the profile and DPI events pass event.value on
    // as "slot" or "stage".
    switch (event.kind) {
        case DeviceEventKind::Attached:
        case DeviceEventKind::RouteSwitched:
            entry["route"] = RouteWord(event.viaReceiver);
            break;
        case DeviceEventKind::ProfileSwitched:
            entry["slot"] = event.value;
            break;
        case DeviceEventKind::DpiStageSwitched:
            entry["stage"] = event.value;
            break;
        case DeviceEventKind::Lost:
        case DeviceEventKind::SettingsChanged:
            break;
    }
    return entry;
}

std::string EventLine(const Json::Value& entry) {
    const std::string device = entry["device"].asString();
    const std::string event = entry["event"].asString();
    if (event == "attached") return device + " attached (" + entry["route"].asString() + ")";
    if (event == "lost") return device + " lost";
    // Any route word other than "cable" reads as the receiver.
    if (event == "route")
        return device + " now reached by " +
               (entry["route"].asString() == "cable" ? "cable" : "the receiver");
    if (event == "profile")
        return device + " switched to its on-board profile " +
               std::to_string(entry["slot"].asInt());
    if (event == "dpiStage")
        return device + " switched to DPI stage " + std::to_string(entry["stage"].asInt());
    // Also reached by an entry whose event word matches none of the words above.
    return device + " settings changed on the device";
}

}  // namespace korvan::app::control
