#pragma once
// A picture the user picks for the window background is outside input: before it is used it must
// be a whole PNG or JPEG picture of a size the screen can hold. Only its bytes, once checked, are
// kept (copied into the user's folder under a name of our own), so what is shown later is what was
// checked here.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvan::app {

inline constexpr std::size_t kMaxPictureBytes = 16 * 1024 * 1024;
inline constexpr int kMaxPictureSide = 8192;
inline constexpr long long kMaxPicturePixels = 40'000'000;

struct PictureInfo {
    enum class Format { Png, Jpeg } format = Format::Png;
    int width = 0;
    int height = 0;
};

// The format and size of a whole picture; nothing for anything else, a cut-off file or a size
// outside the limits.
std::optional<PictureInfo> InspectPicture(std::string_view bytes);

// The bytes of a regular file of at most kMaxPictureBytes; nothing otherwise.
std::optional<std::string> ReadPictureFile(const std::filesystem::path& file);

// Checks `chosen` and copies it into `folder` as "custom_background-<digest>.png" (or ".jpg"),
// removing earlier copies. The copy's path, or nothing when the picture is refused or cannot be
// kept.
std::optional<std::filesystem::path> AdoptPicture(const std::filesystem::path& chosen,
                                                  const std::filesystem::path& folder);
// Whether `file` is a copy AdoptPicture made in `folder` and still a sound picture.
bool IsAdoptedPicture(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace korvan::app
