#include "skin/qt/TextCache.h"

#include <QFontMetrics>
#include <QPainter>

#include "skin/Control.h"

namespace korvan::skin::qt {

void TextCache::Draw(QPainter& painter, const QRect& bounds, const std::string& text,
                     const QFont& font, QColor color, unsigned style) {
    if (text.empty() || bounds.isEmpty() || color.alpha() == 0) return;
    const bool elide = (style & align::kEndEllipsis) != 0;
    // The width only changes the layout when the text may be elided.
    Key key{
        text,          font.family(),    font.pixelSize(),           font.weight(),
        font.italic(), font.underline(), elide ? bounds.width() : 0, style & align::kEndEllipsis};
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        if (texts_.size() >= kLimit) texts_.clear();
        QString shown = QString::fromStdString(text);
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (elide) shown = QFontMetrics(font).elidedText(shown, Qt::ElideRight, bounds.width());
        QStaticText layout(shown);
        layout.setTextFormat(Qt::PlainText);
        layout.setPerformanceHint(QStaticText::AggressiveCaching);
        layout.prepare(QTransform(), font);
        it = texts_.emplace(std::move(key), std::move(layout)).first;
    }
    const QStaticText& layout = it->second;
    const QSizeF size = layout.size();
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
    painter.setClipRect(bounds, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawStaticText(QPointF(x, y), layout);
    painter.restore();
}

}  // namespace korvan::skin::qt
