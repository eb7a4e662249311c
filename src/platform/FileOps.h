#pragma once
// The file operations stored data needs, on the OS's own calls. Paths cross as
// std::filesystem::path; errors come back as std::error_code values that compare equal to the
// matching std::errc (file_exists, no_such_file_or_directory), so callers can tell them apart.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/UniqueFd.h"

namespace korvan::platform {

// Identity of one version of a file: an atomic replace always yields a new inode, and an
// in-place edit changes the size or the modification time.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // since the Unix epoch
    bool operator==(const FileStamp&) const = default;
};

enum class FileType { Regular, Link, Other };

struct FileStatus {
    FileType type = FileType::Other;
    std::filesystem::perms permissions = std::filesystem::perms::none;
    FileStamp stamp;
};

enum class Links { Follow, NoFollow };

// The status of the file a name leads to (Follow) or of the name itself (NoFollow); nothing
// when there is none or it cannot be examined.
std::optional<FileStatus> StatusOf(const std::filesystem::path& path, Links links);

// The file `path` finally names through any symlinks (the path itself when it is no link or
// does not exist); nothing when the links loop or one cannot be read.
std::optional<std::filesystem::path> FinalLinkTarget(const std::filesystem::path& path);

enum class ReadFailure {
    None,
    Open,        // the file could not be opened (`error` says why)
    IsLink,      // a link in the name's place, with Links::NoFollow
    NotRegular,  // a folder, device, FIFO or the like
    TooLarge,    // more than the bytes allowed, when opened or while read
    Read,        // reading failed (`error` says why)
};

struct FileContent {
    ReadFailure failure = ReadFailure::None;
    std::error_code error;
    std::string bytes;  // empty unless the whole file was read
};

// The whole content of a regular file of at most `maxBytes`. Whatever sits in the file's place
// (a FIFO) cannot make the reader wait.
FileContent ReadWholeFile(const std::filesystem::path& path, Links links, std::size_t maxBytes);

// Creates a new file for writing; fails with std::errc::file_exists when the name is taken by
// anything, a link included.
UniqueFd CreateExclusive(const std::filesystem::path& path, std::error_code& error);
std::error_code WriteAll(const UniqueFd& file, std::string_view bytes);
std::error_code SetPermissions(const UniqueFd& file, std::filesystem::perms permissions);
// Closes the file and reports what the close reports: some file systems fail a write only there.
std::error_code Close(UniqueFd& file);

// A second name for an existing file.
std::error_code HardLink(const std::filesystem::path& existing, const std::filesystem::path& link);
// Renames `from` over `to` in one step: `to` names either its old file or the new one.
std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes a file's name; never a folder.
std::error_code RemoveFile(const std::filesystem::path& path);

}  // namespace korvan::platform
