#pragma once
// The devices the audio link feeds. The main window decides which keyboard and mouse are
// current and whether any device shows an audio light mode; the keyboard receives the band
// levels and the external colour, the mouse the levels from its band 1 on (and ignores them).
#include <cstdint>
#include <span>

namespace korvan::audiolight {

class IAudioLightTarget {
  public:
    virtual ~IAudioLightTarget() = default;
    // Band levels of the last frame; `count` is the frame's bin count (500).
    virtual void AudioLevels(std::span<const std::int32_t> levels, int count) = 0;
    // Up to six values from the recorder, the first three a red, green and blue colour.
    virtual void AudioSpectrum(std::span<const std::int32_t> values, int count) = 0;
};

class IAudioLightTargets {
  public:
    virtual ~IAudioLightTargets() = default;
    // The current keyboard and mouse; null when there is none.
    virtual IAudioLightTarget* CurrentKeyboard() = 0;
    virtual IAudioLightTarget* CurrentMouse() = 0;
    // Whether some device shows a light mode that follows the sound (the capture runs only then).
    virtual bool AnyInAudioMode() = 0;
};

}  // namespace korvan::audiolight
