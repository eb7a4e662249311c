#pragma once
// The one table of device facts: the supported HID interfaces, the products behind them and what
// each product's object, page, preview and stored data need to know about it. Everything else
// reads these rows instead of restating their numbers. No behaviour lives here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korvan::catalog {

// Interface kinds as the interface rows and the device objects number them. A product reached
// through the receiver has a kind of its own that always leads to its cable kind's object.
enum class InterfaceKind : std::uint16_t {
    Keyboard = 1,
    Mouse = 2,
    MousePad = 3,
    MouseReceiver = 6,
    Headset = 7,
    KeyboardReceiver = 9,
};

enum class InterfaceRole : std::uint16_t { Command = 0, Event = 255 };

// The products of the family. The order is the ordinal by which the shipped light mode lists
// and light library are indexed.
enum class Product : std::uint8_t { Keyboard = 0, Mouse = 1, MousePad = 2, Headset = 3 };
inline constexpr std::size_t kProductCount = 4;
inline constexpr std::array<Product, kProductCount> kProducts = {
    Product::Keyboard, Product::Mouse, Product::MousePad, Product::Headset};

// One supported HID interface.
struct InterfaceRow {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t interfaceNumber = 0;
    std::uint16_t collectionNumber = 0;  // 0: the interface has a single collection
    InterfaceKind kind = InterfaceKind::Keyboard;
    InterfaceRole role = InterfaceRole::Command;
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::optional<std::uint8_t> partner;  // row of the same role on the product's other route
};

inline constexpr std::size_t kInterfaceCount = 11;

// In slot order: the slot index of an interface is its position here.
inline constexpr std::array<InterfaceRow, kInterfaceCount> kInterfaceRows = {{
    {0x320F, 0x5055, 1, 4, InterfaceKind::Keyboard, InterfaceRole::Command, 0xFF1C, 0x92, 2},
    {0x320F, 0x5055, 1, 3, InterfaceKind::Keyboard, InterfaceRole::Event, 0x000C, 0x01, 3},
    {0x320F, 0x5088, 1, 4, InterfaceKind::KeyboardReceiver, InterfaceRole::Command, 0xFF1C, 0x92,
     0},
    {0x320F, 0x5088, 1, 3, InterfaceKind::KeyboardReceiver, InterfaceRole::Event, 0x000C, 0x01, 1},
    {0x320F, 0x50EF, 1, 4, InterfaceKind::Mouse, InterfaceRole::Command, 0xFF1C, 0x92, 6},
    {0x320F, 0x50EF, 1, 3, InterfaceKind::Mouse, InterfaceRole::Event, 0x000C, 0x01, 7},
    {0x320F, 0x221D, 1, 4, InterfaceKind::MouseReceiver, InterfaceRole::Command, 0xFF1C, 0x92, 4},
    {0x320F, 0x221D, 1, 3, InterfaceKind::MouseReceiver, InterfaceRole::Event, 0x000C, 0x01, 5},
    {0x320F, 0x1004, 1, 4, InterfaceKind::MousePad, InterfaceRole::Command, 0xFF1C, 0x92, {}},
    {0x320F, 0x1004, 1, 3, InterfaceKind::MousePad, InterfaceRole::Event, 0x000C, 0x01, {}},
    {0x0C76, 0x1630, 3, 0, InterfaceKind::Headset, InterfaceRole::Command, 0x000C, 0x01, {}},
}};

// Which frame-period table paces a product's light preview.
enum class FrameTiming : std::uint8_t { Keyboard, Pad, Mouse };

// Everything known about one product.
struct ProductFacts {
    Product product;
    std::string_view name;  // data name: device folder and "<name>.Json" defaults
    std::uint16_t vendorId;
    std::uint16_t productId;
    InterfaceKind kind;                         // the cable (or only) route
    std::optional<InterfaceKind> receiverKind;  // the 2.4 GHz route, where there is one
    std::string_view pageLayout;
    int keyButtons;
    int lightButtons;  // LEDs on the page's preview
    bool batteryView;
    int lightModes;  // entries of the product's list in the shipped mode file
    FrameTiming frameTiming;
    std::string_view previewName;  // as the light viewer's command line names it
    int deviceIndex;  // row of the device table: the tab's place in the device selector
};

inline constexpr std::array<ProductFacts, kProductCount> kProductFacts = {{
    {Product::Keyboard, "keyboard", 0x320F, 0x5055, InterfaceKind::Keyboard,
     InterfaceKind::KeyboardReceiver, "XML\\DeviceXml\\keyboarddevice.xml", 170, 170, true, 35,
     FrameTiming::Keyboard, "keyboard", 1},
    {Product::Mouse, "mouse", 0x320F, 0x50EF, InterfaceKind::Mouse, InterfaceKind::MouseReceiver,
     "XML\\DeviceXml\\mousedevice.xml", 11, 15, true, 12, FrameTiming::Mouse, "mouse", 0},
    {Product::MousePad,
     "MousePad",
     0x320F,
     0x1004,
     InterfaceKind::MousePad,
     {},
     "XML\\DeviceXml\\mousepaddevice.xml",
     0,
     15,
     false,
     9,
     FrameTiming::Pad,
     "pad",
     2},
    {Product::Headset,
     "HD",
     0x0C76,
     0x1630,
     InterfaceKind::Headset,
     {},
     "XML\\DeviceXml\\hs6533device.xml",
     0,
     13,
     false,
     9,
     FrameTiming::Pad,
     "headset",
     3},
}};

// Shared by every product's page.
inline constexpr std::string_view kSelectorTabLayout = "XML\\CustomControlXML\\DeviceOption.xml";
inline constexpr std::string_view kSelectorTabContainer = "tab_header_device";
inline constexpr std::string_view kPowerViewContainer = "device_power_switch";
inline constexpr std::string_view kPowerViewLayout = "XML\\CustomControlXML\\MpDevicePower.xml";
inline constexpr std::string_view kLightLibraryName = "kuvex_light";
inline constexpr std::string_view kProgramFolderName = "KORVAN K7";
inline constexpr std::string_view kDefaultDataFolder = "DefaultData";

constexpr const ProductFacts& Facts(Product product) {
    return kProductFacts[static_cast<std::size_t>(product)];
}
constexpr int LightModel(Product product) {
    return static_cast<int>(product);
}

constexpr bool IsReceiverKind(InterfaceKind kind) {
    return kind == InterfaceKind::KeyboardReceiver || kind == InterfaceKind::MouseReceiver;
}
constexpr bool IsCableKind(InterfaceKind kind) {
    return kind == InterfaceKind::Keyboard || kind == InterfaceKind::Mouse;
}

// The product an interface kind leads to (receiver kinds lead to their cable product).
std::optional<Product> ProductOfKind(InterfaceKind kind);
std::optional<Product> ProductOfKind(std::uint16_t rawKind);
// The product with these ids on its cable route and this kind; receiver kinds have none.
const ProductFacts* FindProduct(std::uint16_t vendorId, std::uint16_t productId,
                                std::uint16_t rawKind);
// By data name ("keyboard", "HD") or preview name ("pad"), as a command line gives it.
std::optional<Product> ParseProduct(std::string_view name);

}  // namespace korvan::catalog
