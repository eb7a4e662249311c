#pragma once
// Device paths in the form other systems give HID interfaces: the markers "vid_", "pid_",
// "&mi_" and "&col" followed by hexadecimal numbers. Every backend builds its paths with
// InterfaceName() and every reader takes the numbers back with PathNumber().
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvan::platform {

// The interface part of a path: from its last "hid#" (matched without regard to case) on; the
// whole path when it has none.
std::string_view InterfacePart(std::string_view path);

// The hexadecimal number after the first occurrence of `marker` in the interface part (matched
// without regard to case); 0 when the marker is absent or no digit follows.
std::uint32_t PathNumber(std::string_view path, std::string_view marker);

struct PathIds {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint32_t interfaceNumber = 0;
    std::uint32_t collectionNumber = 0;
};
PathIds ParsePathIds(std::string_view path);

// "hid#vid_320f&pid_5055&mi_01&col04": lower-case hex; no "&mi_" without an interface number,
// no "&col" when the interface has a single top-level collection (collection 0).
std::string InterfaceName(std::uint16_t vendorId, std::uint16_t productId,
                          std::optional<std::uint32_t> interfaceNumber,
                          std::uint32_t collectionNumber);

}  // namespace korvan::platform
