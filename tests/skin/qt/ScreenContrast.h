#pragma once
// Text contrast on pictures of windows, as the web accessibility guidelines measure it.
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <map>

namespace korvan::skin::qt::test {

inline double Luminance(QRgb c) {
    auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Contrast of two colours (1 to 21).
inline double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour covering most of `area`: the background under a text, whose glyphs cover less.
inline QRgb MostCommon(const QImage& image, const QRect& area) {
    std::map<QRgb, int> count;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++count[image.pixel(x, y)];
    const auto best =
        std::max_element(count.begin(), count.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return best == count.end() ? 0 : best->first;
}

}  // namespace korvan::skin::qt::test
