#pragma once
// How a change of a device's light settings reaches each kind of device: one row per product
// with where the kind keeps its light settings, how it stores them (its profile follows), and
// the settings write it makes. The lighting panel's handlers and the shared effects both commit
// through it.
#include <span>
#include <string_view>

#include "app/WindowPlacement.h"
#include "catalog/DeviceCatalog.h"
#include "storage/ProfileRecords.h"

namespace korvan::devices {
class CTarnisUSBDevice;
}

namespace korvan::app {

struct LightKindRow {
    catalog::Product product;
    storage::LightRecord (*read)(const devices::CTarnisUSBDevice& device);
    // The settings into the device object and its profile.
    void (*store)(devices::CTarnisUSBDevice& device, const storage::LightRecord& light);
    // The kind's settings write; 1 written.
    int (*write)(devices::CTarnisUSBDevice& device, ScreenSize screen);
    // Told to the user when the device refuses the write; empty: only logged.
    std::string_view refusedText;
    // Modes that switch the device's own reaction to sound on, with style mode - first; -1 none.
    int firstVoiceMode = -1;
    int lastVoiceMode = -1;
};

std::span<const LightKindRow> LightKindTable();
const LightKindRow& LightKindOf(const devices::CTarnisUSBDevice& device);

// The device's light settings as its kind keeps them.
storage::LightRecord CurrentLight(const devices::CTarnisUSBDevice& device);

// Stores the settings, saves the profile, applies it (the preview follows) and writes the
// settings to the device; the write's result (1 written).
int CommitLight(devices::CTarnisUSBDevice& device, const storage::LightRecord& light,
                ScreenSize screen);
// The same for settings already stored on the device object.
int FinishLight(devices::CTarnisUSBDevice& device, ScreenSize screen);

}  // namespace korvan::app
