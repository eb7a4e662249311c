/*
 * Keeps one process-wide map from an exact control class name to its painter, with one mutex
 * guarding every access. Registering a null painter removes that class's entry, and Find hands out
 * a shared_ptr, so a painter survives its removal while a caller still holds it.
 */
#include "skin/qt/ControlPainters.h"

namespace korvan::skin::qt {

ControlPainterRegistry& ControlPainterRegistry::GetInstance() {
    static ControlPainterRegistry registry;
    return registry;
}

void ControlPainterRegistry::Register(std::string className,
                                      std::shared_ptr<IControlPainter> painter) {
    std::lock_guard lock(mutex_);
    if (painter) {
        painters_[std::move(className)] = std::move(painter);
    } else {
        painters_.erase(className);
    }
}

std::shared_ptr<IControlPainter> ControlPainterRegistry::Find(std::string_view className) const {
    std::lock_guard lock(mutex_);
    // The std::less<> comparator lets a string_view look up entries without building a
    // std::string.
    auto it = painters_.find(className);
    return it == painters_.end() ? nullptr : it->second;
}

void ControlPainterRegistry::Clear() {
    std::lock_guard lock(mutex_);
    painters_.clear();
}

}  // namespace korvan::skin::qt
