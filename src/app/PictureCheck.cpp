#include "app/PictureCheck.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/DebugLog.h"
#include "storage/AtomicFile.h"

namespace korvan::app {

namespace {

constexpr std::string_view kCopyPrefix = "custom_background-";
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view kPngEnd = std::string_view("\0\0\0\0IEND\xae\x42\x60\x82", 12);

std::uint32_t Byte(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]);
}
std::uint32_t BigEndian16(std::string_view bytes, std::size_t at) {
    return Byte(bytes, at) << 8 | Byte(bytes, at + 1);
}
std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
    return BigEndian16(bytes, at) << 16 | BigEndian16(bytes, at + 2);
}

std::optional<PictureInfo> InspectPng(std::string_view bytes) {
    // Signature, the IHDR chunk first, and the IEND chunk last: a cut-off file has no end.
    if (bytes.size() < 8 + 25 + kPngEnd.size()) return std::nullopt;
    if (bytes.substr(12, 4) != "IHDR" || BigEndian32(bytes, 8) != 13) return std::nullopt;
    if (!bytes.ends_with(kPngEnd)) return std::nullopt;
    const std::uint32_t width = BigEndian32(bytes, 16);
    const std::uint32_t height = BigEndian32(bytes, 20);
    if (width > static_cast<std::uint32_t>(kMaxPictureSide) ||
        height > static_cast<std::uint32_t>(kMaxPictureSide))
        return std::nullopt;
    return PictureInfo{PictureInfo::Format::Png, static_cast<int>(width), static_cast<int>(height)};
}

std::optional<PictureInfo> InspectJpeg(std::string_view bytes) {
    // The frame header gives the size; the end marker shows the file is whole.
    const std::size_t tail = bytes.size() > 1024 ? bytes.size() - 1024 : 2;
    if (bytes.find("\xff\xd9", tail) == std::string_view::npos) return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (Byte(bytes, at) != 0xFF) return std::nullopt;
        const std::uint32_t marker = Byte(bytes, at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame header before data
        const std::uint32_t length = BigEndian16(bytes, at + 2);
        if (length < 2 || at + 2 + length > bytes.size()) return std::nullopt;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7) return std::nullopt;
            return PictureInfo{PictureInfo::Format::Jpeg,
                               static_cast<int>(BigEndian16(bytes, at + 7)),
                               static_cast<int>(BigEndian16(bytes, at + 5))};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::string Digest(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
    for (char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

std::optional<PictureInfo> InspectPicture(std::string_view bytes) {
    std::optional<PictureInfo> info;
    if (bytes.starts_with(kPngSignature))
        info = InspectPng(bytes);
    else if (bytes.size() > 4 && bytes.starts_with("\xff\xd8"))
        info = InspectJpeg(bytes);
    if (!info || info->width <= 0 || info->height <= 0 || info->width > kMaxPictureSide ||
        info->height > kMaxPictureSide ||
        static_cast<long long>(info->width) * info->height > kMaxPicturePixels)
        return std::nullopt;
    return info;
}

std::optional<std::string> ReadPictureFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(kMaxPictureBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > kMaxPictureBytes || in.bad()) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

std::optional<std::filesystem::path> AdoptPicture(const std::filesystem::path& chosen,
                                                  const std::filesystem::path& folder) {
    const std::optional<std::string> bytes = ReadPictureFile(chosen);
    const std::optional<PictureInfo> info = bytes ? InspectPicture(*bytes) : std::nullopt;
    if (!info) {
        platform::DebugOutput("skin: picture refused: " + chosen.string());
        return std::nullopt;
    }
    const char* extension = info->format == PictureInfo::Format::Png ? ".png" : ".jpg";
    const std::filesystem::path copy =
        folder / (std::string(kCopyPrefix) + Digest(*bytes) + extension);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (const storage::StoreResult written =
            storage::WriteFileAtomically(copy, *bytes, storage::FileRole::Named);
        !written) {
        platform::DebugOutput("skin: picture not kept: " + written.Reason());
        return std::nullopt;
    }
    // One custom picture is kept at a time.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kCopyPrefix) && entry.path() != copy)
            std::filesystem::remove(entry.path(), error);
    }
    return copy;
}

bool IsAdoptedPicture(const std::filesystem::path& file, const std::filesystem::path& folder) {
    if (file.parent_path() != folder) return false;
    if (!file.filename().string().starts_with(kCopyPrefix)) return false;
    const std::optional<std::string> bytes = ReadPictureFile(file);
    return bytes && InspectPicture(*bytes).has_value();
}

}  // namespace korvan::app
