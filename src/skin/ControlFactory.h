#pragma once
// CControlFactory creates controls by element name. The standard controls are registered at
// construction; the program registers its custom classes by class name ("CCircleProgressUI").
// A layout element "X" finds a creator registered as "X" or as "CXUI".
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "skin/Control.h"

namespace korvan::skin {

class CControlFactory {
  public:
    using Creator = std::function<std::unique_ptr<CControlUI>()>;

    static CControlFactory& GetInstance();

    // Replaces an earlier creator of the same name.
    void RegisterControl(std::string className, Creator creator);
    bool IsRegistered(std::string_view name) const;
    // Null when nobody creates that name.
    std::unique_ptr<CControlUI> CreateControl(std::string_view name) const;
    // Back to the standard controls only (tests).
    void ResetToStandard();

    template <typename T>
    void Register(std::string className) {
        RegisterControl(std::move(className), [] { return std::make_unique<T>(); });
    }

    CControlFactory();

  private:
    void RegisterStandard();
    mutable std::mutex mutex_;
    std::map<std::string, Creator, std::less<>> creators_;
};

}  // namespace korvan::skin
