/*
 * Drives ConnectionMonitor through plug, unplug and timer events against a virtual HID backend and
 * a scripted firmware, then checks what it did to the device objects and the shell. FakeShell
 * creates FakeDevice objects, keeps a set of visible tabs, logs each link report and records every
 * timer start without running it. The tests fire timers by calling OnAttachTimer, OnLinkTimer or
 * OnLinkPollTimer themselves. The fixture follows a real removal or arrival order: each Plug
 * updates firmware, backend and slot table before the monitor hears of it, and Unplug does the
 * same in reverse.
 */
#include "devices/ConnectionMonitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "../devicelink/TestDevices.h"
#include "platform/DebugLog.h"
#include "platform/hid/DevicePath.h"

namespace korvan::devices {
namespace {

using devicelink::InterfaceSlot;
using devicelink::testing::FakeFirmware;
using platform::VirtualHidBackend;
using platform::VirtualHidDevice;

// Records what the monitor asks of a device instead of talking to hardware. Listener attaches and
// detaches, settings loads and power refreshes are counted for the tests to inspect; only the
// command channel is real, built on the shared backend.
class FakeDevice : public ILinkedDevice {
  public:
    FakeDevice(const catalog::ProductFacts& facts, InterfaceSlot identity,
               std::shared_ptr<platform::IHidBackend> backend)
        : facts_(facts), identity_(std::move(identity)), channel_(std::move(backend)) {}

    const catalog::ProductFacts& Facts() const override { return facts_; }
    devicelink::DeviceChannel& CommandChannel() override { return channel_; }
    void AttachListener(Route route, const std::string& path) override {
        listeners.push_back({route, path});
    }
    void DetachListener(Route route) override { detached.push_back(route); }
    const InterfaceSlot& Identity() const override { return identity_; }
    void SetIdentity(const InterfaceSlot& identity) override { identity_ = identity; }
    void LoadFromDevice() override { ++loads; }
    void RefreshPower() override { ++powerRefreshes; }

    std::vector<std::pair<Route, std::string>> listeners;
    std::vector<Route> detached;
    int loads = 0;
    int powerRefreshes = 0;

  private:
    // Held by reference, so the facts passed to the constructor must outlive this device.
    const catalog::ProductFacts& facts_;
    InterfaceSlot identity_;
    devicelink::DeviceChannel channel_;
};

// One recorded StartTimer call; nothing fires it unless a test does.
struct TimerStart {
    FakeDevice* device;
    TabTimer timer;
    std::uint32_t delayMs;
};

// Tab visibility is a plain set of device pointers. ReportLink both logs the state and shows or
// hides the tab, so tests can check either.
class FakeShell : public IDeviceShell {
  public:
    explicit FakeShell(std::shared_ptr<platform::IHidBackend> backend)
        : backend_(std::move(backend)) {}

    // Every created device stays owned by devices, so the pointers handed to the monitor remain
    // valid for the whole test.
    ILinkedDevice* CreateDevice(const catalog::ProductFacts& facts,
                                const InterfaceSlot& identity) override {
        devices.push_back(std::make_unique<FakeDevice>(facts, identity, backend_));
        return devices.back().get();
    }
    // Returns the first device of that product, which lets the monitor reuse the start-up objects.
    ILinkedDevice* FindDevice(catalog::Product product) override {
        for (auto& d : devices)
            if (d->Facts().product == product) return d.get();
        return nullptr;
    }
    bool TabVisible(ILinkedDevice& device) override { return visible.contains(&device); }
    void ShowTab(ILinkedDevice& device) override { visible.insert(&device); }
    void HideLostTab(ILinkedDevice& device) override { visible.erase(&device); }
    void ReportLink(ILinkedDevice& device, bool online) override {
        links.push_back(online);
        online ? ShowTab(device) : HideLostTab(device);
    }
    void StartTimer(ILinkedDevice& device, TabTimer timer, std::uint32_t delayMs) override {
        // The cast holds because CreateDevice only ever makes FakeDevice objects.
        timers.push_back({static_cast<FakeDevice*>(&device), timer, delayMs});
    }
    void CloseSettingsWindow() override { ++settingsClosed; }

    // Dereferences without a check, so the product must already exist: the three start-up
    // products, or the headset after its plug.
    FakeDevice& Device(catalog::Product product) {
        return *static_cast<FakeDevice*>(FindDevice(product));
    }
    // Searches every timer start so far, not only the latest.
    bool Started(TabTimer timer) const {
        for (const TimerStart& t : timers)
            if (t.timer == timer) return true;
        return false;
    }

    std::vector<std::unique_ptr<FakeDevice>> devices;
    std::set<ILinkedDevice*> visible;
    std::vector<bool> links;
    std::vector<TimerStart> timers;
    int settingsClosed = 0;

  private:
    std::shared_ptr<platform::IHidBackend> backend_;
};

class MonitorTest : public ::testing::Test {
  protected:
    MonitorTest() {
        // The keyboard, mouse and mouse pad objects exist from start-up.
        for (const catalog::Product p :
             {catalog::Product::Mouse, catalog::Product::Keyboard, catalog::Product::MousePad})
            shell.CreateDevice(catalog::Facts(p), {});
    }

    // Plugs one collection and reports it the way the capture thread does.
    std::size_t Plug(std::uint16_t vendor, std::uint16_t product, std::uint16_t mi,
                     std::uint16_t col, std::uint16_t page, std::uint16_t usage) {
        // Headset collections get the headset descriptor set; every other vendor gets the vendor
        // interface.
        const bool headset = vendor == 0x0C76;
        auto device =
            std::make_shared<VirtualHidDevice>(platform::InterfaceName(vendor, product, mi, col),
                                               platform::HidAttributes{vendor, product, 1},
                                               headset ? devicelink::testing::kHeadsetInterface
                                                       : devicelink::testing::kVendorInterface);
        // The firmware answers commands on the device, and it is attached before the monitor is
        // told of the plug.
        firmware.Attach(device);
        backend->Add(device);
        plugged.push_back(device);
        // ClaimAbsent must find a free slot for this interface; the returned index is what the
        // monitor receives and what Unplug later takes.
        const auto slot = slots.ClaimAbsent(vendor, product, mi, col, page, usage, device->Path());
        EXPECT_TRUE(slot);
        monitor.OnInterfacePresent(*slot);
        return *slot;
    }
    std::size_t PlugKeyboardCable() { return Plug(0x320F, 0x5055, 1, 4, 0xFF1C, 0x92); }
    std::size_t PlugKeyboardReceiver() { return Plug(0x320F, 0x5088, 1, 4, 0xFF1C, 0x92); }
    void Unplug(std::size_t slot) {
        // The backend and the slot table change before the monitor is told, as they would after a
        // real removal.
        backend->Remove(slots.Slot(slot).path);
        slots.MarkAbsent(slot);
        monitor.OnInterfaceLost(slot);
    }
    // Fires the link-poll timer for as long as the monitor restarts it; returns the firings.
    int RunLinkPoll(FakeDevice& device) {
        int fired = 0;
        // The monitor restarts the poll by adding a new LinkPoll start. Popping it before each
        // firing means the loop ends as soon as a firing adds no new poll timer.
        while (!shell.timers.empty() && shell.timers.back().timer == TabTimer::LinkPoll) {
            shell.timers.pop_back();
            monitor.OnLinkPollTimer(device);
            ++fired;
        }
        return fired;
    }

    // Member order matters: slots and shell are constructed before monitor, which takes references
    // to both.
    std::shared_ptr<VirtualHidBackend> backend = std::make_shared<VirtualHidBackend>();
    FakeFirmware firmware;
    std::vector<std::shared_ptr<VirtualHidDevice>> plugged;
    devicelink::InterfaceTable slots;
    FakeShell shell{backend};
    ConnectionMonitor monitor{slots, shell};
};

TEST_F(MonitorTest, AKeyboardBehindTheReceiverOnlyShowsWhenItsLinkIsUp) {
    // The receiver's command collection is plugged first; the second collection shares its product
    // ID and must not create a device.
    PlugKeyboardReceiver();
    Plug(0x320F, 0x5088, 1, 3, 0x000C, 0x01);
    FakeDevice& keyboard = shell.Device(catalog::Product::Keyboard);
    EXPECT_EQ(shell.devices.size(), 3u);  // no new object
    devicelink::DeviceChannel& channel = keyboard.CommandChannel();
    EXPECT_TRUE(channel.IsOpen());
    EXPECT_TRUE(channel.receiver().IsOpen());
    EXPECT_FALSE(channel.wired().IsOpen());
    EXPECT_EQ(channel.chunkSize(), devicelink::kReceiverChunk);
    EXPECT_EQ(keyboard.Identity(), slots.Slot(0));  // the cable record, whatever the route
    ASSERT_EQ(keyboard.listeners.size(), 1u);
    // A single listener was attached, on the receiver route.
    EXPECT_EQ(keyboard.listeners[0].first, Route::Receiver);
    // Behind the receiver the tab stays hidden until the attach timer confirms the link.
    EXPECT_FALSE(shell.TabVisible(keyboard));

    firmware.SetLinkUp(false);
    // A down link keeps the tab hidden, reschedules the attach check after kAttachRetryMs and
    // loads nothing.
    monitor.OnAttachTimer(keyboard);
    EXPECT_FALSE(shell.TabVisible(keyboard));
    EXPECT_EQ(shell.timers.back().delayMs, kAttachRetryMs);
    EXPECT_EQ(keyboard.loads, 0);

    firmware.SetLinkUp(true);
    // With the link up the same timer shows the tab, loads the settings once and starts the
    // refresh, power and link timers.
    monitor.OnAttachTimer(keyboard);
    EXPECT_TRUE(shell.TabVisible(keyboard));
    EXPECT_EQ(keyboard.loads, 1);
    EXPECT_TRUE(shell.Started(TabTimer::Refresh));
    EXPECT_TRUE(shell.Started(TabTimer::Power));
    EXPECT_TRUE(shell.Started(TabTimer::Link));
}

TEST_F(MonitorTest, TheChannelFollowsTheCableInAndOutWhileTheReceiverStays) {
    // The receiver stays plugged throughout; only the cable comes and goes.
    PlugKeyboardReceiver();
    FakeDevice& keyboard = shell.Device(catalog::Product::Keyboard);
    devicelink::DeviceChannel& channel = keyboard.CommandChannel();

    // The cable takes over the channel with its own chunk size and reports the link once.
    const std::size_t cable = PlugKeyboardCable();
    EXPECT_TRUE(channel.IsOpen());
    EXPECT_FALSE(channel.viaReceiver());
    EXPECT_TRUE(channel.wired().IsOpen());
    EXPECT_EQ(channel.chunkSize(), devicelink::kCableChunk);
    EXPECT_EQ(shell.links, std::vector<bool>{true});

    // Pulled again with the link down: the monitor polls 26 times, then reads the settings.
    platform::ScopedDebugCapture debug;
    firmware.SetLinkUp(false);
    const int loadsBefore = keyboard.loads;
    const int powerBefore = keyboard.powerRefreshes;
    // Losing the cable falls back to the receiver at once, so the channel never closes.
    Unplug(cable);
    EXPECT_TRUE(channel.IsOpen());
    EXPECT_TRUE(channel.viaReceiver());
    EXPECT_EQ(channel.chunkSize(), devicelink::kReceiverChunk);
    EXPECT_EQ(RunLinkPoll(keyboard), kLinkPollTries - 1);  // the first try runs at once
    // The failure line appears 25 times, once for each timer firing counted above.
    EXPECT_EQ(debug.Count("获取2.4G模式失败"), 25u);
    // When the tries run out the monitor refreshes power and reloads the settings once each, and
    // keeps the link timer going.
    EXPECT_EQ(keyboard.powerRefreshes, powerBefore + 1);
    EXPECT_EQ(keyboard.loads, loadsBefore + 1);
    EXPECT_TRUE(shell.Started(TabTimer::Link));
}

TEST_F(MonitorTest, ALinkThatAnswersEndsThePollAtOnce) {
    // The firmware link is left as the fixture starts it, so the immediate try after the unplug
    // succeeds and no poll timer is pending afterwards.
    PlugKeyboardReceiver();
    const std::size_t cable = PlugKeyboardCable();
    FakeDevice& keyboard = shell.Device(catalog::Product::Keyboard);
    const int loadsBefore = keyboard.loads;
    Unplug(cable);
    EXPECT_EQ(RunLinkPoll(keyboard), 0);
    // A prompt answer still reloads the settings once.
    EXPECT_EQ(keyboard.loads, loadsBefore + 1);
}

TEST_F(MonitorTest, TheHeadsetIsCreatedOnDemandOnItsCable) {
    // Vendor 0x0C76 takes the headset path in Plug, and since no headset object exists at start-up
    // this plug creates the fourth.
    Plug(0x0C76, 0x1630, 3, 0, 0x000C, 0x01);
    ASSERT_EQ(shell.devices.size(), 4u);
    FakeDevice& headset = shell.Device(catalog::Product::Headset);
    EXPECT_TRUE(headset.CommandChannel().wired().IsOpen());
    // The headset uses the receiver chunk size even over its cable.
    EXPECT_EQ(headset.CommandChannel().chunkSize(), devicelink::kReceiverChunk);
    EXPECT_TRUE(shell.TabVisible(headset));
    EXPECT_EQ(headset.Identity(), slots.Slot(10));
}

TEST_F(MonitorTest, ALostCommandInterfaceWithoutAnotherRouteClosesAndHides) {
    // Collection 4 is the pad's command interface and collection 3 its event interface, both over
    // the cable.
    const std::size_t pad = Plug(0x320F, 0x1004, 1, 4, 0xFF1C, 0x92);
    const std::size_t padEvents = Plug(0x320F, 0x1004, 1, 3, 0x000C, 0x01);
    FakeDevice& device = shell.Device(catalog::Product::MousePad);
    EXPECT_TRUE(shell.TabVisible(device));
    Unplug(padEvents);
    // Losing only the event collection detaches its cable listener.
    EXPECT_EQ(device.detached, std::vector<Route>{Route::Cable});
    // With the command interface gone and no receiver to fall back on, the channel closes and the
    // tab hides.
    Unplug(pad);
    EXPECT_FALSE(device.CommandChannel().IsOpen());
    EXPECT_FALSE(device.CommandChannel().wired().IsOpen());
    EXPECT_FALSE(shell.TabVisible(device));
    // Ready for the next attach.
    Plug(0x320F, 0x1004, 1, 4, 0xFF1C, 0x92);
    // The closed state leaves the device ready, so a fresh plug opens the channel and shows the
    // tab again.
    EXPECT_TRUE(device.CommandChannel().IsOpen());
    EXPECT_TRUE(shell.TabVisible(device));
}

TEST_F(MonitorTest, TheLinkTimerFollowsTheReceiversLink) {
    PlugKeyboardReceiver();
    FakeDevice& keyboard = shell.Device(catalog::Product::Keyboard);
    // The tab must be up first so the link timer has something to hide.
    monitor.OnAttachTimer(keyboard);
    ASSERT_TRUE(shell.TabVisible(keyboard));
    firmware.SetLinkUp(false);
    // Each link-timer firing reports the current link state and restarts itself after
    // kLinkRecheckMs.
    monitor.OnLinkTimer(keyboard);
    EXPECT_FALSE(shell.TabVisible(keyboard));
    firmware.SetLinkUp(true);
    monitor.OnLinkTimer(keyboard);
    EXPECT_TRUE(shell.TabVisible(keyboard));
    // The attach made the first report; the two link-timer firings add false and then true.
    EXPECT_EQ(shell.links, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(shell.timers.back().delayMs, kLinkRecheckMs);
}

}  // namespace
}  // namespace korvan::devices
