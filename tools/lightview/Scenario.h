#pragma once
// Replays a light effect deterministically: a device kind, its light settings and a scripted
// input (key presses, audio levels, the external colour), rendered frame by frame with a manual
// clock and a seeded random source. The picture tool draws the frames; the tests pin them.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/DeviceCatalog.h"
#include "devices/effects/LedColour.h"
#include "devices/effects/LightRecords.h"

namespace korvan::lightview {

using devices::effects::AudioLightRecord;
using devices::effects::LedColour;
using devices::effects::LightRecord;

using DeviceKind = catalog::Product;

struct Scenario {
    DeviceKind device = DeviceKind::Keyboard;
    LightRecord light{};
    AudioLightRecord audio{};
    bool keyEffects = false;  // lay the sample per-key effect list over the frames
    int frames = 48;
    std::uint64_t seed = 7;
};

using Frame = std::vector<LedColour>;

// The milliseconds between two rendered frames (the page's refresh period).
inline constexpr std::uint32_t kFrameMs = 50;

std::vector<Frame> RenderFrames(const Scenario& scenario);

// Number of LEDs the device's preview has.
int LedCount(DeviceKind device);
// Highest mode index worth showing for the device (custom step modes included).
int LastMode(DeviceKind device);
const char* DeviceName(DeviceKind device);
bool ParseDevice(const std::string& text, DeviceKind& device);

// One line per frame: "r,g,b,a" of each LED, separated by blanks.
std::string FramesAsText(const std::vector<Frame>& frames);
// FNV-1a over every byte of every frame.
std::uint64_t FramesHash(const std::vector<Frame>& frames);

// The scenarios whose hashes are pinned, each with a stable one-line name.
struct NamedScenario {
    std::string name;
    Scenario scenario;
};
std::vector<NamedScenario> GoldenScenarios();

}  // namespace korvan::lightview
