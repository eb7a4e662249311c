#pragma once
// The look of the device pictures' buttons on screen. A picture repaints every lit key 20 times
// a second, so its buttons take a short path: a light is a plain fill under a cached outline
// that also holds the rounded corners in the colour behind the picture, and a key that is
// neither hovered nor selected is only its name. Anything else gets the standard look.
#include <QImage>
#include <map>
#include <mutex>
#include <tuple>

#include "skin/qt/ControlPainters.h"

namespace korvan::devices::qt {

class CKeyCapPainter final : public skin::qt::IControlPainter {
  public:
    bool Paint(QPainter& painter, skin::CControlUI& control, const skin::qt::PaintState& state,
               skin::qt::SkinPainter& skin) override;

  private:
    bool PaintLight(QPainter& painter, skin::CControlUI& light, const skin::qt::PaintState& state);
    // Size, corner radius, outline width and colour, colour behind.
    using Key = std::tuple<int, int, int, int, skin::Color, skin::Color>;
    const QImage& Outline(const Key& key);

    std::mutex mutex_;  // one painter serves every window
    std::map<Key, QImage> outlines_;
};

// Registers the painter for "DeviceKeyButton" (once, at start-up).
void RegisterDevicePainters();

}  // namespace korvan::devices::qt
