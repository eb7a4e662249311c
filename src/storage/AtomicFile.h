#pragma once
// Whole-file reads and crash-safe whole-file writes. Every stored file goes through these: a write
// lands in a temporary file beside the target, is flushed to disk and then renamed over it, so a
// crash or a full disk leaves either the old file or the new one, never half of either.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvan::storage {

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

// The bytes of a regular file, or nothing when it cannot be opened or read completely.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Replaces the file's content atomically. False (and the old file untouched) on any failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Copies the bytes of one file over another through WriteFileAtomically. False when the source
// cannot be read or the target cannot be written; nothing is changed then.
bool CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace korvan::storage
