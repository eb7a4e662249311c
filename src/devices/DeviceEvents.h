#pragma once
// What happens to a device that programs watching the application want to know: it came or
// went, it moved between cable and receiver, or it changed its own profile, DPI stage or
// settings. Reported on the UI thread.
#include <functional>

#include "catalog/DeviceCatalog.h"

namespace korvan::devices {

enum class DeviceEventKind {
    Attached,
    Lost,
    RouteSwitched,
    ProfileSwitched,
    DpiStageSwitched,
    SettingsChanged
};

struct DeviceEvent {
    DeviceEventKind kind = DeviceEventKind::SettingsChanged;
    catalog::Product product = catalog::Product::Keyboard;
    bool viaReceiver = false;  // Attached, RouteSwitched
    int value = -1;            // ProfileSwitched: on-board profile; DpiStageSwitched: stage
};

using DeviceEventSink = std::function<void(const DeviceEvent&)>;

}  // namespace korvan::devices
