#pragma once
// ISideTone on the ALSA mixer of one card: the first playback control of a known side tone
// name. The mixer is opened for each call, so a card that went away is simply not found.
#include <memory>

#include "audiochip/SideTone.h"

namespace korvan::audiochip {

std::unique_ptr<ISideTone> OpenAlsaSideTone(int card);

}  // namespace korvan::audiochip
