#pragma once
// Whole-file reads and crash-safe whole-file writes. Every stored file goes through these; the
// atomic replace and the file stamps are the platform's (platform/AtomicFile.h).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/AtomicFile.h"

namespace korvan::storage {

using platform::FileStamp;
using platform::StampOf;
using platform::WriteFileAtomically;

// The bytes of a regular file, or nothing when it cannot be opened or read completely.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Copies the bytes of one file over another through WriteFileAtomically. False when the source
// cannot be read or the target cannot be written; nothing is changed then.
bool CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace korvan::storage
