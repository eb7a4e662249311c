#include "app/DeviceLighting.h"

#include "app/LightCommit.h"
#include "devices/DeviceBase.h"
#include "panels/LightControl.h"

namespace korvan::app {

namespace fx = devices::effects;

panels::CLightControlUI* LightPanelOf(const devices::CTarnisUSBDevice& device) {
    return device.LightPanel();
}

fx::LightRecord LightOf(const devices::CTarnisUSBDevice& device) {
    const auto words = device.GetLightParameters();
    const auto byte = [](std::uint32_t word, int i) {
        return static_cast<std::uint8_t>(word >> (8 * i));
    };
    fx::LightRecord light;
    light.lightMode = byte(words[0], 0);
    light.brightness = byte(words[0], 1);
    light.speed = byte(words[0], 2);
    light.direction = byte(words[0], 3);
    light.colourful = byte(words[1], 0);
    light.red = byte(words[1], 1);
    light.green = byte(words[1], 2);
    light.blue = byte(words[1], 3);
    return light;
}

void BasicDeviceLighting::Commit(devices::CTarnisUSBDevice& device, const fx::LightRecord& light,
                                 ScreenSize screen) {
    const auto word = [](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
        return a | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16 |
               static_cast<std::uint32_t>(d) << 24;
    };
    const auto words = device.GetLightParameters();
    device.SetLightParameters(word(light.lightMode, light.brightness, light.speed, light.direction),
                              word(light.colourful, light.red, light.green, light.blue), words[2],
                              words[3], words[4]);
    if (panels::CLightControlUI* panel = device.LightPanel())
        panel->ShowLightInfo(CurrentLight(device));
    FinishLight(device, screen);
}

std::uint8_t BasicDeviceLighting::OldLightMode(const devices::CTarnisUSBDevice& device) const {
    const auto it = oldModes_.find(&device);
    return it == oldModes_.end() ? 1 : it->second;
}

void BasicDeviceLighting::RememberOldLightMode(devices::CTarnisUSBDevice& device,
                                               std::uint8_t mode) {
    oldModes_[&device] = mode;
}

}  // namespace korvan::app
