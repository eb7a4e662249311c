#include "ContactSheet.h"

#include <algorithm>
#include <array>

#include <QColor>
#include <QPainter>
#include <QString>

#include "devices/effects/KeyboardTables.h"

namespace korvan::lightview {

namespace fx = devices::effects;

namespace {

constexpr int kCell = 18;  // one key or LED, gap included
constexpr int kGap = 2;
constexpr int kLabel = 16;  // frame number above each tile
constexpr int kMargin = 8;
constexpr int kTitle = 24;

// The mouse's LED columns as the preview groups them.
constexpr std::array<std::array<int, 3>, 7> kMouseColumns = {
    {{0, 13, -1}, {1, 12, -1}, {2, 11, -1}, {3, 10, -1}, {4, 9, -1}, {5, 8, -1}, {6, 14, 7}}};

QColor Shown(const LedColour& led) {
    // What the page paints: the colour scaled by its intensity.
    return QColor(led.red * led.alpha / 255, led.green * led.alpha / 255,
                  led.blue * led.alpha / 255);
}

QSize TileSize(DeviceKind device) {
    switch (device) {
        case DeviceKind::Keyboard:
            return {fx::kGridColumns * kCell, fx::kWideRows * kCell};
        case DeviceKind::Mouse:
            return {7 * kCell, 3 * kCell};
        case DeviceKind::MousePad:
        case DeviceKind::Headset:
            return {LedCount(device) * kCell, kCell};
    }
    return {};
}

void DrawKey(QPainter& painter, int x, int y, const LedColour& led, bool round) {
    painter.setBrush(Shown(led));
    const QRect rect(x, y, kCell - kGap, kCell - kGap);
    if (round) {
        painter.drawEllipse(rect);
    } else {
        painter.drawRoundedRect(rect, 3, 3);
    }
}

void DrawTile(QPainter& painter, DeviceKind device, const Frame& frame, QPoint origin) {
    auto led = [&frame](int index) {
        return index >= 0 && index < static_cast<int>(frame.size())
                   ? frame[static_cast<std::size_t>(index)]
                   : LedColour{};
    };
    switch (device) {
        case DeviceKind::Keyboard:
            for (int c = 0; c < fx::kGridColumns; ++c) {
                for (int r = 0; r < fx::kWideRows; ++r) {
                    const int key =
                        fx::kWideLayout[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
                    if (key == fx::kNoKey) continue;
                    DrawKey(painter, origin.x() + c * kCell, origin.y() + r * kCell, led(key),
                            false);
                }
            }
            break;
        case DeviceKind::Mouse:
            for (int c = 0; c < 7; ++c) {
                for (int r = 0; r < 3; ++r) {
                    const int index =
                        kMouseColumns[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
                    if (index < 0) continue;
                    DrawKey(painter, origin.x() + c * kCell, origin.y() + r * kCell, led(index),
                            true);
                }
            }
            break;
        case DeviceKind::MousePad:
        case DeviceKind::Headset:
            for (int i = 0; i < static_cast<int>(frame.size()); ++i) {
                DrawKey(painter, origin.x() + i * kCell, origin.y(), led(i),
                        device == DeviceKind::Headset);
            }
            break;
    }
}

}  // namespace

QImage DrawContactSheet(DeviceKind device, const std::vector<Frame>& frames,
                        const std::string& title, int columns) {
    columns = std::max(1, columns);
    const QSize tile = TileSize(device);
    const int tileWidth = std::max(tile.width(), 60) + kMargin;
    const int tileHeight = tile.height() + kLabel + kMargin;
    const int rows = (static_cast<int>(frames.size()) + columns - 1) / columns;
    QImage image(kMargin + columns * tileWidth, kTitle + kMargin + std::max(rows, 1) * tileHeight,
                 QImage::Format_RGB32);
    image.fill(QColor(24, 24, 28));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(220, 220, 220));
    painter.drawText(QRect(kMargin, 4, image.width() - 2 * kMargin, kTitle - 4),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(title));
    for (int f = 0; f < static_cast<int>(frames.size()); ++f) {
        const int x = kMargin + (f % columns) * tileWidth;
        const int y = kTitle + (f / columns) * tileHeight;
        painter.setPen(QColor(150, 150, 150));
        painter.drawText(QRect(x, y, tileWidth, kLabel), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(f));
        painter.setPen(QColor(60, 60, 66));
        DrawTile(painter, device, frames[static_cast<std::size_t>(f)], QPoint(x, y + kLabel));
    }
    return image;
}

QImage DrawOverview(DeviceKind device, const std::vector<SheetRow>& rows) {
    const QSize tile = TileSize(device);
    const int tileWidth = tile.width() + kMargin;
    const int rowHeight = kLabel + tile.height() + kMargin;
    std::size_t columns = 1;
    for (const SheetRow& row : rows) columns = std::max(columns, row.frames.size());
    QImage image(kMargin + static_cast<int>(columns) * tileWidth,
                 kMargin + std::max<int>(static_cast<int>(rows.size()), 1) * rowHeight,
                 QImage::Format_RGB32);
    image.fill(QColor(24, 24, 28));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int y = kMargin / 2 + static_cast<int>(r) * rowHeight;
        painter.setPen(QColor(220, 220, 220));
        painter.drawText(QRect(kMargin, y, image.width(), kLabel), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(rows[r].title));
        painter.setPen(QColor(60, 60, 66));
        for (std::size_t f = 0; f < rows[r].frames.size(); ++f) {
            DrawTile(painter, device, rows[r].frames[f],
                     QPoint(kMargin + static_cast<int>(f) * tileWidth, y + kLabel));
        }
    }
    return image;
}

}  // namespace korvan::lightview
