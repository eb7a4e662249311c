/*
 * Provides test helpers for the effects code. ScriptedRandom plugs into the RandomSource
 * interface, and MakeLight builds a LightRecord with plain defaults so a test only spells out the
 * fields it cares about.
 */
#pragma once
// A random source that replays a script of values, so tests can name what each draw returns.
#include <cstdint>
#include <vector>

#include "devices/effects/LightRecords.h"
#include "devices/effects/Sources.h"

namespace korvan::devices::effects::testing {

class ScriptedRandom final : public RandomSource {
  public:
    explicit ScriptedRandom(std::vector<std::uint32_t> values = {0}) : values_(std::move(values)) {}
    std::uint32_t Below(std::uint32_t bound) override {
        // The script wraps around with the modulo, so a short script repeats forever. The default
        // script {0} makes every draw return 0.
        const std::uint32_t value = values_[next_ % values_.size()];
        ++next_;
        ++draws_;
        // The scripted value is reduced into range, so a scripted 7 with bound 5 returns 2.
        return value % bound;
    }
    // Counts every call, so a test can check how many draws an effect used.
    int Draws() const { return draws_; }

  private:
    std::vector<std::uint32_t> values_;
    std::size_t next_ = 0;
    int draws_ = 0;
};

// The defaults are brightness 4, speed 4, direction 1, no colourful flag and the colour 255/128/0.
// Each argument is narrowed to a byte, so 256 would be stored as 0.
inline LightRecord MakeLight(int mode, int brightness = 4, int speed = 4, int direction = 1,
                             int colourful = 0, int red = 255, int green = 128, int blue = 0) {
    LightRecord light;
    light.lightMode = static_cast<std::uint8_t>(mode);
    light.brightness = static_cast<std::uint8_t>(brightness);
    light.speed = static_cast<std::uint8_t>(speed);
    light.direction = static_cast<std::uint8_t>(direction);
    light.colourful = static_cast<std::uint8_t>(colourful);
    light.red = static_cast<std::uint8_t>(red);
    light.green = static_cast<std::uint8_t>(green);
    light.blue = static_cast<std::uint8_t>(blue);
    return light;
}

}  // namespace korvan::devices::effects::testing
