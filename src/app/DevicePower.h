#pragma once
// CMpDevicePowerUI: a device's power card. It shows the power status a device reads (battery
// percentage, charge state, wireless route, and for the mouse pad the phone on it); a card
// whose layout lacks one of its controls shows nothing.
#include <cstdint>
#include <span>
#include <string_view>

#include "skin/Containers.h"

namespace korvan::app {

class CMpDevicePowerUI : public skin::CHorizontalLayoutUI {
  public:
    static constexpr std::string_view kClassName = "MpDevicePower";

    std::string_view GetClass() const override { return kClassName; }
    bool IsClass(std::string_view className) const override;

    // The device-kind code of the card's device (1 keyboard, 2 mouse, 3 mouse pad).
    void SetKindCode(int kindCode) { kindCode_ = kindCode; }
    // Up to 64 status bytes: 0 percentage, 1 charge state, 3 wireless, 5 phone (mouse pad).
    void SetPowerStatus(std::span<const std::uint8_t> status);

  private:
    int kindCode_ = 0;
};

}  // namespace korvan::app
