// Pins every effect's frames: each scenario's frames hash to the value recorded in
// golden/frames.txt. After an intended change, look at the pictures (korvan-lightview --all DIR),
// then rewrite the file by running this test with KORVAN_UPDATE_GOLDEN=1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Scenario.h"

namespace korvan::lightview {
namespace {

const std::string kGoldenFile = std::string(KORVAN_SOURCE_DIR) + "/tests/devices/golden/frames.txt";

std::string HashText(std::uint64_t hash) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::map<std::string, std::string> ReadGolden() {
    std::map<std::string, std::string> golden;
    std::ifstream in(kGoldenFile);
    std::string line;
    while (std::getline(in, line)) {
        const auto blank = line.find(' ');
        if (blank != std::string::npos) golden[line.substr(blank + 1)] = line.substr(0, blank);
    }
    return golden;
}

TEST(GoldenFrames, EveryModeRendersAsRecorded) {
    const auto scenarios = GoldenScenarios();
    if (std::getenv("KORVAN_UPDATE_GOLDEN") != nullptr) {
        std::ofstream out(kGoldenFile);
        for (const auto& named : scenarios)
            out << HashText(FramesHash(RenderFrames(named.scenario))) << ' ' << named.name << '\n';
        GTEST_SKIP() << "rewrote " << kGoldenFile;
    }
    const auto golden = ReadGolden();
    ASSERT_FALSE(golden.empty()) << "missing " << kGoldenFile;
    EXPECT_EQ(golden.size(), scenarios.size());
    for (const auto& named : scenarios) {
        const auto frames = RenderFrames(named.scenario);
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(named.scenario.frames));
        const auto found = golden.find(named.name);
        ASSERT_NE(found, golden.end()) << "no recorded frames for " << named.name;
        EXPECT_EQ(HashText(FramesHash(frames)), found->second)
            << named.name << " renders differently";
    }
}

TEST(GoldenFrames, TextHasOneLinePerFrameWithFourValuesPerLed) {
    Scenario scenario;
    scenario.device = DeviceKind::Headset;
    scenario.frames = 3;
    scenario.light.lightMode = 3;
    scenario.light.brightness = 4;
    scenario.light.red = 7;
    const std::string text = FramesAsText(RenderFrames(scenario));
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_EQ(line.rfind("7,0,0,255 ", 0), 0U) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 12);
    }
    EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace korvan::lightview
