#pragma once
// The keyboard's light effect engine: per-key state, counters and ripple fronts, and one frame
// function per light mode that computes every key's colour into ledColours; the reactions to key
// presses, the seven audio styles of mode 29 with the beat ripple, and the custom effect steps
// and per-key effect list of the modes without an effect of their own.
//
// Pure computation: the keyboard device owns one engine, drives it from its light thread and
// serialises the calls from its other threads (key events, audio levels) with it.
#include <array>
#include <cstdint>
#include <span>

#include "devices/effects/BaseSteps.h"
#include "devices/effects/CustomEffects.h"
#include "devices/effects/KeyboardTables.h"
#include "devices/effects/LedColour.h"
#include "devices/effects/LightRecords.h"
#include "devices/effects/RippleFronts.h"
#include "devices/effects/Sources.h"

namespace korvan::devices::effects {

inline constexpr int kAudioBands = 25;
using AudioLevels = std::array<std::int32_t, kAudioBands>;
using ExternalColour = std::array<std::int32_t, 6>;

// The running beat total of mode 29's ripple style, shared by every keyboard the caller gives it.
class BeatTotal {
  public:
    // Adds one beat value; true (and back to 0) when the total reaches the threshold.
    bool Add(int beat);
    int Value() const { return total_; }

  private:
    int total_ = 0;
};

class KeyboardEffectEngine {
  public:
    static constexpr int kLeds = kKeyIndexCount;

    // The light modes that have a frame function.
    enum Mode : int {
        kColumnWave = 1,
        kColumnPulse = 2,
        kPathWave = 3,
        kSpectrum = 4,
        kColumnBreathing = 5,
        kRingColours = 6,
        kHoldAndFade = 7,
        kSpreadingRipple = 8,
        kRowRipple = 9,
        kTwinkle = 10,
        kHueDrift = 11,
        kRowWave = 12,
        kBouncingRipple = 13,
        kShow = 14,
        kPathPulse = 15,
        kCornerRipple = 16,
        kArea = 17,
        kRingWave = 18,
        kCustom = 19,
        kOff = 20,
        kSweep = 24,
        kNeighbourhood = 25,
        kBreathingFour = 26,
        kFlashFour = 27,
        kAudio = 29,
        kExternal = 30,
        kTrail = 32,
        kWidePulse = 33,
        kFlash = 34,
    };

    KeyboardEffectEngine(const TickSource& ticks, RandomSource& random);

    // Counters, per-key state, fronts and audio levels to 0; every audio column busy.
    void ResetEffects();
    // The preparation of light.lightMode (mode 19's custom colours are the device's).
    void PrepareEffect(const LightRecord& light);
    // Runs the frame function of light.lightMode; false when the mode has none.
    bool RunFrame(const LightRecord& light, const AudioLightRecord& audio);
    static bool HasFrameFunction(int mode);

    // The custom effect steps, one pass.
    void RunEffectSteps(std::span<const EffectStep> steps, const LightRecord& light);
    void RestartEffectSteps() { stepPlayer_.Restart(); }
    // The per-key effect list: restart on every profile apply, run after every pass.
    void RestartKeyEffects(std::span<const LightRecord> list) { keyEffects_.Restart(list); }
    void RunKeyEffects(std::span<const LightRecord> list);

    // Key index -> device position (255: the keyboard has no such key).
    void SetKeyPositions(std::span<const std::uint8_t> positions);
    // A key reported by the keyboard: action 1 press, 2 release.
    void OnKeyEvent(int position, int action, const LightRecord& light);

    void StartBeatRipple();
    // Stores one set of band levels; in mode 29 with style 2 they feed the beat ripple at once.
    void ReceiveAudioLevels(std::span<const std::int32_t> levels, const LightRecord& light,
                            const AudioLightRecord& audio, BeatTotal& beat);
    void SetExternalColour(std::span<const std::int32_t> values);

    std::span<const LedColour, kLeds> LedColours() const { return ledColours_; }
    // The colour vector is also the custom colours' home in mode 19.
    void SetLedColour(int index, LedColour colour);

    std::uint8_t Reactive(int key) const { return At(reactive_, key); }
    std::uint8_t KeyHue(int key) const { return At(keyHue_, key); }
    std::uint8_t KeyState(int key) const { return At(keyState_, key); }
    std::uint8_t KeyHeld(int key) const { return At(keyHeld_, key); }
    std::uint8_t KeyPhase(int key) const { return At(keyPhase_, key); }
    int Phase() const { return counters_.phase; }
    int Stage() const { return stage_; }
    const RippleFronts& Fronts() const { return fronts_; }

  private:
    using KeyBytes = std::array<std::uint8_t, kLeds>;
    static std::uint8_t At(const KeyBytes& bytes, int key) {
        return key >= 0 && key < kLeds ? bytes[static_cast<std::size_t>(key)] : 0;
    }

    // Frame functions.
    void ColumnWave(const LightRecord& light);
    void ColumnPulse(const LightRecord& light);
    void PathWave(const LightRecord& light);
    void ColumnBreathing(const LightRecord& light);
    void Rings(const LightRecord& light);
    void HoldAndFade(const LightRecord& light);
    void SpreadingRipple(const LightRecord& light);
    void RowRipple(const LightRecord& light);
    void Twinkle(const LightRecord& light);
    void HueDrift(const LightRecord& light);
    void RowWave(const LightRecord& light);
    void BouncingRipple(const LightRecord& light);
    void Show(const LightRecord& light);
    void PathPulse(const LightRecord& light);
    void CornerRipple(const LightRecord& light);
    void AreaColour(const LightRecord& light);
    void RingWave(const LightRecord& light);
    void CustomColours(const LightRecord& light);
    void Sweep(const LightRecord& light);
    void ExternalColourFrame(const LightRecord& light);
    void Trail(const LightRecord& light);
    void WidePulse(const LightRecord& light);

    // Audio styles.
    void Audio(const LightRecord& light, const AudioLightRecord& audio);
    void AudioColumns(const LightRecord& light, const AudioLightRecord& audio,
                      const AudioLevels& levels);
    void AudioMirrorBars(const LightRecord& light, const AudioLightRecord& audio,
                         const AudioLevels& levels);
    void AudioRipple(const LightRecord& light, const AudioLightRecord& audio);
    void AudioRings(const LightRecord& light, const AudioLevels& levels);
    void AudioPeaks(const LightRecord& light, const AudioLightRecord& audio,
                    const AudioLevels& levels);
    // True when no key of the grid column glows any more.
    bool ColumnDark(int column) const;
    void AudioRowBars(const LightRecord& light, const AudioLightRecord& audio,
                      const AudioLevels& levels);
    void AudioZigZag(const LightRecord& light, const AudioLightRecord& audio,
                     const AudioLevels& levels);
    // A key not lit this frame: its foreground while it still glows, else the background.
    void ShowAudioKey(int key, Rgb foreground, const LightRecord& light,
                      const AudioLightRecord& audio);
    void LightAudioKey(int key, Rgb foreground, const LightRecord& light);

    // Shared pieces.
    void LightFronts(const LightRecord& light);
    void Fade(int key, int mode);
    void FadeAndShow(int key, int mode, const LightRecord& light);
    void Light(int key, const LightRecord& light);
    Rgb WheelOrChosen(int key, const LightRecord& light) const;
    void Put(int key, Rgb colour, int alpha);
    void PressNeighbourhood(int key);
    void ReleaseNeighbourhood(int key);
    bool NearHeldKey(int column, int row, int except) const;

    const TickSource& ticks_;
    RandomSource& random_;

    std::array<LedColour, kLeds> ledColours_{};
    KeyBytes reactive_{};
    KeyBytes keyHue_{};
    KeyBytes keyState_{};
    KeyBytes keyHeld_{};
    KeyBytes keyPhase_{};
    KeyBytes keyPosition_{};
    KeyBytes litThisFrame_{};
    KeyBytes snapshot_{};
    EffectCounters counters_{};
    int stage_ = 0;
    std::array<bool, kGridColumns> columnBusy_{};
    RippleFronts fronts_{};
    AudioLevels audioLevels_{};
    ExternalColour externalColour_{};
    EffectStepPlayer stepPlayer_{};
    KeyEffectList keyEffects_{};
};

}  // namespace korvan::devices::effects
