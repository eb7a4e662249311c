#include "platform/hid/DevicePath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace korvan::platform {

namespace {

bool SameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

}  // namespace

std::string_view InterfacePart(std::string_view path) {
    constexpr std::string_view kStart = "hid#";
    const auto it =
        std::find_end(path.begin(), path.end(), kStart.begin(), kStart.end(), SameLetter);
    if (it == path.end()) return path;
    return path.substr(static_cast<std::size_t>(it - path.begin()));
}

std::uint32_t PathNumber(std::string_view fullPath, std::string_view marker) {
    // Folders in front of the interface part may hold anything, "david_k" among them.
    const std::string_view path = InterfacePart(fullPath);
    const auto it = std::search(path.begin(), path.end(), marker.begin(), marker.end(), SameLetter);
    if (it == path.end()) return 0;
    std::uint32_t value = 0;
    for (auto p = it + static_cast<std::ptrdiff_t>(marker.size()); p != path.end(); ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (!std::isxdigit(c)) break;
        const auto digit =
            static_cast<std::uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
        if (value > 0x0FFFFFFFu) break;  // keep the leading digits of an absurdly long number
        value = value << 4 | digit;
    }
    return value;
}

PathIds ParsePathIds(std::string_view path) {
    return {static_cast<std::uint16_t>(PathNumber(path, "vid_")),
            static_cast<std::uint16_t>(PathNumber(path, "pid_")), PathNumber(path, "&mi_"),
            PathNumber(path, "&col")};
}

std::string InterfaceName(std::uint16_t vendorId, std::uint16_t productId,
                          std::optional<std::uint32_t> interfaceNumber,
                          std::uint32_t collectionNumber) {
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "hid#vid_%04x&pid_%04x", vendorId, productId);
    std::string name(buffer, static_cast<std::size_t>(n));
    if (interfaceNumber) {
        n = std::snprintf(buffer, sizeof buffer, "&mi_%02x", *interfaceNumber);
        name.append(buffer, static_cast<std::size_t>(n));
    }
    if (collectionNumber != 0) {
        n = std::snprintf(buffer, sizeof buffer, "&col%02x", collectionNumber);
        name.append(buffer, static_cast<std::size_t>(n));
    }
    return name;
}

}  // namespace korvan::platform
