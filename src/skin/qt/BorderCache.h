#pragma once
// Rounded borders drawn once per size, corner, pen width and colour, then copied. Stroking a
// rounded outline is the dearest part of painting a bordered button, and a keyboard picture
// repaints 170 alike on every preview frame.
#include <QColor>
#include <QImage>
#include <QRect>
#include <map>
#include <tuple>

class QPainter;

namespace korvan::skin::qt {

class BorderCache {
  public:
    // Draws the outline of `rect` (device pixels) with corners of `radius` and a pen of
    // `width`, as QPainter would stroke it antialiased. False when the painter's transform is
    // not a whole-pixel move (the caller strokes it itself then).
    bool Draw(QPainter& painter, const QRect& rect, QSizeF radius, double width, QColor color);

  private:
    using Key = std::tuple<int, int, double, double, double, QRgb>;
    static constexpr std::size_t kLimit = 256;
    std::map<Key, QImage> images_;
};

}  // namespace korvan::skin::qt
