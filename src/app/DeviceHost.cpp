#include "app/DeviceHost.h"

#include <array>

#include "app/DevicePower.h"
#include "panels/PanelNames.h"
#include "platform/DebugLog.h"
#include "skin/DialogBuilder.h"

namespace korvan::app {
namespace {

constexpr std::uint32_t kPowerPeriodMs = 5000;

// The wait until the next refresh beat: every device's refresh falls on the same multiples of
// the period on the loop's clock, so the window wakes and paints once per period for all of
// them instead of once for each.
std::uint32_t UntilRefreshBeat() {
    const skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop();
    const std::uint64_t now = loop != nullptr ? loop->Now() : 0;
    const auto phase = static_cast<std::uint32_t>(now % devices::kRefreshPeriodMs);
    return phase == 0 ? devices::kRefreshPeriodMs : devices::kRefreshPeriodMs - phase;
}

// Builds a layout whose root must be of class T; null (with a debugger line) otherwise.
template <typename T>
std::unique_ptr<T> BuildAs(std::string_view layout, skin::IDialogBuilderCallback* callback,
                           skin::CPaintManagerUI& pm) {
    skin::CDialogBuilder builder;
    std::unique_ptr<skin::CControlUI> built = builder.Create(layout, callback, &pm);
    if (!dynamic_cast<T*>(built.get())) {
        platform::DebugOutput("app: layout " + std::string(layout) +
                              " not built: " + builder.GetLastError());
        return nullptr;
    }
    return std::unique_ptr<T>(static_cast<T*>(built.release()));
}

}  // namespace

DeviceHost::DeviceHost(skin::CPaintManagerUI& pm, skin::IDialogBuilderCallback& builder,
                       devices::DeviceContext context, SelectorHooks hooks)
    : pm_(pm),
      builder_(builder),
      registry_(context),
      context_(std::move(context)),
      selector_(pm, std::move(hooks)) {}

DeviceHost::~DeviceHost() {
    Stop();
}

std::unique_ptr<skin::CControlUI> DeviceHost::CreateControl(std::string_view element) const {
    if (auto device = registry_.Create(element)) return device;
    if (const auto layout = panels::SubLayoutFile(element)) {
        skin::CDialogBuilder builder;
        auto sub = builder.Create(*layout, &builder_, &pm_);
        if (!sub) platform::DebugOutput("app: " + builder.GetLastError());
        return sub;
    }
    return nullptr;
}

void DeviceHost::Start(skin::WindowHandle window, skin::UINT firstPassMessage) {
    window_ = window;
    if (!selector_.Bind()) {
        platform::DebugOutput("app: the main layout has no device selector");
        return;
    }
    // The headset's object is made when its interface appears.
    for (const catalog::Product product :
         {catalog::Product::Mouse, catalog::Product::Keyboard, catalog::Product::MousePad}) {
        const catalog::ProductFacts& facts = catalog::Facts(product);
        const int slot =
            slots_.FindSlot(facts.vendorId, facts.productId, static_cast<std::uint16_t>(facts.kind),
                            devicelink::kRoleCommand);
        CreateDevice(facts, slot < 0 ? devicelink::InterfaceSlot{}
                                     : slots_.Slot(static_cast<std::size_t>(slot)));
    }
    devicelink::ICaptureSink& sink = *this;
    capture_ = std::make_unique<devicelink::DeviceCapture>(slots_, sink, firstPassMessage,
                                                           context_.backend);
    capture_->StartCapture();
}

void DeviceHost::Stop() {
    // The capture thread first: it may be waiting for this thread to take a message.
    if (capture_) capture_->StopCapture();
    capture_.reset();
    for (CDeviceOptionUI* tab : selector_.Tabs()) tab->StopTimers();
    for (auto& [product, device] : devices_) device->Shutdown();
}

bool DeviceHost::Send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                      platform::Event& cancel) {
    skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop();
    if (!loop) return false;
    loop->SendMessage(window_, message, wParam, lParam, &cancel);
    return !cancel.IsSet();
}

void DeviceHost::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop())
        loop->PostMessage(window_, message, wParam, lParam);
}

bool DeviceHost::HandleMessage(skin::UINT message, skin::WPARAM wParam, skin::LPARAM lParam) {
    if (message == devicelink::kMsgInterfacePresent) {
        if (wParam < slots_.Size()) monitor_.OnInterfacePresent(wParam);
    } else if (message == devicelink::kMsgInterfaceLost) {
        if (wParam < slots_.Size()) monitor_.OnInterfaceLost(wParam);
    } else if (message == kMsgDeviceLink) {
        OnLink(static_cast<int>(wParam), lParam != 0);
    } else if (message == devicelink::kMsgInterfaceRefused) {
        OnRefused(static_cast<std::uint16_t>(wParam >> 16), static_cast<std::uint16_t>(wParam));
    } else {
        return false;
    }
    CheckRoutes();
    return true;
}

void DeviceHost::OnTabSelected(skin::CControlUI& sender) {
    if (CDeviceOptionUI* tab = selector_.TabOf(sender)) selector_.Select(*tab);
}

void DeviceHost::OnSyncMarkChanged(skin::CControlUI& sender) {
    if (CDeviceOptionUI* tab = selector_.TabOf(sender)) tab->SetSyncMarked(tab->IsSyncMarked());
}

devices::ILinkedDevice* DeviceHost::CreateDevice(const catalog::ProductFacts& facts,
                                                 const devicelink::InterfaceSlot& identity) {
    auto page = BuildAs<devices::CTarnisUSBDevice>(facts.pageLayout, &builder_, pm_);
    auto tab = BuildAs<CDeviceOptionUI>(catalog::kSelectorTabLayout, &builder_, pm_);
    std::unique_ptr<CMpDevicePowerUI> power;
    if (facts.batteryView) {
        power = BuildAs<CMpDevicePowerUI>(catalog::kPowerViewLayout, &builder_, pm_);
        if (!power) return nullptr;
        power->SetKindCode(static_cast<int>(facts.kind));
    }
    if (!page || !tab || page->Product() != facts.product) return nullptr;
    devices::CTarnisUSBDevice* device = page.get();
    // The device's power status goes to its card (both live as long as the window's tree).
    if (CMpDevicePowerUI* card = power.get())
        device->SetPowerView(
            [card](std::span<const std::uint8_t> status) { card->SetPowerStatus(status); });
    CDeviceOptionUI* added =
        selector_.AddDevice(std::move(page), std::move(power), std::move(tab), facts.deviceIndex);
    if (!added) return nullptr;
    added->SetKindCode(static_cast<int>(facts.kind));
    added->SetTimerSink(
        [this](CDeviceOptionUI& t, devices::TabTimer timer) { OnTabTimer(t, timer); });
    device->Setup(facts.deviceIndex, identity);
    device->SetPageOnScreen(windowOnScreen_);
    device->SetEventSink([this](const devices::DeviceEvent& event) {
        if (events_) events_(event);
    });
    devices_[facts.product] = device;
    return device;
}

devices::CTarnisUSBDevice* DeviceHost::Device(catalog::Product product) const {
    const auto it = devices_.find(product);
    return it == devices_.end() ? nullptr : it->second;
}

std::vector<devices::CTarnisUSBDevice*> DeviceHost::AllDevices() const {
    std::vector<devices::CTarnisUSBDevice*> all;
    for (CDeviceOptionUI* tab : selector_.Tabs())
        if (tab->Device()) all.push_back(tab->Device());
    return all;
}

void DeviceHost::SetLightControlAll(bool on) {
    for (devices::CTarnisUSBDevice* device : AllDevices()) device->SetSoftwareLightControl(on);
}

void DeviceHost::SetWindowOnScreen(bool onScreen) {
    windowOnScreen_ = onScreen;
    for (devices::CTarnisUSBDevice* device : AllDevices()) {
        if (device->PageOnScreen() == onScreen) continue;
        device->SetPageOnScreen(onScreen);
        if (onScreen && device->CommandChannel().IsOpen())
            StartTimer(*device, devices::TabTimer::Refresh, devices::kRefreshFirstMs);
    }
}

void DeviceHost::SetWindowActiveAll(bool active) {
    for (devices::CTarnisUSBDevice* device : AllDevices()) device->SetWindowActive(active);
}

devices::ILinkedDevice* DeviceHost::FindDevice(catalog::Product product) {
    return Device(product);
}

CDeviceOptionUI* DeviceHost::TabOf(devices::ILinkedDevice& device) const {
    auto* object = dynamic_cast<devices::CTarnisUSBDevice*>(&device);
    return object ? selector_.TabOf(*object) : nullptr;
}

bool DeviceHost::TabVisible(devices::ILinkedDevice& device) {
    CDeviceOptionUI* tab = TabOf(device);
    return tab && tab->IsShown();
}

void DeviceHost::ShowTab(devices::ILinkedDevice& device) {
    if (CDeviceOptionUI* tab = TabOf(device)) Show(*tab);
}

void DeviceHost::HideLostTab(devices::ILinkedDevice& device) {
    if (CDeviceOptionUI* tab = TabOf(device)) Hide(*tab);
}

void DeviceHost::Show(CDeviceOptionUI& tab) {
    const bool appears = !tab.IsShown() && tab.Device();
    if (appears)
        platform::DebugOutput("devices: " + std::string(tab.Device()->Facts().name) + " shown");
    selector_.ShowTab(tab, true, selector_.VisibleCount() == 0 || tab.IsSelected());
    if (appears) {
        viaReceiver_[tab.Device()->Product()] = tab.Device()->CommandChannel().viaReceiver();
        Report(devices::DeviceEventKind::Attached, *tab.Device());
    }
}

void DeviceHost::Hide(CDeviceOptionUI& tab) {
    const bool goes = tab.IsShown() && tab.Device();
    if (goes)
        platform::DebugOutput("devices: " + std::string(tab.Device()->Facts().name) + " hidden");
    selector_.HideLostTab(tab);
    if (goes) {
        viaReceiver_.erase(tab.Device()->Product());
        Report(devices::DeviceEventKind::Lost, *tab.Device());
    }
}

void DeviceHost::Report(devices::DeviceEventKind kind, devices::CTarnisUSBDevice& device) {
    if (events_) events_({kind, device.Product(), device.CommandChannel().viaReceiver(), -1});
}

void DeviceHost::CheckRoutes() {
    for (auto& [product, via] : viaReceiver_) {
        devices::CTarnisUSBDevice* device = Device(product);
        if (!device || !device->CommandChannel().IsOpen()) continue;
        const bool now = device->CommandChannel().viaReceiver();
        if (now == via) continue;
        via = now;
        platform::DebugOutput("devices: " + std::string(device->Facts().name) +
                              (now ? " through the receiver" : " by cable"));
        Report(devices::DeviceEventKind::RouteSwitched, *device);
    }
}

void DeviceHost::ReportLink(devices::ILinkedDevice& device, bool online) {
    OnLink(device.Facts().deviceIndex, online);
}

void DeviceHost::OnLink(int deviceIndex, bool online) {
    for (const auto& [product, device] : devices_) {
        if (device->Facts().deviceIndex != deviceIndex) continue;
        CDeviceOptionUI* tab = selector_.TabOf(*device);
        if (!tab) return;
        if (!online)
            Hide(*tab);
        else if (!tab->IsShown())
            Show(*tab);
        return;
    }
}

void DeviceHost::OnRefused(std::uint16_t vendorId, std::uint16_t productId) {
    // A device is there but its node refuses this user: the notice says why instead of
    // claiming that nothing is connected.
    for (const catalog::InterfaceRow& row : catalog::kInterfaceRows) {
        if (row.vendorId != vendorId || row.productId != productId) continue;
        const auto product = catalog::ProductOfKind(row.kind);
        if (!product) return;
        platform::DebugOutput("devices: " + std::string(catalog::Facts(*product).name) +
                              " refused");
        if (skin::CControlUI* title = pm_.FindControl("nodevice_title"))
            title->SetTextKey("access_denied_title");
        if (skin::CControlUI* text = pm_.FindControl("nodevice_text"))
            text->SetTextKey("access_denied_text");
        return;
    }
}

void DeviceHost::StartTimer(devices::ILinkedDevice& device, devices::TabTimer timer,
                            std::uint32_t delayMs) {
    CDeviceOptionUI* tab = TabOf(device);
    if (!tab) return;
    if (timer == devices::TabTimer::Attach) attaching_.insert(device.Facts().product);
    tab->StartTimer(timer, delayMs);
}

void DeviceHost::OnTabTimer(CDeviceOptionUI& tab, devices::TabTimer timer) {
    devices::CTarnisUSBDevice* device = tab.Device();
    if (!device) return;
    const bool open = device->CommandChannel().IsOpen();
    switch (timer) {
        case devices::TabTimer::Attach:
            attaching_.erase(device->Product());  // a retry marks it again
            monitor_.OnAttachTimer(*device);
            if (loaded_) loaded_(*device);
            CheckRoutes();
            break;
        case devices::TabTimer::Link:
            monitor_.OnLinkTimer(*device);
            CheckRoutes();
            break;
        case devices::TabTimer::LinkPoll:
            monitor_.OnLinkPollTimer(*device);
            if (loaded_) loaded_(*device);
            CheckRoutes();
            break;
        case devices::TabTimer::Refresh:
            // Off screen the timer stops (unless the device streams what it renders);
            // SetWindowOnScreen starts it again.
            if (!open || (!device->PageOnScreen() && !device->RendersOffScreen())) break;
            device->RenderLights();
            tab.StartTimer(timer, UntilRefreshBeat());
            break;
        case devices::TabTimer::Power:
            if (!open || !device->HasBatteryView()) break;
            device->RefreshPower();
            tab.StartTimer(timer, kPowerPeriodMs);
            break;
    }
}

}  // namespace korvan::app
