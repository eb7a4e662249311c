#include "app/DeviceOption.h"

#include <array>
#include <string>

#include "skin/PaintManager.h"

namespace korvan::app {
namespace {

struct TimerRow {
    devices::TabTimer timer;
    unsigned id;
};
constexpr std::array kTimerIds = {
    TimerRow{devices::TabTimer::Attach, kTimerAttach},
    TimerRow{devices::TabTimer::Refresh, kTimerRefresh},
    TimerRow{devices::TabTimer::Power, kTimerPower},
    TimerRow{devices::TabTimer::Link, kTimerLink},
    TimerRow{devices::TabTimer::LinkPoll, kTimerLinkPoll},
};

std::string Picture(std::string_view prefix, std::string_view state) {
    return "file='common/device_ico/" + std::string(prefix) + "device_" + std::string(state) +
           ".png'";
}

}  // namespace

TabPicture TabPictureFor(int kindCode, int variant) {
    switch (kindCode) {
        case 1:
            return {"kb_", "kb_device_name_text"};
        case 2:
            return {"ms_", "ms_device_name_text"};
        case 3:
            return variant == 1 ? TabPicture{"soft_mp_", "soft_mp_device_name_text"}
                                : TabPicture{"hard_mp_", "hard_mp_device_name_text"};
        case 4:
        case 7:
            return {"hd_", "hd_device_name_text"};
        case 5:
            return {"hub_", "hub_device_name_text"};
        default:
            return {"unknow_", "unknow_device_name_text"};
    }
}

bool CDeviceOptionUI::IsClass(std::string_view className) const {
    return className == kClassName || CHorizontalLayoutUI::IsClass(className);
}

void CDeviceOptionUI::Bind(devices::CTarnisUSBDevice* device, int pagePosition, int powerPosition) {
    device_ = device;
    pagePosition_ = pagePosition;
    powerPosition_ = powerPosition;
    UpdatePictures();
}

skin::COptionUI* CDeviceOptionUI::SelectOption() const {
    skin::CPaintManagerUI* pm = GetManager();
    return pm ? dynamic_cast<skin::COptionUI*>(
                    pm->FindSubControlByName(const_cast<CDeviceOptionUI*>(this), "device_select"))
              : nullptr;
}

skin::COptionUI* CDeviceOptionUI::SyncCheck() const {
    skin::CPaintManagerUI* pm = GetManager();
    return pm ? dynamic_cast<skin::COptionUI*>(pm->FindSubControlByName(
                    const_cast<CDeviceOptionUI*>(this), "synchro_device_select"))
              : nullptr;
}

void CDeviceOptionUI::SetKindCode(int kindCode, int variant) {
    const TabPicture picture = TabPictureFor(kindCode, variant);
    prefix_ = picture.prefix;
    if (skin::COptionUI* option = SelectOption()) option->SetToolTip(std::string(picture.tooltip));
    UpdatePictures();
}

bool CDeviceOptionUI::IsSelected() const {
    const skin::COptionUI* option = SelectOption();
    return option && option->IsSelected();
}

void CDeviceOptionUI::SetSelected(bool selected) {
    if (skin::COptionUI* option = SelectOption()) option->Selected(selected, false);
}

bool CDeviceOptionUI::IsSyncMarked() const {
    const skin::COptionUI* check = SyncCheck();
    return check && check->IsSelected();
}

void CDeviceOptionUI::SetSyncMarked(bool marked) {
    if (skin::COptionUI* check = SyncCheck()) check->Selected(marked, false);
    UpdatePictures();
}

void CDeviceOptionUI::UpdatePictures() {
    skin::COptionUI* option = SelectOption();
    if (!option) return;
    const bool synced = IsSyncMarked();
    option->SetNormalImage(Picture(prefix_, synced ? "synchro_normal" : "normal"));
    option->SetImage("selectedimage", Picture(prefix_, synced ? "synchro_selected" : "selected"));
}

void CDeviceOptionUI::StartTimer(devices::TabTimer timer, unsigned delayMs) {
    skin::CPaintManagerUI* pm = GetManager();
    if (!pm) return;
    for (const TimerRow& row : kTimerIds)
        if (row.timer == timer) pm->SetTimer(this, row.id, delayMs);
}

void CDeviceOptionUI::StopTimers() {
    if (skin::CPaintManagerUI* pm = GetManager()) pm->KillTimer(this);
}

void CDeviceOptionUI::DoEvent(skin::TEventUI& event) {
    if (event.Type == skin::UIEvent::Timer) {
        for (const TimerRow& row : kTimerIds) {
            if (row.id != event.wParam) continue;
            if (skin::CPaintManagerUI* pm = GetManager()) pm->KillTimer(this, row.id);
            if (sink_) sink_(*this, row.timer);
            return;
        }
    }
    CHorizontalLayoutUI::DoEvent(event);
}

}  // namespace korvan::app
