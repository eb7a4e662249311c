#pragma once
// CTarnisMousePadDevice: the lighted mouse pad's device object and page. It follows the pad's
// on-board profile through the 21-byte lighting block, writes the profile's lighting back, reads
// the power status and animates the pad's LEDs on the page. The headset shares all of it.
#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "devices/DeviceBase.h"
#include "devices/pad/PadConfigBlock.h"
#include "devices/pad/PadPanels.h"

namespace korvan::devices {

class CTarnisMousePadDevice : public CTarnisUSBDevice {
  public:
    static constexpr std::string_view kClassName = "TarnisMousePadDevice";

    explicit CTarnisMousePadDevice(DeviceContext context);
    std::string_view GetClass() const override { return kClassName; }

    void SetLightPanel(pad::IPadLightPanel* panel) { lightPanel_ = panel; }

    void LoadFromDevice() override;
    void OnDeviceChanged() override;
    void ApplyProfile() override;
    void RefreshLightPanel() override;
    void SetLightParameters(std::uint32_t word1, std::uint32_t word2, std::uint32_t option1,
                            std::uint32_t option2, std::uint32_t option3) override;
    // Always 1: the pad reports nothing back.
    int ReadSettings();
    int WriteSettings(int block, int slotByte, int mouseByte59 = 1, int width = 0,
                      int height = 0) override;
    void RefreshPower() override;

    pad::PadConfigBlock KeptBlock() const;
    pad::PadConfigBlock PreviousBlock() const;

  protected:
    CTarnisMousePadDevice(catalog::Product product, DeviceContext context,
                          std::unique_ptr<storage::CBasicProfiledata> profile);
    void BindPageControls() override;
    effects::LightRecord PreviewLight() const override;
    const storage::LightModeLists& Modes();
    void ReadDeviceInfo();

  private:
    mutable std::mutex blockLock_;  // the light thread reads mode and speed
    pad::PadConfigBlock kept_{};
    pad::PadConfigBlock previous_{};
    std::array<std::uint8_t, devicelink::kDeviceInfoSize> deviceInfo_{};
    std::optional<storage::LightModeLists> modes_;
    pad::IPadLightPanel* lightPanel_ = nullptr;
    std::unique_ptr<PageLightPanel> pagePanel_;  // the page's own lighting panel
};

}  // namespace korvan::devices
