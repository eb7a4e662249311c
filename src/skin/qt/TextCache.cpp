#include "skin/qt/TextCache.h"

#include <QFontMetrics>
#include <QPainter>

#include "skin/Control.h"
#include "skin/ResourceManager.h"
#include "skin/qt/SkinPainter.h"

namespace korvan::skin::qt {

void TextCache::Draw(QPainter& painter, const QRect& bounds, const std::string& text,
                     const FontInfo* font, int dpi, QColor color, unsigned style) {
    if (text.empty() || bounds.isEmpty() || color.alpha() == 0) return;
    const bool elide = (style & align::kEndEllipsis) != 0;
    // The width only changes the layout when the text may be elided.
    Key key{text,
            font != nullptr ? font->face : std::string(),
            font != nullptr ? font->size : 0,
            font != nullptr && font->bold,
            font != nullptr && font->italic,
            font != nullptr && font->underline,
            dpi,
            elide ? bounds.width() : -1};
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        if (texts_.size() >= kLimit) texts_.clear();
        Laid laid{ToQFont(font, dpi), {}};
        QString shown = QString::fromStdString(text);
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (elide)
            shown = QFontMetrics(laid.font).elidedText(shown, Qt::ElideRight, bounds.width());
        laid.text.setText(shown);
        laid.text.setTextFormat(Qt::PlainText);
        laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.text.prepare(QTransform(), laid.font);
        it = texts_.emplace(std::move(key), std::move(laid)).first;
    }
    const Laid& laid = it->second;
    const QSizeF size = laid.text.size();
    double x = bounds.left();
    if (style & align::kCenter)
        x += (bounds.width() - size.width()) / 2;
    else if (style & align::kRight)
        x += bounds.width() - size.width();
    double y = bounds.top();
    if (style & align::kVCenter)
        y += (bounds.height() - size.height()) / 2;
    else if (style & align::kBottom)
        y += bounds.height() - size.height();
    painter.save();
    // Text that fits needs no clip of its own (a clip costs more than the glyphs).
    if (size.width() > bounds.width() || size.height() > bounds.height())
        painter.setClipRect(bounds, Qt::IntersectClip);
    painter.setFont(laid.font);
    painter.setPen(color);
    painter.drawStaticText(QPointF(x, y), laid.text);
    painter.restore();
}

}  // namespace korvan::skin::qt
