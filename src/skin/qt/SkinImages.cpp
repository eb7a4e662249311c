#include "skin/qt/SkinImages.h"

#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <array>
#include <cmath>
#include <filesystem>

#include "platform/DebugLog.h"
#include "skin/AttributeValues.h"
#include "skin/ResourceManager.h"

namespace korvan::skin::qt {

namespace {

QString ToQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

bool IsSvg(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".svg";
}

// The file holding the picture drawn `factor` times larger ("a@1.5x.png" beside "a.png").
std::filesystem::path VariantPath(const std::filesystem::path& base, std::string_view suffix) {
    std::filesystem::path variant = base;
    variant.replace_filename(base.stem().string() + std::string(suffix) +
                             base.extension().string());
    return variant;
}

SkinImage LoadSvg(const std::filesystem::path& path, double scale) {
    QSvgRenderer renderer(ToQString(path));
    if (!renderer.isValid()) return {};
    QSize size = renderer.defaultSize();
    QImage image(std::max(1, static_cast<int>(std::lround(size.width() * scale))),
                 std::max(1, static_cast<int>(std::lround(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return SkinImage{std::move(image), scale};
}

SkinImage LoadBitmap(const std::filesystem::path& path, double scale) {
    QImageReader reader(ToQString(path));
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return SkinImage{std::move(image), scale};
}

SkinImage Load(const std::filesystem::path& path, int dpi) {
    double wanted = dpi / 96.0;
    if (IsSvg(path)) return std::filesystem::exists(path) ? LoadSvg(path, wanted) : SkinImage{};
    if (wanted > 1.0) {
        // The sharpest variant not larger than needed first, then the larger one (shrunk).
        static constexpr std::array<std::pair<std::string_view, double>, 2> kVariants = {
            {{"@1.5x", 1.5}, {"@2x", 2.0}}};
        const std::pair<std::string_view, double>* best = nullptr;
        for (const auto& variant : kVariants) {
            if (!std::filesystem::exists(VariantPath(path, variant.first))) continue;
            bool fits = variant.second >= wanted - 1e-6;
            bool bestFits = best != nullptr && best->second >= wanted - 1e-6;
            if (best == nullptr || (fits && (!bestFits || variant.second < best->second)) ||
                (!fits && !bestFits && variant.second > best->second)) {
                best = &variant;
            }
        }
        if (best != nullptr) {
            SkinImage image = LoadBitmap(VariantPath(path, best->first), best->second);
            if (!image.IsNull()) return image;
        }
    }
    return LoadBitmap(path, 1.0);
}

QRectF Scaled(const Rect& r, double scale) {
    return QRectF(r.left * scale, r.top * scale, (r.right - r.left) * scale,
                  (r.bottom - r.top) * scale);
}

void DrawPiece(QPainter& painter, const QImage& image, const QRectF& dst, const QRectF& src,
               bool tileX, bool tileY) {
    if (dst.width() <= 0 || dst.height() <= 0 || src.width() <= 0 || src.height() <= 0) return;
    if (!tileX && !tileY) {
        painter.drawImage(dst, image, src);
        return;
    }
    // Tiles keep the picture's own size along the tiled axis and stretch along the other.
    double stepX = tileX ? src.width() : dst.width();
    double stepY = tileY ? src.height() : dst.height();
    painter.save();
    painter.setClipRect(dst, Qt::IntersectClip);
    for (double y = dst.top(); y < dst.bottom(); y += stepY) {
        for (double x = dst.left(); x < dst.right(); x += stepX) {
            painter.drawImage(QRectF(x, y, stepX, stepY), image, src);
        }
    }
    painter.restore();
}

}  // namespace

std::optional<ImageDescription> ParseImageDescription(std::string_view text) {
    ImageDescription d;
    if (text.find('=') == std::string_view::npos) {
        d.file = std::string(text);
        if (d.file.empty()) return std::nullopt;
        return d;
    }
    auto pairs = ParseAttributeList(text);
    if (!pairs) return std::nullopt;
    for (const auto& [key, value] : *pairs) {
        if (key == "file" || key == "res") {
            d.file = value;
        } else if (key == "source") {
            d.source = ParseRect(value);
        } else if (key == "corner") {
            d.corner = ParseRect(value);
        } else if (key == "dest") {
            d.dest = ParseRect(value);
        } else if (key == "fade") {
            d.fade = std::clamp(ParseInt(value).value_or(255), 0, 255);
        } else if (key == "xtiled") {
            d.xtiled = ParseBool(value).value_or(false);
        } else if (key == "ytiled") {
            d.ytiled = ParseBool(value).value_or(false);
        } else if (key == "hole") {
            d.hole = ParseBool(value).value_or(false);
        }
    }
    if (d.file.empty()) return std::nullopt;
    return d;
}

const SkinImage& ImageCache::Get(const std::string& file, int dpi) {
    auto& resources = CResourceManager::GetInstance();
    std::optional<std::filesystem::path> path = resources.GetUserImage(file);
    // Keyed by the skin folder or the user's file: switching either must not show the old one.
    std::string place = path ? path->string() : resources.GetResourcePath().string();
    auto key = std::make_pair(place + '\n' + file, dpi);
    auto it = images_.find(key);
    if (it != images_.end()) return it->second;
    if (!path) path = resources.ResolvePath(resources.GetImage(file));
    SkinImage image;
    if (path) image = Load(*path, dpi);
    if (image.IsNull()) platform::DebugOutput("skin renderer: cannot load image '" + file + "'");
    return images_.emplace(key, std::move(image)).first->second;
}

bool DrawSkinImage(QPainter& painter, ImageCache& cache, const QRect& bounds,
                   std::string_view description, int dpi) {
    auto d = ParseImageDescription(description);
    if (!d || bounds.isEmpty()) return false;
    const SkinImage& picture = cache.Get(d->file, dpi);
    if (picture.IsNull()) return false;
    const double toDevice = dpi / 96.0;
    QRectF dst(bounds);
    if (d->dest) {
        dst = Scaled(*d->dest, toDevice).translated(bounds.topLeft());
        dst = dst.intersected(QRectF(bounds));
    }
    QRectF src = d->source ? Scaled(*d->source, picture.scale)
                           : QRectF(0, 0, picture.image.width(), picture.image.height());
    src = src.intersected(QRectF(0, 0, picture.image.width(), picture.image.height()));
    if (dst.isEmpty() || src.isEmpty()) return false;

    painter.save();
    if (d->fade < 255) painter.setOpacity(painter.opacity() * d->fade / 255.0);
    if (!d->corner) {
        DrawPiece(painter, picture.image, dst, src, d->xtiled, d->ytiled);
        painter.restore();
        return true;
    }
    // Nine slices: corners keep their size, edges stretch along one axis, the middle along both.
    const Rect& c = *d->corner;
    double sl = c.left * picture.scale, st = c.top * picture.scale;
    double sr = c.right * picture.scale, sb = c.bottom * picture.scale;
    double dl = c.left * toDevice, dt = c.top * toDevice;
    double dr = c.right * toDevice, db = c.bottom * toDevice;
    std::array<double, 4> sx = {src.left(), src.left() + sl, src.right() - sr, src.right()};
    std::array<double, 4> sy = {src.top(), src.top() + st, src.bottom() - sb, src.bottom()};
    std::array<double, 4> dx = {dst.left(), dst.left() + dl, dst.right() - dr, dst.right()};
    std::array<double, 4> dy = {dst.top(), dst.top() + dt, dst.bottom() - db, dst.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            bool middle = row == 1 && col == 1;
            if (middle && d->hole) continue;
            QRectF to(QPointF(dx[col], dy[row]), QPointF(dx[col + 1], dy[row + 1]));
            QRectF from(QPointF(sx[col], sy[row]), QPointF(sx[col + 1], sy[row + 1]));
            DrawPiece(painter, picture.image, to, from, middle && d->xtiled, middle && d->ytiled);
        }
    }
    painter.restore();
    return true;
}

}  // namespace korvan::skin::qt
