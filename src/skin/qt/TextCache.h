#pragma once
// Single-line texts laid out once and then only drawn: shaping and eliding a text costs far
// more than drawing its glyphs, and an animated page repaints the same key names 20 times a
// second.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QStaticText>
#include <map>
#include <string>
#include <tuple>

class QPainter;

namespace korvan::skin {
struct FontInfo;
}

namespace korvan::skin::qt {

class TextCache {
  public:
    // Draws `text` on one line in `bounds` in the skin font `font` (null: the default) at
    // `dpi`, with the skin's alignment flags (align::...), elided at the end when they ask.
    void Draw(QPainter& painter, const QRect& bounds, const std::string& text, const FontInfo* font,
              int dpi, QColor color, unsigned style);

  private:
    // Text, face, size, bold, italic, underline, DPI, width (when eliding).
    using Key = std::tuple<std::string, std::string, int, bool, bool, bool, int, int>;
    struct Laid {
        QFont font;
        QStaticText text;
    };
    static constexpr std::size_t kLimit = 1024;
    std::map<Key, Laid> texts_;
};

}  // namespace korvan::skin::qt
