// The command channel against korvan-devsim at the USB full-speed report latency (1 ms): how
// close a light frame and a key-map write come to the physical minimum of one millisecond per
// exchange, over cable and receiver; and the CPU the capture thread spends per second with the
// keyboard attached.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "devicelink/DeviceCapture.h"
#include "devicelink/DeviceChannel.h"
#include "devsim/Simulator.h"
#include "platform/hid/CompositeHidBackend.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/DevsimBridgeBackend.h"
#include "platform/hid/HidrawBackend.h"

namespace {

using korvan::devicelink::DeviceChannel;
using korvan::devsim::DeviceKind;
using korvan::devsim::Route;
namespace platform = korvan::platform;

constexpr double kLatencySeconds = 0.001;

// A private simulator with the keyboard plugged on one route, and a channel opened on it.
class Rig {
  public:
    explicit Rig(Route route) {
        char name[] = "/tmp/korvan-bench-XXXXXX";
        folder_ = std::filesystem::path(::mkdtemp(name)) / "bridge";
        ok_ = sim_.Start({folder_, std::chrono::milliseconds(1), false}) &&
              sim_.Plug(DeviceKind::Keyboard, route);
        backend_ = std::make_shared<platform::DevsimBridgeBackend>(folder_);
        channel_ = std::make_unique<DeviceChannel>(backend_);
        const bool receiver = route == Route::Receiver;
        for (const std::string& path : backend_->Enumerate().value_or(std::vector<std::string>{}))
            if (platform::PathNumber(path, "&col") == 4) {
                auto& endpoint = receiver ? channel_->receiver() : channel_->wired();
                ok_ = ok_ && endpoint.Open(path, true, true, true, false);
            }
        channel_->SetOpen(true);
        channel_->SetConnectionType(receiver ? 2 : 1);
    }
    ~Rig() {
        channel_.reset();
        sim_.Stop();
        std::error_code ec;
        std::filesystem::remove_all(folder_.parent_path(), ec);
    }
    bool ok() const { return ok_ && channel_->wired().IsOpen() != channel_->receiver().IsOpen(); }
    DeviceChannel& channel() { return *channel_; }
    korvan::devsim::Simulator& sim() { return sim_; }
    std::shared_ptr<platform::IHidBackend> backend() const { return backend_; }

  private:
    std::filesystem::path folder_;
    korvan::devsim::Simulator sim_;
    std::shared_ptr<platform::IHidBackend> backend_;
    std::unique_ptr<DeviceChannel> channel_;
    bool ok_ = false;
};

// Runs `transfer` and reports wall time over exchanges × 1 ms.
template <typename Transfer>
void MeasureAgainstMinimum(benchmark::State& state, Rig& rig, std::size_t bytes,
                           Transfer transfer) {
    if (!rig.ok()) {
        state.SkipWithError("simulator or channel not ready");
        return;
    }
    const std::size_t chunk = rig.channel().chunkSize();
    const std::size_t exchanges = (bytes + chunk - 1) / chunk;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (transfer() != korvan::devicelink::kResultSuccess) {
            state.SkipWithError("transfer failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double minimum = static_cast<double>(state.iterations() * exchanges) * kLatencySeconds;
    state.counters["exchanges"] = static_cast<double>(exchanges);
    state.counters["wall_over_minimum"] = seconds / minimum;
}

void BM_StreamLight(benchmark::State& state) {
    Rig rig(state.range(0) ? Route::Receiver : Route::Cable);
    const std::vector<std::uint8_t> frame(348, 0x5A);
    MeasureAgainstMinimum(state, rig, frame.size(),
                          [&] { return rig.channel().StreamLight(frame); });
}
BENCHMARK(BM_StreamLight)
    ->ArgName("receiver")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_WriteKeyMap(benchmark::State& state) {
    Rig rig(state.range(0) ? Route::Receiver : Route::Cable);
    const std::vector<std::uint8_t> keyMap(312, 0x04);
    rig.channel().SetBlockSize(312);
    MeasureAgainstMinimum(state, rig, keyMap.size(),
                          [&] { return rig.channel().WriteKeyMap(keyMap, 0); });
}
BENCHMARK(BM_WriteKeyMap)
    ->ArgName("receiver")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

class NullSink : public korvan::devicelink::ICaptureSink {
  public:
    bool Send(std::uint32_t, std::uintptr_t, std::intptr_t, korvan::platform::Event&) override {
        return true;
    }
    void Post(std::uint32_t, std::uintptr_t, std::intptr_t) override {}
};

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One capture pass as the thread runs it (hidraw and the bridge, keyboard cable attached and
// present, every other slot absent); the thread runs ten passes a second.
void BM_CapturePass(benchmark::State& state) {
    Rig rig(Route::Cable);
    if (!rig.ok()) {
        state.SkipWithError("simulator not ready");
        return;
    }
    auto backend = std::make_shared<platform::CompositeHidBackend>(
        std::vector<std::shared_ptr<platform::IHidBackend>>{
            std::make_shared<platform::HidrawBackend>(), rig.backend()});
    korvan::devicelink::InterfaceTable table;
    NullSink sink;
    korvan::devicelink::DeviceCapture capture(table, sink, 0xC000, backend);
    capture.Pass();  // the keyboard's slots become present
    if (!table.Slot(0).present || !table.Slot(1).present) {
        state.SkipWithError("keyboard not found");
        return;
    }
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) capture.Pass();
    const double perPass =
        (ThreadCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    const double passesPerSecond =
        1000.0 / korvan::devicelink::DeviceCapture::kPassInterval.count();
    state.counters["cpu_us_per_pass"] = perPass * 1e6;
    state.counters["core_percent"] = perPass * passesPerSecond * 100.0;
}
BENCHMARK(BM_CapturePass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
