#include "app/DevicePower.h"

#include <array>
#include <optional>
#include <string>

#include "devices/PowerStatus.h"
#include "skin/PaintManager.h"
#include "skin/Slider.h"

namespace korvan::app {
namespace {

struct PhoneRow {
    std::uint8_t code;
    std::string_view name;  // tooltip key and picture name
};
constexpr std::array kPhones = {PhoneRow{1, "Phone_type_iphone"}, PhoneRow{2, "Phone_type_samsung"},
                                PhoneRow{3, "Phone_type_other"}};
constexpr std::string_view kNoPhone = "Phone_type_no_device";
constexpr std::string_view kUnknownPercent = "--%";

std::string PowerPicture(std::string_view name) {
    return "file='power/" + std::string(name) + ".png'";
}

}  // namespace

bool CMpDevicePowerUI::IsClass(std::string_view className) const {
    return className == kClassName || CHorizontalLayoutUI::IsClass(className);
}

void CMpDevicePowerUI::SetPowerStatus(std::span<const std::uint8_t> status) {
    skin::CPaintManagerUI* pm = GetManager();
    if (!pm || status.size() < 6) return;
    auto find = [&](std::string_view name) { return pm->FindSubControlByName(this, name); };
    skin::CControlUI* value = find("device_power_value");
    skin::CControlUI* wireless = find("device_wuxian_logo");
    auto* progress = dynamic_cast<skin::CProgressUI*>(find("device_Power_progress"));
    skin::CControlUI* state = find("device_power_status");
    skin::CControlUI* phone = find("device_phone_type");
    if (!value || !wireless || !progress || !state || !phone) return;

    // A percentage the device cannot mean is shown as unknown, with no gauge.
    const std::optional<int> percent = devices::BatteryPercent(status);
    value->SetText(percent ? std::to_string(*percent) + "%" : std::string(kUnknownPercent));
    progress->SetValue(percent ? devices::kFullBattery - *percent : 0);
    const bool viaReceiver = status[3] != 0;
    if (kindCode_ == 1 || kindCode_ == 2) wireless->SetVisible(viaReceiver);
    switch (status[1]) {
        case 0:
            state->SetBkImage(PowerPicture("powered"));
            progress->SetVisible(true);
            break;
        case 1:
            state->SetBkImage(PowerPicture("powering"));
            progress->SetVisible(!viaReceiver);
            break;
        case 2:
            state->SetBkImage(PowerPicture("power"));
            progress->SetVisible(true);
            break;
        default:
            break;
    }
    if (!percent) progress->SetVisible(false);
    if (kindCode_ == 3) {
        std::string_view name = kNoPhone;
        for (const PhoneRow& row : kPhones)
            if (row.code == status[5]) name = row.name;
        phone->SetVisible(true);
        phone->SetToolTip(std::string(name));
        phone->SetBkImage(PowerPicture(name));
    }
}

}  // namespace korvan::app
