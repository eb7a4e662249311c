// POSIX file operations.
#include "platform/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace korvan::platform {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkHops = 40;

std::error_code LastError() {
    return {errno, std::system_category()};
}

std::error_code ErrorOf(int result) {
    return result == 0 ? std::error_code() : LastError();
}

FileType TypeOf(mode_t mode) {
    if (S_ISREG(mode)) return FileType::Regular;
    if (S_ISLNK(mode)) return FileType::Link;
    return FileType::Other;
}

FileStatus StatusFrom(const struct stat& info) {
    FileStatus status;
    status.type = TypeOf(info.st_mode);
    status.permissions = static_cast<fs::perms>(info.st_mode & 07777);
    status.stamp = FileStamp{
        static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    return status;
}

}  // namespace

std::optional<FileStatus> StatusOf(const fs::path& path, Links links) {
    struct stat info {};
    const int result =
        links == Links::Follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (result != 0) return std::nullopt;
    return StatusFrom(info);
}

std::optional<fs::path> FinalLinkTarget(const fs::path& path) {
    fs::path current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::error_code ec;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) return std::nullopt;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return std::nullopt;
}

FileContent ReadWholeFile(const fs::path& path, Links links, std::size_t maxBytes) {
    FileContent content;
    // Non-blocking so that a FIFO in the file's place cannot hang the reader.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    if (links == Links::NoFollow) flags |= O_NOFOLLOW;
    const UniqueFd fd(::open(path.c_str(), flags));
    if (!fd.Valid()) {
        content.error = LastError();
        content.failure = content.error.value() == ELOOP && links == Links::NoFollow
                              ? ReadFailure::IsLink
                              : ReadFailure::Open;
        return content;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        content.failure = ReadFailure::NotRegular;
        return content;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        content.failure = ReadFailure::TooLarge;
        return content;
    }
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            content.error = LastError();
            content.failure = ReadFailure::Read;
            content.bytes.clear();
            return content;
        }
        // The file may have grown since it was measured.
        if (static_cast<std::size_t>(n) > maxBytes - content.bytes.size()) {
            content.failure = ReadFailure::TooLarge;
            content.bytes.clear();
            return content;
        }
        content.bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return content;
}

UniqueFd CreateExclusive(const fs::path& path, std::error_code& error) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    error = fd.Valid() ? std::error_code() : LastError();
    return fd;
}

std::error_code WriteAll(const UniqueFd& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.Get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code SetPermissions(const UniqueFd& file, fs::perms permissions) {
    return ErrorOf(::fchmod(file.Get(), static_cast<mode_t>(permissions & fs::perms::mask)));
}

std::error_code Close(UniqueFd& file) {
    if (!file.Valid()) return {};
    return ErrorOf(::close(file.Release()));
}

std::error_code HardLink(const fs::path& existing, const fs::path& link) {
    return ErrorOf(::link(existing.c_str(), link.c_str()));
}

std::error_code Rename(const fs::path& from, const fs::path& to) {
    return ErrorOf(::rename(from.c_str(), to.c_str()));
}

std::error_code RemoveFile(const fs::path& path) {
    return ErrorOf(::unlink(path.c_str()));
}

}  // namespace korvan::platform
