#pragma once
// Where controls are on screen beyond what the skin's layout computes: ListScroller reads the
// scroll state the skin keeps (lists and scrolling layouts place their rows themselves), the
// hit tests find the control under a point the way the skin expects (topmost first,
// children of a "mousechild=false" container hidden behind it, combos and their items as one),
// and the parts of sliders and colour palettes are placed for painting and picking alike.
#include <QPoint>
#include <QRect>
#include <optional>

#include "skin/Control.h"

namespace korvan::skin {
class CListBaseUI;
}

namespace korvan::skin::qt {

QRect ToQRect(const Rect& r);

// Rows without a height of their own, in 96-DPI units.
inline constexpr int kDefaultItemHeight = 28;

// The renderer's view of scrolling, which lives in the skin's containers.
class ListScroller {
  public:
    // Lays out the whole tree inside `area` (rows and scroll positions included).
    void Layout(CControlUI& root, const Rect& area, int dpi);
    // Nothing left to do after the skin's layout pass: it places the rows.
    void PlaceRows(CControlUI&, int) {}

    int Offset(const CControlUI& list) const;
    // Height of all rows of the list at the last layout, device pixels.
    int ContentHeight(const CControlUI& list) const;
    // Moves the list's rows by `delta` pixels (positive: down the list), clamped. True when it
    // moved; the next layout shows it.
    bool ScrollBy(CControlUI& list, int delta);
    void Forget(const CControlUI&) {}
};

// The topmost visible, mouse-enabled control under `point`, or null.
CControlUI* HitTest(CControlUI& root, Point point);
// The innermost scrolling list (not a combo) under `point`, or null.
CListBaseUI* ListAt(CControlUI& root, Point point);
// Controls that act on clicks; anything else in a caption area drags the window.
bool IsInteractive(const CControlUI& control);
// The control's area inside its inset (containers) or the rectangle itself.
Rect InnerRect(const CControlUI& control, int dpi);

// Geometry of a slider's thumb and of the palette's parts, shared with the input side.
QRect SliderThumbRect(const CControlUI& slider, int value, int dpi);
// The value under a point of the slider's track.
int SliderValueAt(const CControlUI& slider, QPoint point, int dpi);
// Palette: the hue/saturation field and the brightness bar below it.
QRect PaletteField(const CControlUI& palette, int dpi);
QRect PaletteBar(const CControlUI& palette, int dpi);
// The colour a point of the palette picks, given the current colour; nullopt off the parts.
std::optional<Color> PaletteColorAt(const CControlUI& palette, QPoint point, int dpi);

}  // namespace korvan::skin::qt
