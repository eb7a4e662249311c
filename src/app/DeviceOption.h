#pragma once
// CDeviceOptionUI: one tab of the device selector. Its option "device_select" selects the
// device, its check box "synchro_device_select" marks it for synchronised lighting, and its
// pictures follow the device's kind. The tab also carries the device's link-watch timers.
#include <functional>
#include <string_view>

#include "devices/ConnectionMonitor.h"
#include "skin/Containers.h"
#include "skin/Labels.h"

namespace korvan::devices {
class CTarnisUSBDevice;
}

namespace korvan::app {

// Picture prefix and tooltip text key of a tab by the kind code handed to it.
struct TabPicture {
    std::string_view prefix;
    std::string_view tooltip;
};
TabPicture TabPictureFor(int kindCode, int variant);

// Timer ids on a tab.
enum TabTimerId : unsigned {
    kTimerAttach = 1000,
    kTimerRefresh = 1001,
    kTimerPower = 1005,
    kTimerLink = 1006,
    kTimerLinkPoll = 1007,
};

class CDeviceOptionUI : public skin::CHorizontalLayoutUI {
  public:
    static constexpr std::string_view kClassName = "DeviceOption";
    using TimerSink = std::function<void(CDeviceOptionUI& tab, devices::TabTimer timer)>;

    std::string_view GetClass() const override { return kClassName; }
    bool IsClass(std::string_view className) const override;
    void DoEvent(skin::TEventUI& event) override;

    void Bind(devices::CTarnisUSBDevice* device, int pagePosition, int powerPosition);
    devices::CTarnisUSBDevice* Device() const { return device_; }
    int PagePosition() const { return pagePosition_; }
    int PowerPosition() const { return powerPosition_; }

    // Pictures and tooltip for a kind code; a new tab shows the unknown device.
    void SetKindCode(int kindCode, int variant = 0);

    bool IsShown() const { return IsVisibleFlag(); }
    bool IsSelected() const;
    void SetSelected(bool selected);
    bool IsSyncMarked() const;
    void SetSyncMarked(bool marked);
    skin::COptionUI* SelectOption() const;
    skin::COptionUI* SyncCheck() const;

    // One-shot: the sink decides whether a timer runs again.
    void StartTimer(devices::TabTimer timer, unsigned delayMs);
    void StopTimers();
    void SetTimerSink(TimerSink sink) { sink_ = std::move(sink); }

  private:
    void UpdatePictures();

    devices::CTarnisUSBDevice* device_ = nullptr;
    int pagePosition_ = -1;
    int powerPosition_ = -1;
    std::string_view prefix_ = "unknow_";
    TimerSink sink_;
};

}  // namespace korvan::app
