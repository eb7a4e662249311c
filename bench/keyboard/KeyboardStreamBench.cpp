// The keyboard in mode 29 against korvan-devsim at the USB report latency (1 ms), over cable and
// receiver: frames per second the simulated keyboard actually completes while the page's 50 ms
// refresh offers them, the age of each frame when its last chunk is accepted, and how long the
// settings writes running beside the stream take.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "devices/keyboard/KeyboardDevice.h"
#include "devsim/Simulator.h"
#include "platform/Folders.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/DevsimBridgeBackend.h"

namespace {

namespace devices = korvan::devices;
namespace devsim = korvan::devsim;
namespace platform = korvan::platform;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kRefresh = 50ms;
constexpr auto kRun = 3s;

void BM_StreamMode29(benchmark::State& state) {
    const bool receiver = state.range(0) != 0;
    // Settings writes beside the stream: none, one every `period` ms (a slider being dragged;
    // periods that are no multiple of the 50 ms refresh, so writes meet frames at every phase),
    // or back to back (period 1).
    const auto writePeriod = std::chrono::milliseconds(state.range(1));
    char name[] = "/tmp/korvan-kbbench-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(name);
    devsim::Simulator sim;
    const auto route = receiver ? devsim::Route::Receiver : devsim::Route::Cable;
    if (!sim.Start({root / "bridge", 1ms, false}) ||
        !sim.Plug(devsim::DeviceKind::Keyboard, route)) {
        state.SkipWithError("simulator not ready");
        return;
    }
    auto backend = std::make_shared<platform::DevsimBridgeBackend>(root / "bridge");
    devices::CTarnisKeyboardDevice kb(devices::DeviceContext{
        backend,
        std::make_shared<platform::FixedFolders>(std::filesystem::path(KORVAN_SOURCE_DIR) / "data",
                                                 root / "data", root / "config")});
    korvan::devicelink::DeviceChannel& channel = kb.CommandChannel();
    for (const std::string& path : backend->Enumerate().value_or(std::vector<std::string>{}))
        if (platform::PathNumber(path, "&col") == 4)
            (receiver ? channel.receiver() : channel.wired()).Open(path, true, true, true, false);
    channel.SetOpen(true);
    channel.SetConnectionType(receiver ? 2 : 1);
    kb.LoadFromDevice();
    auto light = kb.GetLightInfo();
    light.selectItem = 29;
    kb.SetLightInfo(light);

    for (auto _ : state) {
        const int framesBefore = sim.Counters(devsim::DeviceKind::Keyboard).lightFrames;
        std::atomic<bool> stop{false};
        std::atomic<int> writes{0};
        std::atomic<long> slowestWriteUs{0};
        std::thread writer([&] {
            for (auto next = Clock::now(); writePeriod.count() > 0 && !stop; next += writePeriod) {
                const auto start = Clock::now();
                kb.WriteSettings(0, 0);
                const long us = static_cast<long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start)
                        .count());
                slowestWriteUs = std::max(slowestWriteUs.load(), us);
                ++writes;
                std::this_thread::sleep_until(next + writePeriod);
            }
        });
        const auto start = Clock::now();
        // The selector tab's refresh timer.
        for (auto next = start; Clock::now() - start < kRun; next += kRefresh) {
            kb.RenderLights();
            std::this_thread::sleep_until(next + kRefresh);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        stop = true;
        writer.join();
        const auto stats = kb.StreamStats();
        state.counters["fps"] =
            (sim.Counters(devsim::DeviceKind::Keyboard).lightFrames - framesBefore) / seconds;
        state.counters["age_last_ms"] = static_cast<double>(stats.lastAge.count()) / 1000.0;
        state.counters["age_max_ms"] = static_cast<double>(stats.maxAge.count()) / 1000.0;
        state.counters["dropped"] = stats.dropped;
        state.counters["failed"] = stats.failed;
        state.counters["writes_per_s"] = writes / seconds;
        state.counters["write_max_ms"] = static_cast<double>(slowestWriteUs) / 1000.0;
    }
    kb.Shutdown();
    sim.Stop();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_StreamMode29)
    ->ArgNames({"receiver", "write_every_ms"})
    ->ArgsProduct({{0, 1}, {0, 230, 110, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
