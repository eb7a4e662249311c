/*
 * Implements Simulator as a thin shell over Impl, whose state belongs to a reactor loop run on a
 * worker thread; nearly every public call hops onto that loop through OnLoop and waits, so
 * firmware, plug and link maps are touched by one thread only. Plug opens one CollectionSocket per
 * collection of the device's layout, and each incoming datagram reaches OnMessage with the
 * collection's index. Output reports become firmware commands or LED history, and replies and
 * device-side reports are timed by PollSchedule and sent by Deliver, which drops those from an
 * earlier plug. Start must run before Plug, and Stop tears every socket down.
 */
#include "devsim/Simulator.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <future>
#include <map>

#include "devsim/BridgeFolder.h"
#include "devsim/CollectionSocket.h"
#include "devsim/ControlCommands.h"
#include "devsim/PollSchedule.h"
#include "devsim/Reactor.h"
#include "devsim/ReportDescriptor.h"
#include "platform/WorkerThread.h"

namespace korvan::devsim {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Cap on ledReports_; at the cap the oldest report is dropped before each new one is appended.
constexpr std::size_t kLedReportHistory = 4096;
// Each control reply datagram carries at most this much text, plus its one type byte.
constexpr std::size_t kControlChunk = 16 * 1024;
// Passed to SendTo for every chunk of a control reply.
constexpr auto kControlSendWait = std::chrono::milliseconds(2000);
// Passed to the worker thread's Stop after the loop has released every socket.
constexpr auto kStopDeadline = std::chrono::milliseconds(2000);

// Little-endian: 0x1234 is pushed as 0x34, then 0x12.
void PutU16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Removes what a previous simulator left behind in the folder.
void RemoveStaleSockets(const std::filesystem::path& folder) {
    // The error_code overloads end the loop on a missing or unreadable folder instead of throwing.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // rfind(..., 0) == 0 is a prefix test, so only collection sockets (names starting "hid#")
        // and the control socket are removed.
        if (name.rfind("hid#", 0) == 0 || name == kControlSocketName)
            std::filesystem::remove(entry.path(), ec);
    }
}

// Control replies are split into datagrams: 'M' + text while more follows, 'E' + text last.
void SendControlReply(CollectionSocket& socket, int client, const std::string& text) {
    // The do-while sends one lone 'E' for empty text; 40000 bytes go out as 16384 'M', 16384 'M',
    // then 7232 'E'.
    std::size_t at = 0;
    do {
        const std::size_t length = std::min(kControlChunk, text.size() - at);
        Bytes message;
        message.push_back(at + length < text.size() ? 'M' : 'E');
        message.insert(message.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                       text.begin() + static_cast<std::ptrdiff_t>(at + length));
        socket.SendTo(client, message, kControlSendWait);
        at += length;
    } while (at < text.size());
}

}  // namespace

// Owns the reactor, its thread and all simulated state; everything past OnLoop expects to run on
// the loop thread.
class Simulator::Impl {
  public:
    // Firmware is made once per device here, so device memory survives Stop, Start, unplug and
    // plug.
    explicit Impl(Simulator& owner) : owner_(owner) {
        for (DeviceKind device : kAllDevices)
            devices_.emplace(device, std::make_unique<Firmware>(device));
    }

    bool Start(const SimulatorOptions& options, std::string* error) {
        if (thread_.Running()) return Fail(error, "already running");
        folder_ = options.folder.empty() ? DefaultBridgeFolder() : options.folder;
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        // Start fails when the folder cannot be created or cannot be set to owner-only mode 0700.
        if (ec || ::chmod(folder_.c_str(), 0700) != 0)
            return Fail(error, "cannot prepare " + folder_.string());
        // A successful connect means a live simulator answers on the control socket; this probe
        // runs before RemoveStaleSockets so that simulator's sockets are not deleted.
        if (ConnectSeqPacket(folder_ / kControlSocketName).Valid())
            return Fail(error, "another simulator serves " + folder_.string());
        RemoveStaleSockets(folder_);
        // Time zero for FormatTraffic and for the poll schedule built on the next line.
        origin_ = Clock::now();
        // Negative latencies are clamped to 0, which the options describe as delivering at once.
        polls_ = PollSchedule(origin_, std::max(options.latency, std::chrono::milliseconds(0)));
        echo_ = options.echo;

        thread_.Start([this](platform::Event& stop) { reactor_.Run(stop); });
        // The promise is set only once the loop runs the posted task, so serving_ is true before
        // Start goes on and any later Plug sees it.
        std::promise<void> started;
        reactor_.Post([&] {
            serving_ = true;
            started.set_value();
        });
        started.get_future().wait();

        bool ok = true;
        // The control socket is opened on the loop thread like every other socket; if it fails,
        // Stop runs so a failed Start leaves no thread behind.
        if (options.controlSocket) reactor_.Call([&] { ok = OpenControl(error); });
        if (!ok) Stop();
        return ok;
    }

    void Stop() {
        if (!thread_.Running()) return;
        // Clearing plugged_ destroys every collection socket and resetting control_ destroys the
        // control socket, on the loop thread before it stops; serving_ false makes any later Plug
        // fail.
        reactor_.Call([this] {
            serving_ = false;
            plugged_.clear();
            control_.reset();
        });
        thread_.Stop(kStopDeadline);
    }

    bool Running() const { return thread_.Running(); }

    // Runs body on the loop thread and returns its value; the result is read right after Call
    // returns, so Call must finish body first, and std::optional holds results that cannot be
    // default-constructed.
    template <typename F>
    auto OnLoop(F&& body) const -> decltype(body()) {
        using Result = decltype(body());
        if constexpr (std::is_void_v<Result>) {
            reactor_.Call(body);
        } else {
            std::optional<Result> result;
            reactor_.Call([&] { result.emplace(body()); });
            return std::move(*result);
        }
    }

    // Everything below runs on the loop thread.

    bool Plug(DeviceKind device, Route route) {
        // Refuses routes the device lacks and any call outside Start to Stop; plugging an already
        // plugged route is a successful no-op.
        if (!HasRoute(device, route) || !serving_) return false;
        const auto key = std::make_pair(device, route);
        if (plugged_.count(key)) return true;
        auto plug = std::make_unique<PluggedRoute>();
        // Each plug takes a fresh generation, so reports scheduled for an earlier plug of the same
        // route are dropped in Deliver.
        plug->generation = nextGeneration_++;
        const InterfaceLayout& layout = LayoutOf(device);
        // One socket per collection, named by the collection's number; the captured index lets
        // OnMessage find the matching CollectionLayout.
        for (std::size_t index = 0; index < layout.collections.size(); ++index) {
            const int number = layout.collections[index].number;
            auto socket = std::make_unique<CollectionSocket>(
                reactor_, folder_ / SocketName(device, route, number),
                [this, device, route, index](CollectionSocket& self, int client,
                                             std::span<const std::uint8_t> message) {
                    OnMessage(device, route, index, self, client, message);
                });
            if (!socket->Open(nullptr)) return false;  // the sockets made so far go with `plug`
            plug->sockets.push_back(std::move(socket));
        }
        plugged_.emplace(key, std::move(plug));
        return true;
    }

    bool Unplug(DeviceKind device, Route route) {
        // Erasing destroys the route's sockets; the result is true whenever the route exists,
        // plugged or not, and false only for a route the device lacks.
        return plugged_.erase(std::make_pair(device, route)) > 0 || HasRoute(device, route);
    }

    bool IsPlugged(DeviceKind device, Route route) const {
        return plugged_.count(std::make_pair(device, route)) > 0;
    }

    bool DropLink(DeviceKind device, bool dropped) {
        // Only devices with a receiver route have a link; the flag is kept across plugs and
        // unplugs.
        if (!HasRoute(device, Route::Receiver)) return false;
        linkDropped_[device] = dropped;
        return true;
    }

    bool LinkDropped(DeviceKind device) const {
        const auto it = linkDropped_.find(device);
        return it != linkDropped_.end() && it->second;
    }

    // The reports of something done on the device go out through the route it talks through;
    // its memory changes even when no route is live.
    bool Report(DeviceKind device, const std::optional<DeviceReports>& reports) {
        // No reports means the device has no such input, so the call reports false; the reports
        // otherwise go out in the order given.
        if (!reports) return false;
        const auto route = TalkingRoute(device);
        if (!route) return false;
        for (const auto& report : *reports) SendOn(device, *route, report.role, report.bytes);
        return true;
    }

    Firmware& Device(DeviceKind device) { return *devices_.at(device); }

    bool Poke(DeviceKind device, MemoryArea area, std::size_t offset,
              std::span<const std::uint8_t> bytes) {
        // Changes memory only; nothing is scheduled to any host.
        return devices_.at(device)->Poke(area, offset, bytes);
    }

    void InjectFault(const Fault& fault) { faults_.Add(fault); }
    void ClearFaults() { faults_.Clear(); }
    void SetLatency(std::chrono::milliseconds latency) {
        polls_.SetInterval(std::max(latency, std::chrono::milliseconds(0)));
    }
    std::chrono::milliseconds Latency() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(polls_.Interval());
    }

    const Firmware& Device(DeviceKind device) const { return *devices_.at(device); }
    // Copied oldest first.
    std::vector<Bytes> LedReports() const { return {ledReports_.begin(), ledReports_.end()}; }
    const TrafficLog& Traffic() const { return traffic_; }
    TrafficLog& Traffic() { return traffic_; }
    Clock::time_point Origin() const { return origin_; }
    std::filesystem::path Folder() const { return folder_; }

  private:
    // The live sockets of one plugged route; destroying it closes them all.
    struct PluggedRoute {
        std::uint64_t generation = 0;
        std::vector<std::unique_ptr<CollectionSocket>> sockets;  // in collection order
    };

    static bool Fail(std::string* error, const std::string& text) {
        if (error) *error = text;
        return false;
    }

    // Each control datagram is command text run against the public Simulator; the reply goes back
    // in chunks to the same client.
    bool OpenControl(std::string* error) {
        control_ = std::make_unique<CollectionSocket>(
            reactor_, folder_ / kControlSocketName,
            [this](CollectionSocket& self, int client, std::span<const std::uint8_t> message) {
                const std::string text(message.begin(), message.end());
                SendControlReply(self, client, ExecuteControlCommand(owner_, text));
            });
        return control_->Open(error);
    }

    const CollectionLayout& CollectionAt(DeviceKind device, std::size_t index) const {
        return LayoutOf(device).collections.at(index);
    }

    void OnMessage(DeviceKind device, Route route, std::size_t index, CollectionSocket& socket,
                   int client, std::span<const std::uint8_t> message) {
        // The first byte is the message type, the rest its payload.
        const char type = static_cast<char>(message[0]);
        const auto payload = message.subspan(1);
        const CollectionLayout& collection = CollectionAt(device, index);
        // 'A' answers with 'A', vendor id, product id and version as two little-endian bytes each,
        // then the whole interface descriptor, on any collection; it is not logged.
        if (type == 'A') {
            const auto identity = IdentityOf(device, route);
            Bytes reply{'A'};
            PutU16(reply, identity->vendorId);
            PutU16(reply, identity->productId);
            PutU16(reply, identity->version);
            const auto& descriptor = LayoutOf(device).descriptor;
            reply.insert(reply.end(), descriptor.begin(), descriptor.end());
            socket.SendTo(client, reply);
            return;
        }
        // Other messages with no payload are ignored before logging.
        if (payload.empty()) return;
        Log(device, route, collection.number, Direction::ToDevice, type, payload);
        // 'G' is answered at once, not at a poll of the collection.
        if (type == 'G') {
            // No feature reports are declared: the answer is the bare report id.
            socket.SendTo(client, Bytes{'G', payload[0]});
            return;
        }
        // Only 'O' output reports go further, and only with a report id this collection declares.
        if (type != 'O') return;
        const std::uint8_t id = payload[0];
        const auto& ids = collection.reportIds;
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) return;
        if (id == report_id::kCommand) {
            HandleCommand(device, route, index, payload);
        } else if (id == report_id::kHeadsetLed) {
            // A host may pad a report to the collection's longest output report; the drivers
            // take their own 17 bytes.
            if (payload.size() < kHeadsetLedReportSize) return;
            const auto led = payload.first(kHeadsetLedReportSize);
            // Only reports the firmware accepts enter the history, which keeps the latest
            // kLedReportHistory.
            if (devices_.at(device)->AcceptLedReport(led)) {
                if (ledReports_.size() == kLedReportHistory) ledReports_.pop_front();
                ledReports_.emplace_back(led.begin(), led.end());
            }
        }
    }

    void HandleCommand(DeviceKind device, Route route, std::size_t index,
                       std::span<const std::uint8_t> report) {
        // The fault taken for this device, route and command goes to AnswerWithFault along with
        // the normal answer as a callback: relayed through the receiver with the current link
        // state, or run directly on the cable.
        const RequestFrame request(report);
        Firmware& firmware = *devices_.at(device);
        const bool linked = !LinkDropped(device);
        auto reply = AnswerWithFault(faults_.Take(device, route, request.Command()), request, [&] {
            return route == Route::Receiver ? RelayThroughReceiver(firmware, linked, request)
                                            : firmware.Execute(request);
        });
        // An empty result sends nothing back.
        if (!reply) return;
        if (echo_ == EchoStyle::Command) KeepCommandEchoOnly(*reply);
        // The reply leaves on the same collection the command came in on, at its next scheduled
        // poll.
        Schedule(device, route, index, std::move(*reply));
    }

    // Input reports leave at the host's polls of their collection, in the order they were made.
    void Schedule(DeviceKind device, Route route, std::size_t index, Bytes report) {
        // A route that is no longer plugged drops the report.
        const auto it = plugged_.find(std::make_pair(device, route));
        if (it == plugged_.end()) return;
        const std::uint64_t generation = it->second->generation;
        // One poll key per collection of each route: device value 2, route value 1 and index 0
        // pack to 0x20100.
        const std::uint64_t endpoint = static_cast<std::uint64_t>(device) << 16 |
                                       static_cast<std::uint64_t>(route) << 8 | index;
        const auto due = polls_.Due(endpoint, Clock::now());
        // The report moves into the timer task together with the plug's generation.
        reactor_.At(due, [this, device, route, index, generation, report = std::move(report)] {
            Deliver(device, route, index, generation, report);
        });
    }

    void Deliver(DeviceKind device, Route route, std::size_t index, std::uint64_t generation,
                 const Bytes& report) {
        const auto it = plugged_.find(std::make_pair(device, route));
        // A report made before an unplug never reaches the clients of a later plug.
        if (it == plugged_.end() || it->second->generation != generation) return;
        // Logged at delivery, not when scheduled, and broadcast with an 'I' prefix to every client
        // of that collection.
        Bytes message{'I'};
        message.insert(message.end(), report.begin(), report.end());
        Log(device, route, CollectionAt(device, index).number, Direction::ToHost, 'I', report);
        it->second->sockets.at(index)->Broadcast(message);
    }

    void Log(DeviceKind device, Route route, int collection, Direction direction, char type,
             std::span<const std::uint8_t> bytes) {
        traffic_.Add(TrafficRecord{Clock::now(), device, route, collection, direction, type,
                                   Bytes(bytes.begin(), bytes.end())});
    }

    // The route a device reports on: its cable when plugged, else the receiver while linked.
    std::optional<Route> TalkingRoute(DeviceKind device) const {
        // The cable wins over the receiver; the receiver counts only while its link is up.
        if (IsPlugged(device, Route::Cable)) return Route::Cable;
        if (IsPlugged(device, Route::Receiver) && !LinkDropped(device)) return Route::Receiver;
        return std::nullopt;
    }

    // The headset's single collection carries everything its device sends.
    bool SendOn(DeviceKind device, Route route, CollectionRole role, Bytes report) {
        // A role the layout lacks falls back to the Headset collection; the index is the found
        // entry's distance from the start of layout.collections, so the third entry gives 2.
        const InterfaceLayout& layout = LayoutOf(device);
        const CollectionLayout* collection = layout.FindByRole(role);
        if (!collection) collection = layout.FindByRole(CollectionRole::Headset);
        if (!collection) return false;
        Schedule(device, route, static_cast<std::size_t>(collection - layout.collections.data()),
                 std::move(report));
        return true;
    }

    Simulator& owner_;
    // Mutable so the const OnLoop can post to it.
    mutable Reactor reactor_;
    platform::WorkerThread thread_{"devsim reactor"};
    std::filesystem::path folder_;
    PollSchedule polls_;
    EchoStyle echo_ = EchoStyle::Header;
    bool serving_ = false;  // sockets may be made: between Start and Stop
    Clock::time_point origin_ = Clock::now();
    // Filled for every device in the constructor and never erased, so at() finds each one.
    std::map<DeviceKind, std::unique_ptr<Firmware>> devices_;
    std::map<DeviceKind, bool> linkDropped_;
    // Keyed by device and route; present only while plugged.
    std::map<std::pair<DeviceKind, Route>, std::unique_ptr<PluggedRoute>> plugged_;
    // Starts at 1 and only grows, so no two plugs share a generation.
    std::uint64_t nextGeneration_ = 1;
    std::unique_ptr<CollectionSocket> control_;
    FaultPlan faults_;
    TrafficLog traffic_;
    std::deque<Bytes> ledReports_;
};

// Impl keeps a reference back to this object so control commands can drive the public API.
Simulator::Simulator() : impl_(std::make_unique<Impl>(*this)) {}
Simulator::~Simulator() {
    // Stopping here ends the loop thread before impl_ and the state it uses are destroyed.
    Stop();
}

bool Simulator::Start(const SimulatorOptions& options, std::string* error) {
    return impl_->Start(options, error);
}
void Simulator::Stop() {
    impl_->Stop();
}
bool Simulator::Running() const {
    return impl_->Running();
}
std::filesystem::path Simulator::Folder() const {
    return impl_->OnLoop([&] { return impl_->Folder(); });
}

bool Simulator::Plug(DeviceKind device, Route route) {
    return impl_->OnLoop([&] { return impl_->Plug(device, route); });
}
bool Simulator::Unplug(DeviceKind device, Route route) {
    return impl_->OnLoop([&] { return impl_->Unplug(device, route); });
}
bool Simulator::IsPlugged(DeviceKind device, Route route) const {
    return impl_->OnLoop([&] { return impl_->IsPlugged(device, route); });
}
bool Simulator::DropLink(DeviceKind device, bool dropped) {
    return impl_->OnLoop([&] { return impl_->DropLink(device, dropped); });
}
bool Simulator::LinkDropped(DeviceKind device) const {
    return impl_->OnLoop([&] { return impl_->LinkDropped(device); });
}
bool Simulator::PressKey(DeviceKind device, int position, KeyAction action) {
    return impl_->OnLoop(
        [&] { return impl_->Report(device, UseKey(impl_->Device(device), position, action)); });
}
bool Simulator::ChangeSettingOnDevice(DeviceKind device, std::size_t configOffset,
                                      std::span<const std::uint8_t> bytes) {
    return impl_->OnLoop([&] {
        return impl_->Report(device, ChangeSettings(impl_->Device(device), configOffset, bytes));
    });
}
bool Simulator::SwitchProfile(DeviceKind device, int profile) {
    return impl_->OnLoop([&] {
        return impl_->Report(device, devsim::SwitchProfile(impl_->Device(device), profile));
    });
}
bool Simulator::SetDpiStage(int stage) {
    return impl_->OnLoop([&] {
        return impl_->Report(DeviceKind::Mouse,
                             SwitchDpiStage(impl_->Device(DeviceKind::Mouse), stage));
    });
}
bool Simulator::SendEvent(DeviceKind device, std::uint16_t code) {
    return impl_->OnLoop([&] { return impl_->Report(device, EventReport(code)); });
}
bool Simulator::PokeMemory(DeviceKind device, MemoryArea area, std::size_t offset,
                           std::span<const std::uint8_t> bytes) {
    return impl_->OnLoop([&] { return impl_->Poke(device, area, offset, bytes); });
}
void Simulator::InjectFault(const Fault& fault) {
    impl_->OnLoop([&] { impl_->InjectFault(fault); });
}
void Simulator::ClearFaults() {
    impl_->OnLoop([&] { impl_->ClearFaults(); });
}
void Simulator::SetLatency(std::chrono::milliseconds latency) {
    impl_->OnLoop([&] { impl_->SetLatency(latency); });
}
std::chrono::milliseconds Simulator::Latency() const {
    return impl_->OnLoop([&] { return impl_->Latency(); });
}
// Unlike most calls, the traffic log is read and cleared directly from the calling thread, not
// through the loop.
std::vector<TrafficRecord> Simulator::Traffic() const {
    return impl_->Traffic().Snapshot();
}
void Simulator::ClearTraffic() {
    impl_->Traffic().Clear();
}

std::string Simulator::FormatTraffic(std::size_t lastRecords) const {
    const auto records = impl_->Traffic().Snapshot();
    // With 10 records and lastRecords 3 the output starts at record 7; a larger lastRecords
    // returns every record.
    const std::size_t first = records.size() > lastRecords ? records.size() - lastRecords : 0;
    std::string out;
    for (std::size_t i = first; i < records.size(); ++i)
        out += TrafficLog::Format(records[i], impl_->Origin()) + "\n";
    return out;
}

std::optional<std::vector<std::uint8_t>> Simulator::DumpMemory(DeviceKind device,
                                                               MemoryArea area) const {
    return impl_->OnLoop([&]() -> std::optional<std::vector<std::uint8_t>> {
        // A null area means the device has no such memory, reported as nullopt; otherwise the
        // bytes are returned by value.
        const auto* bytes = impl_->Device(device).Area(area);
        if (!bytes) return std::nullopt;
        return *bytes;
    });
}

std::string Simulator::DumpText(DeviceKind device, std::optional<MemoryArea> only) const {
    return impl_->OnLoop([&] {
        const Firmware& firmware = impl_->Device(device);
        std::string out;
        for (MemoryArea area : firmware.Areas()) {
            if (only && *only != area) continue;
            const auto& bytes = *firmware.Area(area);
            out += std::string(NameOf(area)) + " (" + std::to_string(bytes.size()) + " bytes)\n";
            // Thirty-two bytes per line after a hex offset of at least four digits, so 70 bytes
            // print lines at 0000, 0020 and 0040, the last holding 6 bytes.
            for (std::size_t at = 0; at < bytes.size(); at += 32) {
                char offset[32];
                std::snprintf(offset, sizeof offset, "  %04zx: ", at);
                const auto end = std::min(bytes.size(), at + 32);
                out += offset +
                       HexBytes(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(end))) +
                       "\n";
            }
        }
        return out;
    });
}

FirmwareCounters Simulator::Counters(DeviceKind device) const {
    return impl_->OnLoop([&] { return impl_->Device(device).Counters(); });
}

std::vector<std::vector<std::uint8_t>> Simulator::LedReports() const {
    return impl_->OnLoop([&] { return impl_->LedReports(); });
}

// Built with the same SocketName as Plug, whether or not the route is plugged.
std::filesystem::path Simulator::SocketPath(DeviceKind device, Route route, int collection) const {
    return Folder() / SocketName(device, route, collection);
}

}  // namespace korvan::devsim
