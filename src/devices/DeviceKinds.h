#pragma once
// The four device classes and the registry that builds them from the element names of the page
// layouts. What each kind stores and sends grows in its own files; here they are what the page
// and the connection monitor need: a product, its page and its light preview.
#include <memory>
#include <optional>
#include <string_view>

#include "devices/DeviceBase.h"
#include "devices/headset/HeadsetDevice.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "devices/mouse/MouseDevice.h"
#include "devices/pad/MousePadDevice.h"

namespace korvan::devices {

// Builds device objects for the page layouts' elements; a new kind is one row here and one in
// the catalog.
class DeviceRegistry {
  public:
    explicit DeviceRegistry(DeviceContext context) : context_(std::move(context)) {}

    // The device object for a layout element, or null when the element is not a device class.
    std::unique_ptr<CTarnisUSBDevice> Create(std::string_view elementName) const;
    // The element name of a product's class.
    static std::optional<std::string_view> ElementName(catalog::Product product);

  private:
    DeviceContext context_;
};

}  // namespace korvan::devices
