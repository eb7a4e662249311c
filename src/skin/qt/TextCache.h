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

namespace korvan::skin::qt {

class TextCache {
  public:
    // Draws `text` on one line in `bounds` with the skin's alignment flags (align::...),
    // elided at the end when they ask for it.
    void Draw(QPainter& painter, const QRect& bounds, const std::string& text, const QFont& font,
              QColor color, unsigned style);

  private:
    // Text, font family, pixel size, weight, italic and underline, width, elide flag.
    using Key = std::tuple<std::string, QString, int, int, bool, bool, int, unsigned>;
    static constexpr std::size_t kLimit = 1024;
    std::map<Key, QStaticText> texts_;
};

}  // namespace korvan::skin::qt
