#pragma once
// The device simulator: the four devices' firmware behind virtual HID interfaces served over the
// bridge sockets, with hot-plug of each route, the receiver's radio link, device-side events,
// fault injection, a report latency, a traffic log and memory dumps. Usable in-process by tests
// and run as a separate program by korvan-devsim. All calls are thread-safe.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devsim/DeviceInput.h"
#include "devsim/DeviceTypes.h"
#include "devsim/Faults.h"
#include "devsim/Firmware.h"
#include "devsim/TrafficLog.h"

namespace korvan::devsim {

struct SimulatorOptions {
    std::filesystem::path folder;  // empty: DefaultBridgeFolder()
    // The host's polling interval of every input collection (PollSchedule.h): the USB
    // full-speed 1 ms by default; 0 delivers at once.
    std::chrono::milliseconds latency{1};
    bool controlSocket = true;           // serve "control" in the folder for `korvan-devsim ctl`
    EchoStyle echo = EchoStyle::Header;  // what every device's replies repeat of the request
};

class Simulator {
  public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Prepares the folder (mode 0700, stale sockets removed) and starts serving. Fails when
    // another simulator serves the same folder.
    bool Start(const SimulatorOptions& options, std::string* error = nullptr);
    bool Start(const std::filesystem::path& folder) { return Start(SimulatorOptions{folder, {}}); }
    // Unplugs everything (socket files removed, connections closed) and stops the bridge thread.
    void Stop();
    bool Running() const;
    std::filesystem::path Folder() const;

    // Hot-plug: the route's socket files appear and disappear; unplugging closes every client
    // connection. False for a route the device does not have.
    bool Plug(DeviceKind device, Route route);
    bool Unplug(DeviceKind device, Route route);
    bool IsPlugged(DeviceKind device, Route route) const;
    // The receiver's radio link to the device (keyboard and mouse only).
    bool DropLink(DeviceKind device, bool dropped);
    bool LinkDropped(DeviceKind device) const;

    // What a person does on the device itself (DeviceInput.h). The reports go out on the route
    // the device talks through: its cable when plugged, else the receiver while the link is up.
    // False when the device has no such input or no live route (memory changes all the same).
    bool PressKey(DeviceKind device, int position, KeyAction action = KeyAction::PressAndRelease);
    bool ChangeSettingOnDevice(DeviceKind device, std::size_t configOffset,
                               std::span<const std::uint8_t> bytes);
    bool SwitchProfile(DeviceKind device, int profile);
    bool SetDpiStage(int stage);
    bool SendEvent(DeviceKind device, std::uint16_t code);
    // Changes device memory silently (no event), e.g. the power status.
    bool PokeMemory(DeviceKind device, MemoryArea area, std::size_t offset,
                    std::span<const std::uint8_t> bytes);

    void InjectFault(const Fault& fault);
    void ClearFaults();
    void SetLatency(std::chrono::milliseconds latency);
    std::chrono::milliseconds Latency() const;

    std::vector<TrafficRecord> Traffic() const;
    void ClearTraffic();
    std::string FormatTraffic(std::size_t lastRecords) const;
    std::optional<std::vector<std::uint8_t>> DumpMemory(DeviceKind device, MemoryArea area) const;
    // Every area of the device, or only `area`, as hex text with offsets.
    std::string DumpText(DeviceKind device, std::optional<MemoryArea> area = std::nullopt) const;
    FirmwareCounters Counters(DeviceKind device) const;
    // The headset's LED driver reports in the order received (the latest 4096).
    std::vector<std::vector<std::uint8_t>> LedReports() const;

    std::filesystem::path SocketPath(DeviceKind device, Route route, int collection) const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvan::devsim
