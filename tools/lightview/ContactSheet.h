#pragma once
// Draws rendered light frames as one contact-sheet picture: a tile per frame showing the
// keyboard (its 23 x 7 key picture), the mouse's LED columns, or the pad's and headset's LED rows.
#include <string>
#include <vector>

#include <QImage>

#include "Scenario.h"

namespace korvan::lightview {

QImage DrawContactSheet(DeviceKind device, const std::vector<Frame>& frames,
                        const std::string& title, int columns);

// One row per effect: its title, then its frames left to right.
struct SheetRow {
    std::string title;
    std::vector<Frame> frames;
};
QImage DrawOverview(DeviceKind device, const std::vector<SheetRow>& rows);

}  // namespace korvan::lightview
