#pragma once
// Whole-file reads and crash-safe whole-file writes. Every stored file goes through these.
//
// A write lands in a temporary file beside the target (".<name>.tmp<pid>_<n>") and is renamed
// over it, so a crash leaves either the old file or the new one, never half of either. The
// rename is not preceded by fsync: a save runs on the UI thread and must stay cheap. Instead the
// replaced version of a stored file is kept as "<name>.bak" (a hard link, no copy) once it is a
// minute old, so the backup is a version that has reached the disk, and a reader that finds the
// file empty or unparsable after a power cut falls back to it (see JsonFileHelper). Temporaries
// left by a crashed process are removed by the next write of the same file; the file's permission
// bits are kept.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileOps.h"
#include "storage/StoreResult.h"

namespace korvan::storage {

// What a file is decides how it is opened.
enum class FileRole {
    Stored,    // fixed name in a data folder: links followed to their target, last copy kept
    Named,     // named by an identifier read from a file: links never followed, last copy kept
    Shipped,   // delivered with the program and only read
    External,  // chosen by the user (import, export): links followed, size capped, nothing kept
};

// Files the user picks for import are at most this large.
inline constexpr std::size_t kMaxImportBytes = 4 * 1024 * 1024;

struct RolePolicy {
    bool followLinks;
    bool keepBackup;  // writes keep the replaced version as "<name>.bak"
    bool recover;     // damaged reads keep "<name>.bad" and fall back to "<name>.bak"
    std::size_t maxBytes;
};
const RolePolicy& PolicyOf(FileRole role);

using FileStamp = platform::FileStamp;

// The stamp of an existing regular file.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

// The file a role's reads and writes act on: the final target of a symlink for roles that follow
// links, else the path itself. Nothing when the links loop.
std::optional<std::filesystem::path> ResolvedPath(const std::filesystem::path& path, FileRole role);

struct FileBytes {
    StoreResult result;
    std::string bytes;
    int error = 0;  // the system's error code of a failed open
};

// The bytes of a regular file. Missing when it does not exist or cannot be opened; Refused for
// a link where the role follows none, anything but a regular file, or a file over the role's
// size limit.
FileBytes ReadFile(const std::filesystem::path& path, FileRole role);
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path,
                                         FileRole role = FileRole::Stored);

// Replaces the file's content atomically. On failure the old file is untouched.
StoreResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                FileRole role = FileRole::Stored);

// Copies the bytes of one file over another through WriteFileAtomically; nothing is changed
// when the source cannot be read or the target cannot be written.
StoreResult CopyFileAtomically(const std::filesystem::path& from, FileRole fromRole,
                               const std::filesystem::path& to, FileRole toRole);

// "<name>.bak" and "<name>.bad" beside the file.
std::filesystem::path BackupPath(const std::filesystem::path& path);
std::filesystem::path DamagedPath(const std::filesystem::path& path);
// Moves a damaged file aside as "<name>.bad" (an older one is replaced).
StoreResult KeepDamaged(const std::filesystem::path& path);
// Removes a stored file with its ".bak" and ".bad" copies; a file already gone is no failure.
StoreResult RemoveStoredFile(const std::filesystem::path& path);

}  // namespace korvan::storage
