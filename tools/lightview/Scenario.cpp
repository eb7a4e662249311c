#include "Scenario.h"

#include <array>
#include <cstdio>
#include <span>

#include "devices/effects/KeyboardEffectEngine.h"
#include "devices/effects/KeyboardTables.h"
#include "devices/effects/SmallDeviceEffects.h"
#include "devices/effects/Sources.h"
#include "devices/effects/Tables.h"

namespace korvan::lightview {

namespace fx = devices::effects;

namespace {

constexpr int kPassesPerFrame = static_cast<int>(kFrameMs);  // the light thread passes once a ms

// A sample custom effect: breathing, a colour wave, a blink, a colour cycle and a steady red.
std::vector<fx::EffectStep> SampleSteps() {
    auto step = [](int mode, int speed, int multi, int direction, std::uint8_t r, std::uint8_t g,
                   std::uint8_t b, int time) {
        fx::EffectStep s;
        s.light.lightMode = static_cast<std::uint8_t>(mode);
        s.light.brightness = 4;
        s.light.speed = static_cast<std::uint8_t>(speed);
        s.light.direction = static_cast<std::uint8_t>(direction);
        s.light.colourful = static_cast<std::uint8_t>(multi);
        s.light.red = r;
        s.light.green = g;
        s.light.blue = b;
        s.time = time;
        return s;
    };
    return {step(0, 4, 0, 0, 0, 128, 255, 500),   step(4, 4, 1, 0, 0, 0, 0, 600),
            step(2, 4, 1, 0, 255, 255, 255, 500), step(5, 4, 0, 0, 0, 0, 0, 500),
            step(4, 3, 0, 1, 255, 40, 0, 500),    step(1, 0, 0, 0, 255, 0, 0, 300)};
}

// A sample per-key effect list on the first keys: breathing, steady, blink, cycle, dark.
std::vector<LightRecord> SampleKeyList() {
    std::vector<LightRecord> list(12);
    const std::array<int, 6> modes = {0, 1, 2, 3, 4, 0};
    for (std::size_t i = 0; i < list.size(); ++i) {
        LightRecord& e = list[i];
        e.present = i % 6 == 5 ? 0 : 1;  // every sixth element is absent
        e.lightMode = static_cast<std::uint8_t>(modes[i % modes.size()]);
        e.brightness = 4;
        e.speed = static_cast<std::uint8_t>(i % 5);
        e.colourful = static_cast<std::uint8_t>(i % 2);
        e.red = 255;
        e.green = static_cast<std::uint8_t>(20 * i);
        e.blue = 60;
    }
    return list;
}

// Deterministic band levels: beats that decay, louder in the low bands, with some jitter.
fx::AudioLevels LevelsFor(int frame) {
    constexpr std::array<int, 12> kEnvelope = {100, 75, 50, 30, 15, 0, 0, 0, 60, 35, 10, 0};
    const int envelope = kEnvelope[static_cast<std::size_t>(frame % 12)];
    fx::AudioLevels levels{};
    for (int b = 0; b < fx::kAudioBands; ++b) {
        const int jitter = ((b * 37 + frame * 53) % 7) * 90;
        levels[static_cast<std::size_t>(b)] = (2300 - 50 * b + jitter) * envelope / 100;
    }
    return levels;
}

struct KeyAction {
    int frame;
    int key;
    int action;
};
// Presses and releases that exercise the reacting modes, several keys held at once.
constexpr std::array<KeyAction, 10> kKeyScript = {{
    {1, 51, 1},
    {3, 52, 1},
    {8, 51, 2},
    {14, 52, 2},
    {18, 30, 1},
    {20, 100, 1},
    {24, 30, 2},
    {27, 100, 2},
    {32, 120, 1},
    {36, 120, 2},
}};

std::vector<Frame> RenderKeyboard(const Scenario& s) {
    fx::ManualTickSource ticks(1000);
    fx::SeededRandom random(s.seed);
    fx::KeyboardEffectEngine engine(ticks, random);
    fx::BeatTotal beat;
    std::array<std::uint8_t, fx::kKeyIndexCount> positions{};
    for (int k = 0; k < fx::kKeyIndexCount; ++k) {
        positions[static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(k < fx::kLitKeyCount ? k : 255);
    }
    engine.SetKeyPositions(positions);
    const auto steps = SampleSteps();
    const auto list = s.keyEffects ? SampleKeyList() : std::vector<LightRecord>{};
    engine.ResetEffects();
    engine.PrepareEffect(s.light);
    engine.RestartKeyEffects(list);
    if (s.light.lightMode == 19) {
        for (int k = 0; k < fx::kLitKeyCount; ++k) {
            engine.SetLedColour(k, fx::WithAlpha(fx::Wheel(5 * k % fx::kWheelTurn), 255));
        }
    }
    std::vector<Frame> frames;
    for (int f = 0; f < s.frames; ++f) {
        for (const KeyAction& a : kKeyScript) {
            if (a.frame == f) engine.OnKeyEvent(a.key, a.action, s.light);
        }
        if (s.light.lightMode == 29)
            engine.ReceiveAudioLevels(LevelsFor(f), s.light, s.audio, beat);
        const std::array<std::int32_t, 6> external = {
            (f * 20) % 256, 255 - (f * 10) % 256, 128, 0, 0, 0};
        engine.SetExternalColour(external);
        if (fx::KeyboardEffectEngine::HasFrameFunction(s.light.lightMode)) {
            ticks.Advance(kFrameMs);
            engine.RunFrame(s.light, s.audio);
            engine.RunKeyEffects(list);
        } else {
            for (int pass = 0; pass < kPassesPerFrame; ++pass) {
                ticks.Advance(1);
                engine.RunEffectSteps(steps, s.light);
                engine.RunKeyEffects(list);
            }
        }
        const auto leds = engine.LedColours();
        frames.emplace_back(leds.begin(), leds.end());
    }
    return frames;
}

template <typename Lights, typename OnFrame>
std::vector<Frame> RenderSmall(const Scenario& s, Lights& lights, fx::ManualTickSource& ticks,
                               OnFrame&& onFrame) {
    const auto steps = SampleSteps();
    const auto list = s.keyEffects ? SampleKeyList() : std::vector<LightRecord>{};
    lights.RestartKeyEffects(list);
    std::vector<Frame> frames;
    for (int f = 0; f < s.frames; ++f) {
        onFrame(f);
        ticks.Advance(kFrameMs);
        if (!lights.RunFrame(s.light)) {
            for (int pass = 0; pass < kPassesPerFrame; ++pass) {
                ticks.Advance(1);
                lights.RunEffectSteps(steps, s.light);
            }
        }
        lights.RunKeyEffects(list);
        const auto leds = lights.LedColours();
        frames.emplace_back(leds.begin(), leds.end());
    }
    return frames;
}

}  // namespace

int LedCount(DeviceKind device) {
    return catalog::Facts(device).lightButtons;
}

int LastMode(DeviceKind device) {
    switch (device) {
        case DeviceKind::Keyboard:
            return 35;
        case DeviceKind::Mouse:
            return 11;
        case DeviceKind::MousePad:
            return 9;
        case DeviceKind::Headset:
            return 9;
    }
    return 0;
}

const char* DeviceName(DeviceKind device) {
    return catalog::Facts(device).previewName.data();
}

bool ParseDevice(const std::string& text, DeviceKind& device) {
    const auto product = catalog::ParseProduct(text);
    if (product) device = *product;
    return product.has_value();
}

std::vector<Frame> RenderFrames(const Scenario& s) {
    if (s.device == DeviceKind::Keyboard) return RenderKeyboard(s);
    fx::ManualTickSource ticks(1000);
    fx::SeededRandom random(s.seed);
    const auto count = static_cast<std::size_t>(LedCount(s.device));
    if (s.device == DeviceKind::Mouse) {
        fx::MouseEffects mouse(count, ticks, random);
        return RenderSmall(s, mouse, ticks, [&](int f) {
            if (f == 2 || f == 20) mouse.OnPressNotification(s.light);
        });
    }
    const auto kind =
        s.device == DeviceKind::Headset ? fx::PadKind::Headset : fx::PadKind::MousePad;
    fx::PadEffects pad(kind, count, ticks, random);
    return RenderSmall(s, pad, ticks, [](int) {});
}

std::string FramesAsText(const std::vector<Frame>& frames) {
    std::string text;
    char buffer[24];
    for (const Frame& frame : frames) {
        for (std::size_t i = 0; i < frame.size(); ++i) {
            const LedColour& c = frame[i];
            std::snprintf(buffer, sizeof buffer, "%s%u,%u,%u,%u", i == 0 ? "" : " ", c.red, c.green,
                          c.blue, c.alpha);
            text += buffer;
        }
        text += '\n';
    }
    return text;
}

std::uint64_t FramesHash(const std::vector<Frame>& frames) {
    std::uint64_t hash = 14695981039346656037ULL;
    auto mix = [&hash](std::uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    };
    for (const Frame& frame : frames) {
        for (const LedColour& c : frame) {
            mix(c.red);
            mix(c.green);
            mix(c.blue);
            mix(c.alpha);
        }
    }
    return hash;
}

std::vector<NamedScenario> GoldenScenarios() {
    std::vector<NamedScenario> all;
    auto add = [&all](Scenario s, const std::string& extra) {
        std::string name = std::string(DeviceName(s.device)) + " mode " +
                           std::to_string(s.light.lightMode) + " multicolour " +
                           std::to_string(s.light.colourful) + extra;
        all.push_back({name, s});
    };
    for (const DeviceKind d :
         {DeviceKind::Keyboard, DeviceKind::Mouse, DeviceKind::MousePad, DeviceKind::Headset}) {
        for (int mode = 0; mode <= LastMode(d); ++mode) {
            for (int multi = 0; multi <= 1; ++multi) {
                Scenario s;
                s.device = d;
                s.light.lightMode = static_cast<std::uint8_t>(mode);
                s.light.brightness = 4;
                s.light.speed = 4;
                s.light.direction = 1;
                s.light.colourful = static_cast<std::uint8_t>(multi);
                s.light.red = 255;
                s.light.green = 96;
                s.light.blue = 0;
                s.light.zzccLedMode = 2;
                s.audio = {static_cast<std::uint8_t>(0),     0, 0, 40, 255, 200, 0,
                           static_cast<std::uint8_t>(multi), 0};
                if (mode == 29 && d == DeviceKind::Keyboard) {
                    for (int style = 0; style <= 6; ++style) {
                        s.audio.audioMode = static_cast<std::uint8_t>(style);
                        add(s, " audio style " + std::to_string(style));
                    }
                    continue;
                }
                add(s, "");
            }
        }
        // The other direction, a lower brightness and speed.
        const std::vector<int> backwardModes =
            d == DeviceKind::Keyboard ? std::vector<int>{1, 3, 24, 32} : std::vector<int>{0, 6};
        for (const int mode : backwardModes) {
            Scenario backwards;
            backwards.device = d;
            backwards.light = {static_cast<std::uint8_t>(mode), 3, 2, 0, 1, 0, 200, 255};
            add(backwards, " direction 0 speed 2");
        }
        Scenario overlay;
        overlay.device = d;
        overlay.light = {3, 3, 2, 0, 0, 0, 200, 255};
        overlay.keyEffects = true;
        add(overlay, " with key effects");
    }
    return all;
}

}  // namespace korvan::lightview
