#pragma once
// The main window's device side: the device objects with their pages, selector tabs and power
// cards, the capture thread that finds interfaces, the connection monitor that binds them, and
// the tabs' link-watch timers. The main window forwards its device messages and notifications
// here and asks it for the selected device.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "app/DeviceSelector.h"
#include "devicelink/DeviceCapture.h"
#include "devicelink/InterfaceTable.h"
#include "devices/ConnectionMonitor.h"
#include "devices/DeviceKinds.h"
#include "skin/DialogBuilder.h"
#include "skin/PaintManager.h"

namespace korvan::app {

// Message of the connection monitor to the main window: a device behind the receiver answers
// (lParam 1) or not (0); wParam is its place in the device table.
inline constexpr skin::UINT kMsgDeviceLink = 3331;

class DeviceHost final : public devices::IDeviceShell, private devicelink::ICaptureSink {
  public:
    DeviceHost(skin::CPaintManagerUI& pm, skin::IDialogBuilderCallback& builder,
               devices::DeviceContext context, SelectorHooks hooks);
    ~DeviceHost() override;
    DeviceHost(const DeviceHost&) = delete;
    DeviceHost& operator=(const DeviceHost&) = delete;

    // A device object for a page layout's element, or null for other elements.
    // A device page, or a panel's sub-layout inside one.
    std::unique_ptr<skin::CControlUI> CreateControl(std::string_view element) const;

    // Binds the selector, creates the objects of the products present from the start (all but
    // the headset) and starts the capture thread, which reports to `window`; it posts
    // `firstPassMessage` after its first pass.
    void Start(skin::WindowHandle window, skin::UINT firstPassMessage);
    // Stops the capture thread, then every device's threads, and closes the channels.
    void Stop();

    // 3090, 3091, 3092 (an interface refuses this user) and 3331; false for any other message.
    bool HandleMessage(skin::UINT message, skin::WPARAM wParam, skin::LPARAM lParam);
    // A tab's "device_select" chose it; its "synchro_device_select" changed (the tab keeps the
    // mark, its pictures follow). Controls outside the tabs are ignored.
    void OnTabSelected(skin::CControlUI& sender);
    void OnSyncMarkChanged(skin::CControlUI& sender);

    // Every device object, in device-table order.
    std::vector<devices::CTarnisUSBDevice*> AllDevices() const;
    // The application's lighting control and the window's activation, handed to every device.
    void SetLightControlAll(bool on);
    void SetWindowActiveAll(bool active);
    // The main window went off screen (hidden or minimised) or came back: previews pause.
    void SetWindowOnScreen(bool onScreen);

    // Told after a device has read its settings (its light state may have changed).
    void SetLoadedHook(std::function<void(devices::CTarnisUSBDevice&)> hook) {
        loaded_ = std::move(hook);
    }

    // The capture thread's first pass is done (its message reached the window).
    void OnFirstPass() { firstPassDone_ = true; }
    // The first pass is done and no device waits for its attach timer: what is attached now
    // shows as attached.
    bool Settled() const { return firstPassDone_ && attaching_.empty(); }

    // Where devices coming and going, changing route, and their own changes are reported (UI
    // thread); empty: nowhere.
    void SetEventHook(devices::DeviceEventSink hook) { events_ = std::move(hook); }

    DeviceSelector& Selector() { return selector_; }
    devices::CTarnisUSBDevice* SelectedDevice() const { return selector_.SelectedDevice(); }
    devices::CTarnisUSBDevice* Device(catalog::Product product) const;
    const devicelink::InterfaceTable& Slots() const { return slots_; }

    // IDeviceShell.
    devices::ILinkedDevice* CreateDevice(const catalog::ProductFacts& facts,
                                         const devicelink::InterfaceSlot& identity) override;
    devices::ILinkedDevice* FindDevice(catalog::Product product) override;
    bool TabVisible(devices::ILinkedDevice& device) override;
    void ShowTab(devices::ILinkedDevice& device) override;
    void HideLostTab(devices::ILinkedDevice& device) override;
    void ReportLink(devices::ILinkedDevice& device, bool online) override;
    void StartTimer(devices::ILinkedDevice& device, devices::TabTimer timer,
                    std::uint32_t delayMs) override;
    // A device came back: the settings window's rows are out of date.
    void CloseSettingsWindow() override {
        if (closeSettingsWindow_) closeSettingsWindow_();
    }
    void SetCloseSettingsWindow(std::function<void()> close) {
        closeSettingsWindow_ = std::move(close);
    }

  private:
    // ICaptureSink: the capture thread's messages reach the window's thread.
    bool Send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
              platform::Event& cancel) override;
    void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    void OnTabTimer(CDeviceOptionUI& tab, devices::TabTimer timer);
    void OnLink(int deviceIndex, bool online);
    void OnRefused(std::uint16_t vendorId, std::uint16_t productId);
    // Shown and hidden as the monitor decides, with a line for each change.
    void Show(CDeviceOptionUI& tab);
    void Hide(CDeviceOptionUI& tab);
    CDeviceOptionUI* TabOf(devices::ILinkedDevice& device) const;
    void Report(devices::DeviceEventKind kind, devices::CTarnisUSBDevice& device);
    // A shown device now reached another way than when it was last seen.
    void CheckRoutes();

    skin::CPaintManagerUI& pm_;
    skin::IDialogBuilderCallback& builder_;
    devices::DeviceRegistry registry_;
    devices::DeviceContext context_;
    DeviceSelector selector_;
    devicelink::InterfaceTable slots_;
    devices::ConnectionMonitor monitor_{slots_, *this};
    std::map<catalog::Product, devices::CTarnisUSBDevice*> devices_;  // owned by the page tree
    skin::WindowHandle window_ = 0;
    std::unique_ptr<devicelink::DeviceCapture> capture_;
    std::function<void(devices::CTarnisUSBDevice&)> loaded_;
    std::function<void()> closeSettingsWindow_;
    devices::DeviceEventSink events_;
    std::map<catalog::Product, bool> viaReceiver_;  // route of each shown device
    std::set<catalog::Product> attaching_;          // devices whose attach timer runs
    bool firstPassDone_ = false;
    bool windowOnScreen_ = true;  // handed to device objects made later (the headset)
};

}  // namespace korvan::app
