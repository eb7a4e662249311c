#pragma once
// The connection monitor: on the user-interface thread, binds the interfaces the capture thread
// finds (messages 3090 and 3091) to the one device object of their product, opens the command
// channel on the cable or the receiver, moves it between the two routes as cables come and go,
// attaches the event listeners, and watches the receiver's link to the device.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "catalog/DeviceCatalog.h"
#include "devicelink/DeviceChannel.h"
#include "devicelink/InterfaceTable.h"

namespace korvan::devices {

enum class Route { Cable, Receiver };

// The timers of a device's selector tab that the monitor starts; the tab calls back into the
// monitor (attach, link, link poll) or into the device (refresh, power) when they fire.
enum class TabTimer { Attach, Link, LinkPoll, Refresh, Power };

inline constexpr std::uint32_t kAttachDelayMs = 500;
inline constexpr std::uint32_t kAttachRetryMs = 3000;
inline constexpr std::uint32_t kLinkPeriodMs = 2000;
inline constexpr std::uint32_t kLinkRecheckMs = 3000;
inline constexpr std::uint32_t kLinkPollMs = 50;
inline constexpr int kLinkPollTries = 26;
inline constexpr std::uint32_t kRefreshFirstMs = 5;
inline constexpr std::uint32_t kRefreshPeriodMs = 50;
inline constexpr std::uint32_t kPowerFirstMs = 50;

// What the monitor needs of a device object.
class ILinkedDevice {
  public:
    virtual ~ILinkedDevice() = default;
    virtual const catalog::ProductFacts& Facts() const = 0;
    virtual devicelink::DeviceChannel& CommandChannel() = 0;
    // Opens the listener of a route on `path` and starts its thread; an open one is left alone.
    virtual void AttachListener(Route route, const std::string& path) = 0;
    virtual void DetachListener(Route route) = 0;
    virtual const devicelink::InterfaceSlot& Identity() const = 0;
    virtual void SetIdentity(const devicelink::InterfaceSlot& identity) = 0;
    virtual void LoadFromDevice() = 0;
    virtual void RefreshPower() = 0;
};

// What the monitor needs of the main window: device objects with their pages and tabs.
class IDeviceShell {
  public:
    virtual ~IDeviceShell() = default;
    // Builds the device object, page, tab and power view; nullptr when a layout fails.
    virtual ILinkedDevice* CreateDevice(const catalog::ProductFacts& facts,
                                        const devicelink::InterfaceSlot& identity) = 0;
    virtual ILinkedDevice* FindDevice(catalog::Product product) = 0;
    virtual bool TabVisible(ILinkedDevice& device) = 0;
    // Shows the tab, selecting it when no other tab is visible.
    virtual void ShowTab(ILinkedDevice& device) = 0;
    virtual void HideLostTab(ILinkedDevice& device) = 0;
    // Message 3331: the device behind the receiver answers (online: its tab shows) or not (its
    // tab hides as for a lost device).
    virtual void ReportLink(ILinkedDevice& device, bool online) = 0;
    virtual void StartTimer(ILinkedDevice& device, TabTimer timer, std::uint32_t delayMs) = 0;
    virtual void CloseSettingsWindow() = 0;
};

class ConnectionMonitor {
  public:
    ConnectionMonitor(devicelink::InterfaceTable& slots, IDeviceShell& shell);

    void OnInterfacePresent(std::size_t slot);  // message 3090
    void OnInterfaceLost(std::size_t slot);     // message 3091
    // The tab timers that belong to the link watch.
    void OnAttachTimer(ILinkedDevice& device);
    void OnLinkTimer(ILinkedDevice& device);
    void OnLinkPollTimer(ILinkedDevice& device);

  private:
    struct Target {
        ILinkedDevice* device = nullptr;
        devicelink::InterfaceSlot slot;
    };
    // The device object of a slot's product, created when `create` and it does not exist yet.
    Target DeviceOf(std::size_t slot, bool create);
    devicelink::InterfaceSlot CableCommandSlot(const catalog::ProductFacts& facts) const;
    void OpenChannel(ILinkedDevice& device, const devicelink::InterfaceSlot& slot);
    void SwitchRoute(std::size_t slot);
    void NowOnReceiver(ILinkedDevice& device);
    void NowOnCable(ILinkedDevice& device);
    void StartLinkPoll(ILinkedDevice& device);
    void FinishLinkPoll(ILinkedDevice& device);

    devicelink::InterfaceTable& slots_;
    IDeviceShell& shell_;
    std::map<ILinkedDevice*, int> linkPolls_;  // device → QueryLink tries made
};

}  // namespace korvan::devices
