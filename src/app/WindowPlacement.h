#pragma once
// Where and at which DPI the main window is laid out: 144 on a monitor wider than 1500 and taller
// than 960 pixels, 96 otherwise; first sized 1000 x 640 at 96, then scaled and centred. Also the
// screen size the window remembers for the devices (it changes with the display).
#include "skin/UIDefs.h"

namespace korvan::app {

struct ScreenSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

struct WindowPlacement {
    static constexpr int kWidth = 1000;  // at 96 DPI
    static constexpr int kHeight = 640;

    int dpi = 96;
    skin::Rect initial;  // at 96 DPI, before the DPI is applied
    skin::Rect placed;   // scaled to the DPI and centred on the monitor

    static WindowPlacement For(const skin::Rect& monitor);
    static int DpiFor(const skin::Rect& monitor);
};

// The screen size a display change reports (width in the low word, height in the high word);
// nothing when it carries none.
bool ScreenSizeFromDisplayChange(skin::LPARAM lParam, ScreenSize& size);

}  // namespace korvan::app
