#pragma once
// Custom looks by control class. A custom control registers its painter next to its own code
// (as it registers its creator with CControlFactory), so showing it touches no renderer file.
// The painter of a class paints controls whose class is exactly that name; a subclass without
// one of its own gets the standard look of the nearest standard class.
#include <QPainter>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "skin/Control.h"

namespace korvan::skin::qt {

struct PaintState;
class SkinPainter;

class IControlPainter {
  public:
    virtual ~IControlPainter() = default;
    // Paints the control's own look in its rectangle (its children are painted afterwards).
    // False: the standard look instead.
    virtual bool Paint(QPainter& painter, CControlUI& control, const PaintState& state,
                       SkinPainter& skin) = 0;
};

class ControlPainterRegistry {
  public:
    static ControlPainterRegistry& GetInstance();

    // Replaces an earlier painter of the same class.
    void Register(std::string className, std::shared_ptr<IControlPainter> painter);
    template <typename T>
    void Register(std::string className) {
        Register(std::move(className), std::make_shared<T>());
    }
    // The painter of exactly that class, or null.
    std::shared_ptr<IControlPainter> Find(std::string_view className) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<IControlPainter>, std::less<>> painters_;
};

}  // namespace korvan::skin::qt
