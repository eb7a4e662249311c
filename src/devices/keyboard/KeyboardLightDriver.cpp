#include "devices/keyboard/KeyboardLightDriver.h"

#include <algorithm>

#include "devices/effects/FramePeriods.h"

namespace korvan::devices::keyboard {
namespace {

constexpr int kCustomMode = 19;
// One system tick, rounded up so that a wait always ends past the next tick.
constexpr std::chrono::milliseconds kTickWait{16};
constexpr std::uint32_t kMaxCount = 1000;

}  // namespace

KeyboardLightDriver::KeyboardLightDriver(const effects::TickSource& ticks,
                                         effects::RandomSource& random)
    : ticks_(ticks), engine_(ticks, random) {}

void KeyboardLightDriver::SetLight(const effects::LightRecord& light,
                                   const effects::AudioLightRecord& audio) {
    std::lock_guard guard(lock_);
    const bool modeChanged = !started_ || light.lightMode != light_.lightMode;
    light_ = light;
    audio_ = audio;
    started_ = true;
    if (modeChanged || light.lightMode == kCustomMode) {
        // Mode 19 shows the custom colours already in the colour vector: keep them.
        if (light.lightMode != kCustomMode) engine_.ResetEffects();
        engine_.PrepareEffect(light);
        count_ = 0;
    }
}

void KeyboardLightDriver::SetLists(std::vector<effects::LightRecord> keyEffects,
                                   std::vector<effects::EffectStep> steps) {
    std::lock_guard guard(lock_);
    keyEffects_ = std::move(keyEffects);
    steps_ = std::move(steps);
    engine_.RestartKeyEffects(keyEffects_);
    engine_.RestartEffectSteps();
}

void KeyboardLightDriver::SetKeyPositions(const KeyPositions& positions) {
    std::lock_guard guard(lock_);
    engine_.SetKeyPositions(positions.keyPosition);
}

void KeyboardLightDriver::SetColour(int key, effects::LedColour colour) {
    std::lock_guard guard(lock_);
    engine_.SetLedColour(key, colour);
}

void KeyboardLightDriver::OnKeyEvent(int position, int action) {
    std::lock_guard guard(lock_);
    engine_.OnKeyEvent(position, action, light_);
}

void KeyboardLightDriver::AudioLevels(std::span<const std::int32_t> levels,
                                      effects::BeatTotal& beat) {
    std::lock_guard guard(lock_);
    engine_.ReceiveAudioLevels(levels, light_, audio_, beat);
}

void KeyboardLightDriver::AudioSpectrum(std::span<const std::int32_t> values) {
    std::lock_guard guard(lock_);
    engine_.SetExternalColour(values);
}

std::chrono::milliseconds KeyboardLightDriver::Pass() {
    std::lock_guard guard(lock_);
    const std::uint32_t tick = TickOf(ticks_.NowMs());
    if (tick == lastTick_) return kTickWait;
    // The thread sleeps across ticks it has nothing to do in: they count as if it had seen each.
    const std::uint32_t elapsed = tick - lastTick_;
    lastTick_ = tick;
    count_ = static_cast<int>(
        std::min<std::uint32_t>(static_cast<std::uint32_t>(count_) + elapsed, kMaxCount));
    const auto period = effects::KeyboardFramePeriod(light_.lightMode, light_.speed);
    if (!period) {
        engine_.RunEffectSteps(steps_, light_);
    } else if (count_ >= *period) {
        engine_.RunFrame(light_, audio_);
        ++framesRun_;
        count_ = 0;
    }
    engine_.RunKeyEffects(keyEffects_);
    // Effect steps and per-key effects want every tick; a frame alone waits for its period.
    if (!period || !keyEffects_.empty()) return kTickWait;
    const int ticksLeft = std::max(*period - count_, 1);
    return std::chrono::milliseconds((ticksLeft * 1000 + 63) / 64);
}

KeyboardLightDriver::Colours KeyboardLightDriver::CurrentColours() const {
    std::lock_guard guard(lock_);
    Colours out;
    const auto leds = engine_.LedColours();
    std::copy(leds.begin(), leds.end(), out.begin());
    return out;
}

int KeyboardLightDriver::FramesRun() const {
    std::lock_guard guard(lock_);
    return framesRun_;
}

}  // namespace korvan::devices::keyboard
