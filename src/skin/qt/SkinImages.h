#pragma once
// Skin images: ImageDescription reads an image attribute ("x.png" or
// "file='x.png' source='l,t,r,b' corner='l,t,r,b' dest='l,t,r,b' fade='200' xtiled='true'"),
// ImageCache loads files from the skin folder once (a named image of res.xml, a sharper
// "name@1.5x.png" / "name@2x.png" beside it for higher DPIs, SVG drawn at the DPI's size), and
// DrawSkinImage paints one description into a control's rectangle (nine-slice corners, tiling,
// fading). Source, corner and dest are in 96-DPI units of the plain picture.
#include <QImage>
#include <QRect>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "skin/UIDefs.h"

class QPainter;

namespace korvan::skin::qt {

struct ImageDescription {
    std::string file;
    std::optional<Rect> source;
    std::optional<Rect> corner;
    std::optional<Rect> dest;
    int fade = 255;
    bool xtiled = false;
    bool ytiled = false;
    bool hole = false;
};

// Nullopt when the text names no file.
std::optional<ImageDescription> ParseImageDescription(std::string_view text);

// A loaded picture and how many of its pixels make one 96-DPI unit.
struct SkinImage {
    QImage image;
    double scale = 1.0;
    bool IsNull() const { return image.isNull(); }
};

class ImageCache {
  public:
    // The picture of a skin-relative file for drawing at `dpi`; null when it cannot be loaded
    // (said once in the debug output).
    const SkinImage& Get(const std::string& file, int dpi);
    void Clear() { images_.clear(); }

  private:
    std::map<std::pair<std::string, int>, SkinImage> images_;
};

// Paints `description` into `bounds` (device pixels at `dpi`). False when nothing was drawn.
bool DrawSkinImage(QPainter& painter, ImageCache& cache, const QRect& bounds,
                   std::string_view description, int dpi);

}  // namespace korvan::skin::qt
