#pragma once
// Which of the lighting panel's groups each light mode uses, per device kind: one table per kind,
// applied after the kind's own reset.
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvan::panels {

// The device kinds the panel knows (headsets come as 4 or 7).
enum class LightKind : int {
    Keyboard = 1,
    Mouse = 2,
    MousePad = 3,
    Headset = 4,
    Other = 5,
    HeadsetAlt = 7
};

// A change a layout makes to a group: left as it is, switched on, switched off.
enum class Set : std::uint8_t { Keep, On, Off };

struct DirectionLabels {
    std::string_view fxl;
    std::string_view fxr;
};

// What one mode does to the panel's groups. Enables: effect, multicolour, colour, palette,
// brightness, speed, direction and the outer colour layout; shows: speed, area-mode list,
// custom groups, audio-mode list, audio sensitivity, the music styles button and the same-effect
// button (shown only where available).
struct LightLayout {
    Set effect = Set::Keep, multi = Set::Keep, colour = Set::Keep, palette = Set::Keep,
        bright = Set::Keep, speed = Set::Keep, fx = Set::Keep, colourLayout = Set::Keep;
    Set speedShown = Set::Keep, areaShown = Set::Keep, customShown = Set::Keep,
        audioShown = Set::Keep, sensitivityShown = Set::Keep, musicShown = Set::Keep,
        sameShown = Set::Keep;
    int colourTab = -1;  // page of the colour tabs; -1 keeps it
    std::optional<DirectionLabels> labels;
};

// The reset and the mode's row of the kind's table, merged (the row wins).
LightLayout LayoutFor(int kind, int mode);

}  // namespace korvan::panels
