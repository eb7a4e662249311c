#pragma once
// What the keyboard's light thread runs: the effect engine paced by the frame periods, counted in
// system ticks of 1/64 s, the custom effect steps of the modes without a frame function and the
// per-key effect list after every pass. Key events (listener thread) and audio input (UI thread)
// reach the engine under the same lock as the light thread's passes.
#include <array>
#include <chrono>
#include <mutex>
#include <span>
#include <vector>

#include "devices/effects/KeyboardEffectEngine.h"
#include "devices/keyboard/KeyPositions.h"

namespace korvan::devices::keyboard {

class KeyboardLightDriver {
  public:
    using Colours = std::array<effects::LedColour, effects::KeyboardEffectEngine::kLeds>;

    KeyboardLightDriver(const effects::TickSource& ticks, effects::RandomSource& random);

    // A new light state; the effects start over when the mode changed (always in mode 19).
    void SetLight(const effects::LightRecord& light, const effects::AudioLightRecord& audio);
    // The profile's per-key effect list and effect steps; both restart.
    void SetLists(std::vector<effects::LightRecord> keyEffects,
                  std::vector<effects::EffectStep> steps);
    void SetKeyPositions(const KeyPositions& positions);
    void SetColour(int key, effects::LedColour colour);

    void OnKeyEvent(int position, int action);
    void AudioLevels(std::span<const std::int32_t> levels, effects::BeatTotal& beat);
    void AudioSpectrum(std::span<const std::int32_t> values);

    // One pass of the light thread; the wait until the next pass is due.
    std::chrono::milliseconds Pass();
    Colours CurrentColours() const;
    int FramesRun() const;

  private:
    static std::uint32_t TickOf(std::uint32_t ms) {
        return static_cast<std::uint32_t>(ms * 64ULL / 1000);
    }

    const effects::TickSource& ticks_;
    mutable std::mutex lock_;
    effects::KeyboardEffectEngine engine_;
    effects::LightRecord light_{};
    effects::AudioLightRecord audio_{};
    std::vector<effects::LightRecord> keyEffects_;
    std::vector<effects::EffectStep> steps_;
    bool started_ = false;
    std::uint32_t lastTick_ = 0;
    int count_ = 0;
    int framesRun_ = 0;
};

}  // namespace korvan::devices::keyboard
