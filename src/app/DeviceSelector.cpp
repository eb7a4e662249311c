#include "app/DeviceSelector.h"

#include <algorithm>

#include "devices/DeviceBase.h"

namespace korvan::app {

DeviceSelector::DeviceSelector(skin::CPaintManagerUI& pm, SelectorHooks hooks)
    : pm_(pm), hooks_(std::move(hooks)) {}

bool DeviceSelector::Bind() {
    tabLayout_ = dynamic_cast<skin::CContainerUI*>(pm_.FindControl("device_select_layout"));
    pages_ = dynamic_cast<skin::CTabLayoutUI*>(pm_.FindControl("device_switch"));
    powerViews_ = dynamic_cast<skin::CTabLayoutUI*>(pm_.FindControl("device_power_switch"));
    noDevice_ = pm_.FindControl("No_device_Link");
    previous_ = pm_.FindControl("device_select_prev");
    next_ = pm_.FindControl("device_select_next");
    if (tabLayout_ && pages_ && powerViews_) AfterVisibilityChange();
    return tabLayout_ && pages_ && powerViews_;
}

CDeviceOptionUI* DeviceSelector::AddDevice(std::unique_ptr<devices::CTarnisUSBDevice> page,
                                          std::unique_ptr<skin::CControlUI> powerCard,
                                          std::unique_ptr<CDeviceOptionUI> tab, int deviceIndex) {
    if (!tabLayout_ || !page || !tab) return nullptr;
    auto* device = static_cast<devices::CTarnisUSBDevice*>(pages_->Add(std::move(page)));
    int power = -1;
    if (powerCard) {
        powerViews_->Add(std::move(powerCard));
        power = powerViews_->GetCount() - 1;
    }
    CDeviceOptionUI* added = AddTab(std::move(tab), deviceIndex);
    added->Bind(device, pages_->GetItemIndex(device), power);
    return added;
}

CDeviceOptionUI* DeviceSelector::AddTab(std::unique_ptr<CDeviceOptionUI> tab, int deviceIndex) {
    if (!tabLayout_ || !tab) return nullptr;
    const auto place = static_cast<std::size_t>(
        std::upper_bound(deviceIndex_.begin(), deviceIndex_.end(), deviceIndex) -
        deviceIndex_.begin());
    tab->SetVisible(false);
    auto* added =
        static_cast<CDeviceOptionUI*>(tabLayout_->AddAt(std::move(tab), static_cast<int>(place)));
    tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(place), added);
    deviceIndex_.insert(deviceIndex_.begin() + static_cast<std::ptrdiff_t>(place), deviceIndex);
    return added;
}

CDeviceOptionUI* DeviceSelector::SelectedTab() const {
    for (CDeviceOptionUI* tab : tabs_)
        if (tab->IsShown() && tab->IsSelected()) return tab;
    return nullptr;
}

devices::CTarnisUSBDevice* DeviceSelector::SelectedDevice() const {
    CDeviceOptionUI* tab = SelectedTab();
    return tab ? tab->Device() : nullptr;
}

CDeviceOptionUI* DeviceSelector::TabOf(const devices::CTarnisUSBDevice& device) const {
    for (CDeviceOptionUI* tab : tabs_)
        if (tab->Device() == &device) return tab;
    return nullptr;
}

CDeviceOptionUI* DeviceSelector::TabOf(const skin::CControlUI& child) const {
    for (const skin::CControlUI* c = &child; c; c = c->GetParent())
        for (CDeviceOptionUI* tab : tabs_)
            if (tab == c) return tab;
    return nullptr;
}

int DeviceSelector::VisibleCount() const {
    return static_cast<int>(
        std::count_if(tabs_.begin(), tabs_.end(), [](auto* t) { return t->IsShown(); }));
}

void DeviceSelector::ShowPage(CDeviceOptionUI& tab) {
    for (CDeviceOptionUI* other : tabs_)
        if (other != &tab) other->SetSelected(false);
    tab.SetSelected(true);
    if (tab.PagePosition() >= 0) pages_->SelectItem(tab.PagePosition(), false);
    const bool power = tab.PowerPosition() >= 0;
    if (power) powerViews_->SelectItem(tab.PowerPosition(), false);
    powerViews_->SetVisible(power);
}

void DeviceSelector::ShowTab(CDeviceOptionUI& tab, bool visible, bool select) {
    tab.SetVisible(visible);
    if (select) ShowPage(tab);
    AfterVisibilityChange();
}

void DeviceSelector::AfterVisibilityChange() {
    const int visible = VisibleCount();
    if (noDevice_) noDevice_->SetVisible(visible == 0);
    for (skin::CControlUI* arrow : {previous_, next_})
        if (arrow) arrow->SetVisible(visible > 1);
    if (visible == 0) {
        pages_->SelectItem(0, false);
        powerViews_->SelectItem(0, false);
        powerViews_->SetVisible(false);  // no device, no battery to speak of
    }
    if (hooks_.onSeveralVisible) hooks_.onSeveralVisible(visible > 1);
    if (hooks_.onVisibleCount) hooks_.onVisibleCount(visible);
    const auto marked = std::count_if(tabs_.begin(), tabs_.end(),
                                      [](auto* t) { return t->IsShown() && t->IsSyncMarked(); });
    if (marked <= 1)
        for (CDeviceOptionUI* tab : tabs_)
            if (tab->IsSyncMarked()) tab->SetSyncMarked(false);
}

void DeviceSelector::HideLostTab(CDeviceOptionUI& tab) {
    CDeviceOptionUI* next = nullptr;
    if (tab.IsShown() && tab.IsSelected()) {
        if (hooks_.beforeLosingSelection) hooks_.beforeLosingSelection();
        for (CDeviceOptionUI* other : tabs_)
            if (other != &tab && other->IsShown()) {
                next = other;
                break;
            }
    }
    tab.SetSelected(false);
    ShowTab(tab, false, false);
    if (next) ShowTab(*next, true, true);
}

void DeviceSelector::Select(CDeviceOptionUI& tab) {
    ShowTab(tab, true, true);
}

void DeviceSelector::SelectNeighbour(int step) {
    CDeviceOptionUI* selected = SelectedTab();
    if (!selected) return;
    auto at = std::find(tabs_.begin(), tabs_.end(), selected) - tabs_.begin();
    for (at += step; at >= 0 && at < static_cast<std::ptrdiff_t>(tabs_.size()); at += step) {
        CDeviceOptionUI* tab = tabs_[static_cast<std::size_t>(at)];
        if (tab->IsShown()) {
            Select(*tab);
            return;
        }
    }
}

void DeviceSelector::SelectPrevious() {
    SelectNeighbour(-1);
}
void DeviceSelector::SelectNext() {
    SelectNeighbour(1);
}

}  // namespace korvan::app
