#pragma once
// Crash-safe whole-file writes and file version stamps: the operating system's part of stored
// files. A write lands in a temporary file beside the target and is then renamed over it, so a
// crash or a full disk leaves either the old file or the new one, never half of either.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace korvan::platform {

// Identity of one version of a file: an atomic replace always yields a new inode, and an
// in-place edit changes the size or the modification time.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of an existing regular file.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

// Replaces the file's content atomically. False (and the old file untouched) on any failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace korvan::platform
