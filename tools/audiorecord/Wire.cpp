#include "Wire.h"

#include <algorithm>

namespace korvan::audiorecord {

std::vector<std::uint8_t> PackInts(std::span<const std::int32_t> values) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() * 4);
    for (const std::int32_t value : values) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return bytes;
}

std::vector<std::int32_t> UnpackInts(std::span<const std::uint8_t> bytes) {
    std::vector<std::int32_t> values(bytes.size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b) bits |= std::uint32_t{bytes[i * 4 + b]} << (8 * b);
        values[i] = static_cast<std::int32_t>(bits);
    }
    return values;
}

std::optional<std::string> PeerEndpointName(std::span<const std::uint8_t> payload) {
    // The name becomes a socket path in the private bus folder: nothing that leaves it.
    constexpr std::size_t kMaxName = 96;
    if (payload.empty() || payload.size() > kMaxName) return std::nullopt;
    std::string name(payload.begin(), payload.end());
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return c != '/' && c != '\0' && static_cast<unsigned char>(c) >= 0x20;
    });
    if (!plain || name == "." || name == "..") return std::nullopt;
    return name;
}

}  // namespace korvan::audiorecord
