// How long the mouse page's writes take against korvan-devsim at the USB report latency (1 ms),
// over cable and receiver: the settings block a DPI slider release sends, the key map and the
// recoil tables. Decides whether a page action needs a busy state.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "devices/mouse/MouseDevice.h"
#include "devsim/Simulator.h"
#include "platform/Folders.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/DevsimBridgeBackend.h"

namespace {

namespace devices = korvan::devices;
namespace devsim = korvan::devsim;
namespace platform = korvan::platform;
using namespace std::chrono_literals;

enum class Write { Settings, KeyMap, Recoil };

void BM_MouseWrite(benchmark::State& state, Write what) {
    const bool receiver = state.range(0) != 0;
    char name[] = "/tmp/korvan-msbench-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(name);
    devsim::Simulator sim;
    const auto route = receiver ? devsim::Route::Receiver : devsim::Route::Cable;
    if (!sim.Start({root / "bridge", 1ms, false}) || !sim.Plug(devsim::DeviceKind::Mouse, route)) {
        state.SkipWithError("simulator not ready");
        return;
    }
    auto backend = std::make_shared<platform::DevsimBridgeBackend>(root / "bridge");
    {
        devices::CTarnisMouseDevice mouse(
            devices::DeviceContext{backend, std::make_shared<platform::FixedFolders>(
                                                std::filesystem::path(KORVAN_SOURCE_DIR) / "data",
                                                root / "data", root / "config")});
        korvan::devicelink::DeviceChannel& channel = mouse.CommandChannel();
        for (const std::string& path : backend->Enumerate().value_or(std::vector<std::string>{}))
            if (platform::PathNumber(path, "&col") == 4)
                (receiver ? channel.receiver() : channel.wired())
                    .Open(path, true, true, true, false);
        channel.SetOpen(true);
        channel.SetViaReceiver(receiver);
        channel.SetConnectionType(receiver ? 2 : 1);
        mouse.LoadFromDevice();
        mouse.StopLightThread();
        for (auto _ : state) {
            int result = 0;
            switch (what) {
                case Write::Settings:
                    result = mouse.WritePageSettings();
                    break;
                case Write::KeyMap:
                    result = mouse.WriteCurrentKeyMaps(0);
                    break;
                case Write::Recoil:
                    result = mouse.WriteRecoilData();
                    break;
            }
            if (result != 1) {
                state.SkipWithError("the mouse refused the write");
                break;
            }
        }
        mouse.Shutdown();
    }
    sim.Stop();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace

BENCHMARK_CAPTURE(BM_MouseWrite, Settings, Write::Settings)
    ->ArgName("receiver")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MouseWrite, KeyMap, Write::KeyMap)
    ->ArgName("receiver")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MouseWrite, Recoil, Write::Recoil)
    ->ArgName("receiver")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
