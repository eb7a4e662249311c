#include "devices/DeviceKinds.h"

#include <array>

namespace korvan::devices {
namespace {

struct DeviceClass {
    std::string_view elementName;
    catalog::Product product;
    std::unique_ptr<CTarnisUSBDevice> (*make)(DeviceContext context);
};

template <typename T>
std::unique_ptr<CTarnisUSBDevice> Make(DeviceContext context) {
    return std::make_unique<T>(std::move(context));
}

constexpr std::array kClasses = {
    DeviceClass{CTarnisKeyboardDevice::kClassName, catalog::Product::Keyboard,
                &Make<CTarnisKeyboardDevice>},
    DeviceClass{CTarnisMouseDevice::kClassName, catalog::Product::Mouse, &Make<CTarnisMouseDevice>},
    DeviceClass{CTarnisMousePadDevice::kClassName, catalog::Product::MousePad,
                &Make<CTarnisMousePadDevice>},
    DeviceClass{CTarnisHS6533Device::kClassName, catalog::Product::Headset,
                &Make<CTarnisHS6533Device>},
};
static_assert(kClasses.size() == catalog::kProductCount, "one class per product");

}  // namespace

std::unique_ptr<CTarnisUSBDevice> DeviceRegistry::Create(std::string_view elementName) const {
    for (const DeviceClass& c : kClasses)
        if (c.elementName == elementName) return c.make(context_);
    return nullptr;
}

std::optional<std::string_view> DeviceRegistry::ElementName(catalog::Product product) {
    for (const DeviceClass& c : kClasses)
        if (c.product == product) return c.elementName;
    return std::nullopt;
}

}  // namespace korvan::devices
