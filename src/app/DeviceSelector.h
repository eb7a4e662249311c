#pragma once
// The device selector of the main window: one tab per device object in "device_select_layout",
// the device pages in "device_switch" and their power views in "device_power_switch". It shows,
// hides and selects tabs, keeps the no-device notice and the synchronised-lighting marks in step
// and answers which device is selected.
#include <functional>
#include <memory>
#include <vector>

#include "app/DeviceOption.h"
#include "skin/PaintManager.h"

namespace korvan::devices {
class CTarnisUSBDevice;
}

namespace korvan::app {

struct SelectorHooks {
    // Told whether more than one tab is visible (lighting panels offer synchronised lighting).
    std::function<void(bool severalVisible)> onSeveralVisible;
    // Before a selected tab is hidden because its device went away: close popups, stop a
    // macro recording.
    std::function<void()> beforeLosingSelection;
    // After a tab was shown or hidden, with the number of visible tabs.
    std::function<void(int visible)> onVisibleCount;
};

class DeviceSelector {
  public:
    DeviceSelector(skin::CPaintManagerUI& pm, SelectorHooks hooks);

    // Finds the containers; false when the layout lacks one.
    bool Bind();
    // Puts a device's page, power card (none for a device without a battery) and tab (hidden)
    // into their containers and binds the tab to them; tabs stay in device-table order
    // whatever the order of adding. Null when a container is missing.
    CDeviceOptionUI* AddDevice(std::unique_ptr<devices::CTarnisUSBDevice> page,
                               std::unique_ptr<skin::CControlUI> powerCard,
                               std::unique_ptr<CDeviceOptionUI> tab, int deviceIndex);

    void ShowTab(CDeviceOptionUI& tab, bool visible, bool select);
    // The tab's device went away: when it was the selected one, the first other visible tab
    // is selected after it hides.
    void HideLostTab(CDeviceOptionUI& tab);
    // "device_select" chose this tab.
    void Select(CDeviceOptionUI& tab);
    void SelectPrevious();
    void SelectNext();

    CDeviceOptionUI* SelectedTab() const;
    devices::CTarnisUSBDevice* SelectedDevice() const;
    CDeviceOptionUI* TabOf(const devices::CTarnisUSBDevice& device) const;
    CDeviceOptionUI* TabOf(const skin::CControlUI& child) const;
    std::vector<CDeviceOptionUI*> Tabs() const { return tabs_; }
    int VisibleCount() const;

  private:
    CDeviceOptionUI* AddTab(std::unique_ptr<CDeviceOptionUI> tab, int deviceIndex);
    void ShowPage(CDeviceOptionUI& tab);
    void AfterVisibilityChange();
    void SelectNeighbour(int step);

    skin::CPaintManagerUI& pm_;
    SelectorHooks hooks_;
    skin::CContainerUI* tabLayout_ = nullptr;
    skin::CTabLayoutUI* pages_ = nullptr;
    skin::CTabLayoutUI* powerViews_ = nullptr;
    skin::CControlUI* noDevice_ = nullptr;
    skin::CControlUI* previous_ = nullptr;  // the arrows, shown only when they can move
    skin::CControlUI* next_ = nullptr;
    std::vector<CDeviceOptionUI*> tabs_;  // in device-table order
    std::vector<int> deviceIndex_;
};

}  // namespace korvan::app
