#pragma once
// What a window must paint again after its tree changed. A change of looks (colour, picture,
// text, hover, press, a slider's value) repaints the control's own rectangle; a relayout
// (controls shown, hidden, resized) repaints only where painted controls moved, appeared or
// disappeared, found by comparing where each one was at the last layout with where it is now.
#include <QRect>
#include <unordered_map>
#include <vector>

#include "skin/Control.h"

namespace korvan::skin::qt {

// The window pixels a control paints in: its rectangle, and for a slider the thumb too (which
// may stand out of the track).
QRect PaintedRect(const CControlUI& control, int dpi);

class LayoutDamage {
  public:
    // Records where the painted controls of the tree are now and returns the window-pixel
    // areas that differ from the last record (everything the first time).
    std::vector<QRect> Update(CControlUI& root, int dpi);
    // The next Update reports everything (the tree may hold new controls at old addresses).
    void Forget() { placed_.clear(); }

  private:
    using Placement = std::unordered_map<const CControlUI*, QRect>;
    static void Record(CControlUI& control, const QRect& clip, int dpi, Placement& out);
    Placement placed_;
};

}  // namespace korvan::skin::qt
