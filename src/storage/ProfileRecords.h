#pragma once
// Fixed-layout records exchanged between the profile files and the device code: light state,
// audio light settings, effect steps, key assignment codes and key records, custom key colours,
// DPI stages, mouse corrections and the packed system words of each device kind.
#include <array>
#include <cstdint>
#include <string>

namespace korvan::storage {

// The light state of every lighted device, 17 bytes in this order.
struct LightRecord {
    std::uint8_t selectItem = 0;  // mode number: position in the device's mode list
    std::uint8_t light = 0;       // brightness level
    std::uint8_t speed = 0;
    std::uint8_t fx = 0;          // direction
    std::uint8_t multiColor = 0;  // colour cycling
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t reserved1 = 0;
    std::uint8_t reserved2 = 0;
    std::uint8_t present = 0;  // set for every element read from a LightList
    std::uint8_t zzccLedMode = 0;
    std::uint8_t customGroup = 0;
    std::uint8_t oldLedMode = 0;
    std::uint8_t voiceLedModeSwitch = 0;
    std::uint8_t voiceLedMode = 0;
    std::uint8_t voiceSensitivity = 0;

    bool operator==(const LightRecord&) const = default;
};
static_assert(sizeof(LightRecord) == 17);

// Audio visualisation settings of the keyboard's host-streamed audio mode.
struct AudioLightRecord {
    std::uint8_t audioMode = 0;
    std::uint8_t bkColorR = 0;
    std::uint8_t bkColorG = 0;
    std::uint8_t bkColorB = 0;
    std::uint8_t fgColorR = 0;
    std::uint8_t fgColorG = 0;
    std::uint8_t fgColorB = 0;
    std::uint8_t sevenColorFlags = 0;
    std::uint8_t colorTypeFlags = 0;

    bool operator==(const AudioLightRecord&) const = default;
};

// One step of a custom light effect: the first eight light fields, a duration and a count.
struct EffectStep {
    LightRecord light;
    std::int32_t time = 0;
    std::int32_t cycle = 0;

    bool operator==(const EffectStep&) const = default;
};

// The 3-byte function record stored per key; one integer type << 16 | value1 << 8 | value2.
struct KeyAssignmentCode {
    std::uint8_t type = 0;
    std::uint8_t value1 = 0;
    std::uint8_t value2 = 0;

    static constexpr KeyAssignmentCode FromPacked(std::int64_t packed) {
        return {static_cast<std::uint8_t>((packed >> 16) & 0xFF),
                static_cast<std::uint8_t>((packed >> 8) & 0xFF),
                static_cast<std::uint8_t>(packed & 0xFF)};
    }
    constexpr std::int32_t Packed() const { return type << 16 | value1 << 8 | value2; }
    bool operator==(const KeyAssignmentCode&) const = default;
};

struct KeyEntry {
    std::uint16_t keyIndex = 0;
    KeyAssignmentCode code;
    bool operator==(const KeyEntry&) const = default;
};

// Per key: the Fn-layer, base-layer and default codes.
struct KeyRecord {
    KeyEntry fnEntry;
    KeyEntry baseEntry;
    KeyEntry defaultEntry;
    bool operator==(const KeyRecord&) const = default;
};

struct KeyColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
    bool operator==(const KeyColor&) const = default;
};

struct DpiStageRecord {
    std::uint8_t active = 0;
    std::uint8_t xy = 0;
    std::uint16_t dpiX = 0;  // slider position, not DPI
    std::uint16_t dpiY = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const DpiStageRecord&) const = default;
};

struct CorrectionEntry {
    std::uint8_t pixThresh = 0;
    std::uint8_t minSq = 0;
    std::uint8_t select = 0;
    std::string name;
    bool operator==(const CorrectionEntry&) const = default;
};

// Keyboard: Repeat|RepeatDelay<<16, Key6Flag|PollingRate<<16, WFlag|WinFlag<<16, spare.
using KeyboardSystemWords = std::array<std::uint32_t, 4>;
// Mouse: DoubleClickTime|MouseSpeed<<16, PointerPrecision|ScorllPage<<16,
// WheelScorlllinse|report rate<<16.
using MouseSystemWords = std::array<std::uint32_t, 3>;
// Headset: MagicEnable, MagicType, EqType, CustomEqSeletIndex, MicInSelect, MicInValue,
// MicMoniterSelect, MicMoniterValue.
using HeadsetSettings = std::array<std::int32_t, 8>;

}  // namespace korvan::storage
