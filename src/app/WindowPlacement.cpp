#include "app/WindowPlacement.h"

namespace korvan::app {

int WindowPlacement::DpiFor(const skin::Rect& monitor) {
    return monitor.Width() > 1500 && monitor.Height() > 960 ? 144 : 96;
}

WindowPlacement WindowPlacement::For(const skin::Rect& monitor) {
    WindowPlacement p;
    p.dpi = DpiFor(monitor);
    p.initial = skin::Rect{0, 0, kWidth, kHeight};
    const int width = kWidth * p.dpi / 96;
    const int height = kHeight * p.dpi / 96;
    const int left = monitor.left + (monitor.Width() - width) / 2;
    const int top = monitor.top + (monitor.Height() - height) / 2;
    p.placed = skin::Rect{left, top, left + width, top + height};
    return p;
}

bool ScreenSizeFromDisplayChange(skin::LPARAM lParam, ScreenSize& size) {
    const int width = static_cast<int>(lParam & 0xFFFF);
    const int height = static_cast<int>((lParam >> 16) & 0xFFFF);
    if (width == 0 || height == 0) return false;
    size = {width, height};
    return true;
}

}  // namespace korvan::app
