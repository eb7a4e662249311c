#pragma once
// The root <Window> element's own attributes that only the screen needs: the caption area that
// drags the window, rounded window corners and the default text colours. The skin builder keeps
// only the size, so they are read from the window's layout source here.
#include <optional>

#include "skin/UIDefs.h"

namespace korvan::skin {
class WindowImplBase;
}

namespace korvan::skin::qt {

struct WindowAttributes {
    // "caption": left, top and right insets and the height of the dragging strip.
    std::optional<Rect> caption;
    Size roundCorner;
    Color defaultTextColor = 0xFF000000;
    Color disabledTextColor = 0xFFA7A6AA;
};

WindowAttributes ReadWindowAttributes(WindowImplBase& window);

// True when `point` (window pixels at `dpi`) lies in the caption strip of a client area.
bool InCaption(const WindowAttributes& attributes, Point point, Size client, int dpi);

}  // namespace korvan::skin::qt
