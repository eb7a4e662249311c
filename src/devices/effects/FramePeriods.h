#pragma once
// How often each light mode's frame function runs: the number of light-thread counts between
// frames by mode and speed level, per device kind. No value means the mode has no frame function
// and its custom effect steps run on every pass instead.
#include <optional>

namespace korvan::devices::effects {

std::optional<int> KeyboardFramePeriod(int mode, int speed);
// Mouse pad and headset: passes between frames; none for the custom step modes (5 and above 8).
std::optional<int> PadFramePeriod(int mode, int speed);
// Mouse: ticks between frames; none for the custom step modes (9 and above 10).
std::optional<int> MouseFramePeriod(int mode, int speed);

}  // namespace korvan::devices::effects
