#include "devices/ConnectionMonitor.h"

#include <mutex>

#include "platform/DebugLog.h"

namespace korvan::devices {

using devicelink::InterfaceSlot;
using devicelink::IsCableKind;
using devicelink::IsReceiverKind;
using devicelink::kRoleCommand;
using devicelink::kRoleEvent;

namespace {

Route RouteOf(const InterfaceSlot& slot) {
    return IsReceiverKind(slot.kind) ? Route::Receiver : Route::Cable;
}

// Only the keyboard and the mouse tell their channel which route it is on; the others keep the
// chunk size of a new channel.
bool SetsConnectionType(const catalog::ProductFacts& facts) {
    return facts.receiverKind.has_value();
}

bool OpenEndpoint(devicelink::HidDevice& endpoint, const std::string& path) {
    endpoint.Close();
    return endpoint.Open(path, true, true, true, false);
}

}  // namespace

ConnectionMonitor::ConnectionMonitor(devicelink::InterfaceTable& slots, IDeviceShell& shell)
    : slots_(slots), shell_(shell) {}

InterfaceSlot ConnectionMonitor::CableCommandSlot(const catalog::ProductFacts& facts) const {
    const int index = slots_.FindSlot(facts.vendorId, facts.productId,
                                      static_cast<std::uint16_t>(facts.kind), kRoleCommand);
    return index < 0 ? InterfaceSlot{} : slots_.Slot(static_cast<std::size_t>(index));
}

ConnectionMonitor::Target ConnectionMonitor::DeviceOf(std::size_t slot, bool create) {
    Target target{nullptr, slots_.Slot(slot)};
    const auto product = catalog::ProductOfKind(target.slot.kind);
    if (!product) return target;
    target.device = shell_.FindDevice(*product);
    if (!target.device && create) {
        const catalog::ProductFacts& facts = catalog::Facts(*product);
        target.device = shell_.CreateDevice(facts, CableCommandSlot(facts));
    }
    return target;
}

void ConnectionMonitor::OnInterfacePresent(std::size_t slot) {
    const Target target = DeviceOf(slot, true);
    if (!target.device) return;  // no layout: the interface stays present but unused
    ILinkedDevice& device = *target.device;
    if (target.slot.role == kRoleEvent) {
        device.AttachListener(RouteOf(target.slot), target.slot.path);
        return;
    }
    if (slots_.BothRoutesPresent(slot)) {
        if (IsCableKind(target.slot.kind)) SwitchRoute(slot);
        return;
    }
    if (!device.CommandChannel().IsOpen()) OpenChannel(device, target.slot);
    if (!IsReceiverKind(target.slot.kind)) shell_.ShowTab(device);
    shell_.StartTimer(device, TabTimer::Attach, kAttachDelayMs);
}

void ConnectionMonitor::OpenChannel(ILinkedDevice& device, const InterfaceSlot& slot) {
    devicelink::DeviceChannel& channel = device.CommandChannel();
    std::lock_guard guard(channel.exchangeLock());
    const bool receiver = IsReceiverKind(slot.kind);
    devicelink::HidDevice& endpoint = receiver ? channel.receiver() : channel.wired();
    if (!OpenEndpoint(endpoint, slot.path))
        return;  // the tab still shows; no retry until replugged
    channel.SetOpen(true);
    if (SetsConnectionType(device.Facts())) channel.SetConnectionType(receiver ? 2 : 1);
    device.SetIdentity(CableCommandSlot(device.Facts()));
}

void ConnectionMonitor::OnInterfaceLost(std::size_t slot) {
    const Target target = DeviceOf(slot, false);
    if (!target.device) return;
    ILinkedDevice& device = *target.device;
    if (target.slot.role == kRoleEvent) {
        device.DetachListener(RouteOf(target.slot));
        return;
    }
    if (slots_.BothRoutesPresent(slot)) {
        if (IsCableKind(target.slot.kind)) SwitchRoute(slot);
        return;
    }
    devicelink::DeviceChannel& channel = device.CommandChannel();
    {
        std::lock_guard guard(channel.exchangeLock());
        channel.SetOpen(false);
        channel.wired().Close();
        channel.receiver().Close();
    }
    linkPolls_.erase(&device);
    shell_.HideLostTab(device);
}

void ConnectionMonitor::SwitchRoute(std::size_t slot) {
    const Target target = DeviceOf(slot, false);
    if (!target.device) return;
    ILinkedDevice& device = *target.device;
    devicelink::DeviceChannel& channel = device.CommandChannel();
    const bool wasOnReceiver = channel.viaReceiver();
    const std::size_t openSlot =
        wasOnReceiver ? slot : static_cast<std::size_t>(slots_.PartnerOf(slot));
    const std::string path = slots_.Slot(openSlot).path;
    {
        std::lock_guard guard(channel.exchangeLock());
        channel.SetOpen(false);
        devicelink::HidDevice& endpoint = wasOnReceiver ? channel.wired() : channel.receiver();
        if (!OpenEndpoint(endpoint, path)) return;
        channel.SetOpen(true);
        channel.SetViaReceiver(!wasOnReceiver);
    }
    if (wasOnReceiver)
        NowOnCable(device);
    else
        NowOnReceiver(device);
}

void ConnectionMonitor::NowOnReceiver(ILinkedDevice& device) {
    device.CommandChannel().SetConnectionType(2);
    // The receiver may need a moment before the device behind it answers; poll on a timer so
    // the window stays responsive meanwhile.
    if (device.Facts().batteryView) {
        StartLinkPoll(device);
        return;
    }
    FinishLinkPoll(device);
}

void ConnectionMonitor::NowOnCable(ILinkedDevice& device) {
    linkPolls_.erase(&device);
    device.CommandChannel().SetConnectionType(1);
    shell_.StartTimer(device, TabTimer::Attach, kAttachDelayMs);
    shell_.ReportLink(device, true);
    shell_.CloseSettingsWindow();
    if (device.Facts().batteryView) device.RefreshPower();
}

void ConnectionMonitor::StartLinkPoll(ILinkedDevice& device) {
    linkPolls_[&device] = 0;
    OnLinkPollTimer(device);
}

void ConnectionMonitor::OnLinkPollTimer(ILinkedDevice& device) {
    const auto poll = linkPolls_.find(&device);
    if (poll == linkPolls_.end()) return;  // moved back to the cable or lost meanwhile
    const int tries = ++poll->second;
    if (!device.CommandChannel().QueryLink() && tries < kLinkPollTries) {
        platform::DebugOutput("获取2.4G模式失败");
        shell_.StartTimer(device, TabTimer::LinkPoll, kLinkPollMs);
        return;
    }
    linkPolls_.erase(poll);
    device.RefreshPower();
    FinishLinkPoll(device);
}

void ConnectionMonitor::FinishLinkPoll(ILinkedDevice& device) {
    device.CommandChannel().BeginSession();
    shell_.StartTimer(device, TabTimer::Link, kLinkPeriodMs);
    device.LoadFromDevice();
    shell_.CloseSettingsWindow();
}

void ConnectionMonitor::OnAttachTimer(ILinkedDevice& device) {
    devicelink::DeviceChannel& channel = device.CommandChannel();
    const bool onReceiver = channel.viaReceiver() && channel.IsOpen();
    if (onReceiver) {
        if (!channel.QueryLink()) {
            if (shell_.TabVisible(device)) shell_.ReportLink(device, false);
            shell_.StartTimer(device, TabTimer::Attach, kAttachRetryMs);
            return;
        }
        shell_.ReportLink(device, true);
    }
    device.LoadFromDevice();
    shell_.StartTimer(device, TabTimer::Refresh, kRefreshFirstMs);
    if (device.Facts().batteryView && channel.IsOpen())
        shell_.StartTimer(device, TabTimer::Power, kPowerFirstMs);
    if (onReceiver) shell_.StartTimer(device, TabTimer::Link, kLinkPeriodMs);
}

void ConnectionMonitor::OnLinkTimer(ILinkedDevice& device) {
    devicelink::DeviceChannel& channel = device.CommandChannel();
    if (!channel.viaReceiver() || !channel.IsOpen()) return;
    const bool linked = channel.QueryLink();
    const bool visible = shell_.TabVisible(device);
    if (linked && !visible) {
        shell_.ReportLink(device, true);
        if (device.Facts().batteryView) device.RefreshPower();
    } else if (!linked && visible) {
        shell_.ReportLink(device, false);
    }
    shell_.StartTimer(device, TabTimer::Link, kLinkRecheckMs);
}

}  // namespace korvan::devices
