// Cost of saving a full keyboard profile: the file is read back, its device entry replaced and
// the document written atomically. A save happens on every page change, so it must stay well
// inside one 50 ms refresh of the page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "storage/AtomicFile.h"
#include "storage/KeyboardProfiledata.h"
#include "storage/ProfileList.h"

namespace {

namespace fs = std::filesystem;
using namespace korvan::storage;

void BM_SaveKeyboardProfile(benchmark::State& state) {
    const fs::path folder =
        fs::temp_directory_path() / ("korvan-storage-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path defaults =
        fs::path(KORVAN_SOURCE_DIR) / "data" / "DefaultData" / "keyboard.Json";
    ProfileList profiles;
    profiles.SetFolders(folder, defaults);
    profiles.InitProfiles();

    CKeyboardProfiledata data;
    data.SetDefaultPath(defaults);
    data.SetProfilePath(profiles.GetProfileFile(0));
    data.Load(data.GetProfilePath());
    LightRecord light = data.GetLightInfo();
    auto keys = data.GetKeyList();
    data.GetCustomColors(0, 170);

    std::size_t bytes = 0;
    for (auto _ : state) {
        // A typical page change: one setting differs, then the profile is saved.
        light.red = static_cast<std::uint8_t>(light.red + 1);
        data.SetLightInfo(light);
        if (!data.Save()) state.SkipWithError("save failed");
    }
    bytes = fs::file_size(data.GetProfilePath());
    state.counters["bytes_written"] = static_cast<double>(bytes);
    state.counters["keys"] = static_cast<double>(keys.size());
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveKeyboardProfile)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The two halves of a save, to see where the time goes.
void BM_ParseKeyboardProfile(benchmark::State& state) {
    const auto bytes =
        ReadFileBytes(fs::path(KORVAN_SOURCE_DIR) / "data" / "DefaultData" / "keyboard.Json");
    for (auto _ : state) benchmark::DoNotOptimize(JsonFileHelper::ParseText(*bytes));
}
BENCHMARK(BM_ParseKeyboardProfile)->Unit(benchmark::kMillisecond);

void BM_FormatKeyboardProfile(benchmark::State& state) {
    const Json::Value document = JsonFileHelper().ParseJsonFile(
        fs::path(KORVAN_SOURCE_DIR) / "data" / "DefaultData" / "keyboard.Json");
    for (auto _ : state) benchmark::DoNotOptimize(JsonFileHelper::StyledText(document));
}
BENCHMARK(BM_FormatKeyboardProfile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
