#pragma once
// Plain records the light effects read: the light state of a device (the 17-byte light record of
// a profile), the keyboard's audio light settings and one custom effect step. The storage layer
// maps its profile data onto these; the effects never write them.
#include <cstdint>

namespace korvan::devices::effects {

struct LightRecord {
    std::uint8_t lightMode = 0;   // SelectItem; LEDREGMode in list elements and effect steps
    std::uint8_t brightness = 0;  // level 0-4
    std::uint8_t speed = 0;       // level 0-4, 4 fastest
    std::uint8_t direction = 0;   // Fx
    std::uint8_t colourful = 0;   // MultiColor: colours from the wheel
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t reserved1 = 0;
    std::uint8_t reserved2 = 0;
    std::uint8_t present = 0;  // set on elements of a light list that the profile holds
    std::uint8_t zzccLedMode = 0;
    std::uint8_t customGroup = 0;
    std::uint8_t oldLedMode = 0;
    std::uint8_t voiceSwitch = 0;
    std::uint8_t voiceMode = 0;
    std::uint8_t voiceSensitivity = 0;
};
static_assert(sizeof(LightRecord) == 17);

struct AudioLightRecord {
    std::uint8_t audioMode = 0;  // audio style 0-6 of mode 29
    std::uint8_t bkRed = 0;
    std::uint8_t bkGreen = 0;
    std::uint8_t bkBlue = 0;
    std::uint8_t fgRed = 0;
    std::uint8_t fgGreen = 0;
    std::uint8_t fgBlue = 0;
    std::uint8_t sevenColour = 0;  // 7ColorFlags: foreground from the wheel
    std::uint8_t colourType = 0;
};

// A step of a custom effect: the first eight light fields plus its duration.
struct EffectStep {
    LightRecord light;
    std::int32_t time = 0;  // milliseconds the step lasts
    std::int32_t cycle = 0;
};

}  // namespace korvan::devices::effects
