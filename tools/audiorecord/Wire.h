#pragma once
// The recorder's side of its link to the application: names, commands and copy-data forms,
// written here on purpose rather than shared with the application, so that one shared mistake
// cannot make both sides agree.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::audiorecord {

inline constexpr std::string_view kEndpointName = "KORVAN K7AudioRecord";  // window class
inline constexpr std::string_view kWindowTitle = "KORVAN K7AUDIORECORD";
inline constexpr std::string_view kCommandName = "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";
inline constexpr std::string_view kCopyDataName = "WM_COPYDATA";

inline constexpr std::uint32_t kKindSpectrum = 1;
inline constexpr std::uint32_t kKindColour = 2;
inline constexpr std::uint32_t kKindStyleColour = 10;

inline constexpr std::size_t kBins = 500;
inline constexpr int kMaxLevel = 9;

// Little-endian 32-bit values, as the copy-data forms carry them.
std::vector<std::uint8_t> PackInts(std::span<const std::int32_t> values);
std::vector<std::int32_t> UnpackInts(std::span<const std::uint8_t> bytes);

// The endpoint named by command 0's payload, when it is a plain name in the bus folder.
std::optional<std::string> PeerEndpointName(std::span<const std::uint8_t> payload);

}  // namespace korvan::audiorecord
