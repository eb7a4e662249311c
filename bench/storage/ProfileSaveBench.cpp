// Cost of saving a full keyboard profile: the file is read back, its device entry replaced and
// the document written atomically, the replaced version kept as the backup copy. A save happens
// on every page change on the UI thread, so it must stay under 2 ms. The argument is the number
// of other files in the device folder, which every write looks through for stale temporaries
// (a full device has about 50 profiles and 50 macros, each with its backup copy).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>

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
    for (int i = 0; i < state.range(0); ++i) {
        WriteFileAtomically(folder / ("other" + std::to_string(i) + ".mac"), "{}",
                            FileRole::External);
    }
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
    ->Arg(0)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The first save after a pause: the file being replaced (and its backup) have reached the disk,
// so this save refreshes the backup and frees the blocks of the old one.
void BM_SaveOverSettledProfile(benchmark::State& state) {
    const fs::path folder =
        fs::temp_directory_path() / ("korvan-storage-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path defaults =
        fs::path(KORVAN_SOURCE_DIR) / "data" / "DefaultData" / "keyboard.Json";
    const fs::path file = folder / "profile.Json";
    CKeyboardProfiledata data;
    data.SetDefaultPath(defaults);
    data.SetProfilePath(file);
    data.Load(file);
    LightRecord light = data.GetLightInfo();
    for (auto _ : state) {
        state.PauseTiming();
        for (const fs::path& settled : {file, fs::path(file.string() + ".bak")}) {
            if (!fs::exists(settled)) continue;
            const int fd = ::open(settled.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
            fs::last_write_time(settled,
                                fs::file_time_type::clock::now() - std::chrono::minutes(2));
        }
        state.ResumeTiming();
        light.red = static_cast<std::uint8_t>(light.red + 1);
        data.SetLightInfo(light);
        if (!data.Save()) state.SkipWithError("save failed");
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveOverSettledProfile)->Unit(benchmark::kMillisecond)->Iterations(30);

// The two halves of a save, to see where the time goes.
void BM_ParseKeyboardProfile(benchmark::State& state) {
    const auto bytes =
        ReadFileBytes(fs::path(KORVAN_SOURCE_DIR) / "data" / "DefaultData" / "keyboard.Json");
    for (auto _ : state) benchmark::DoNotOptimize(JsonFileHelper::ParseText(*bytes));
}
BENCHMARK(BM_ParseKeyboardProfile)->Unit(benchmark::kMillisecond);

void BM_FormatKeyboardProfile(benchmark::State& state) {
    const Json::Value document = JsonFileHelper().ParseJsonFile(
        fs::path(KORVAN_SOURCE_DIR) / "data" / "DefaultData" / "keyboard.Json", FileRole::Shipped);
    for (auto _ : state) benchmark::DoNotOptimize(JsonFileHelper::StyledText(document));
}
BENCHMARK(BM_FormatKeyboardProfile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
