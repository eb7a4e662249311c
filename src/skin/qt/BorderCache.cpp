/*
 * Draws each rounded outline once into a transparent, antialiased image and then copies it, with
 * one image per distinct size, corner radii, pen width and colour. Draw returns false when the
 * painter scales, rotates or moves by a fraction of a pixel, because a copied bitmap would not
 * match a path stroked there.
 */
#include "skin/qt/BorderCache.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace korvan::skin::qt {

namespace {

// Only integer translations pass: dx 3.0 passes, but dx 3.5 fails because its floor is 3.0.
bool WholePixelMove(const QTransform& t) {
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
           t.dy() == std::floor(t.dy());
}

QImage DrawOutline(QSize size, QSizeF radius, double width, QColor color) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    // Insetting by half the pen keeps the whole stroke inside the image. A 2-pixel pen on a 40x20
    // image strokes from (1,1) to (39,19).
    QRectF r =
        QRectF(QPointF(0, 0), QSizeF(size)).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(r, radius.width(), radius.height());
    painter.drawPath(path);
    return image;
}

}  // namespace

bool BorderCache::Draw(QPainter& painter, const QRect& rect, QSizeF radius, double width,
                       QColor color) {
    if (rect.isEmpty() || !WholePixelMove(painter.transform())) return false;
    // The key holds the size but not the position, so equal outlines at different places share one
    // image.
    Key key{rect.width(), rect.height(), radius.width(), radius.height(), width, color.rgba()};
    auto it = images_.find(key);
    if (it == images_.end()) {
        // Looks come and go (hover colours, resizes): start over rather than grow without end.
        if (images_.size() >= kLimit) images_.clear();
        it = images_.emplace(key, DrawOutline(rect.size(), radius, width, color)).first;
    }
    painter.drawImage(rect.topLeft(), it->second);
    return true;
}

}  // namespace korvan::skin::qt
