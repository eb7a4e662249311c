#pragma once
// Layout: computes every control's rectangle from the geometry attributes. Vertical layouts
// stack children top to bottom, horizontal ones left to right; children with a fixed size keep
// it (scaled by the DPI, clamped by min/max), the others share what is left; padding, inset and
// child padding apply; floating children are placed by their pos; a tab layout gives its whole
// area to the selected child (the others are not laid out); hidden children take no space. Lists
// stack their rows at item heights, and lists and layouts with scroll bars move their children
// by the scroll position (rows out of view get their rectangle only). A function of the tree;
// it records each container's content extent for scrolling.
#include "skin/Control.h"

namespace korvan::skin {

// Lays out `root` and its subtree inside `area` at `dpi`.
void LayoutTree(CControlUI& root, const Rect& area, int dpi = 96);

}  // namespace korvan::skin
