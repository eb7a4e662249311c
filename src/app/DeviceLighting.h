#pragma once
// How the main window changes a device's lighting from outside the device's own page (game
// events, synchronised lighting): the light state as a record, and the seam that shows it in the
// device's lighting panel, stores it in its profile, applies it and writes it to the device.
#include <cstdint>
#include <map>

#include "app/WindowPlacement.h"
#include "devices/effects/LightRecords.h"

namespace korvan::devices {
class CTarnisUSBDevice;
}

namespace korvan::panels {
class CLightControlUI;
}

namespace korvan::app {

// The lighting panel on a device's page, or null.
panels::CLightControlUI* LightPanelOf(const devices::CTarnisUSBDevice& device);

// The first eight light fields of a device's current light state.
devices::effects::LightRecord LightOf(const devices::CTarnisUSBDevice& device);

class IDeviceLighting {
  public:
    virtual ~IDeviceLighting() = default;
    // Sets the light state, shows it in the lighting panel, saves and applies the profile and
    // writes the settings to the device (with the screen size the device's settings carry).
    virtual void Commit(devices::CTarnisUSBDevice& device,
                        const devices::effects::LightRecord& light, ScreenSize screen) = 0;
    // The mode a game event replaced, kept in the profile's light record.
    virtual std::uint8_t OldLightMode(const devices::CTarnisUSBDevice& device) const = 0;
    virtual void RememberOldLightMode(devices::CTarnisUSBDevice& device, std::uint8_t mode) = 0;
};

// The light state, shown in the device's lighting panel, stored in its profile, applied and
// written as the device's kind does it. The replaced mode is kept here (1 when none was kept).
class BasicDeviceLighting final : public IDeviceLighting {
  public:
    void Commit(devices::CTarnisUSBDevice& device, const devices::effects::LightRecord& light,
                ScreenSize screen) override;
    std::uint8_t OldLightMode(const devices::CTarnisUSBDevice& device) const override;
    void RememberOldLightMode(devices::CTarnisUSBDevice& device, std::uint8_t mode) override;

  private:
    std::map<const devices::CTarnisUSBDevice*, std::uint8_t> oldModes_;
};

}  // namespace korvan::app
