#pragma once
// Whole-file reads and crash-safe whole-file writes. Every stored file goes through these: a write
// lands in a temporary file beside the target, is flushed to disk and then renamed over it, so a
// crash or a full disk leaves either the old file or the new one, never half of either.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvan::storage {

// The bytes of a regular file, or nothing when it cannot be opened or read completely.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Replaces the file's content atomically. False (and the old file untouched) on any failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Copies the bytes of one file over another through WriteFileAtomically. False when the source
// cannot be read or the target cannot be written; nothing is changed then.
bool CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace korvan::storage
