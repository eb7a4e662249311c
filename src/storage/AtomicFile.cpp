#include "storage/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/DebugLog.h"

namespace korvan::storage {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
constexpr int kMaxLinkHops = 40;
constexpr int kMaxTemporaryAttempts = 1000;
constexpr const char* kTemporaryMarker = ".tmp";
// Past the kernel's dirty-page expiry (30 s) and journal commit (5 s): written to the disk.
constexpr auto kSettledAge = std::chrono::seconds(60);

constexpr RolePolicy kPolicies[] = {
    /* Stored   */ {true, true, true, kUnlimited},
    /* Named    */ {false, true, true, kUnlimited},
    /* Shipped  */ {true, false, false, kUnlimited},
    /* External */ {true, false, false, kMaxImportBytes},
};

// Owns a POSIX descriptor; closes it on every path out.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    bool Close() {
        if (fd_ < 0) return true;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

  private:
    int fd_;
};

// A name beside `target` that removes itself unless it was committed by a rename.
class TemporaryName {
  public:
    explicit TemporaryName(fs::path path) : path_(std::move(path)) {}
    ~TemporaryName() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryName(TemporaryName&& other) noexcept : path_(std::move(other.path_)) {
        other.path_.clear();
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    TemporaryName& operator=(TemporaryName&&) = delete;

    const fs::path& Path() const { return path_; }
    bool RenameTo(const fs::path& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) return false;
        path_.clear();
        return true;
    }

  private:
    fs::path path_;
};

std::string SystemError(int error) {
    return std::system_category().message(error);
}

std::string Describe(const fs::path& path, const std::string& what) {
    std::string text(path.string());
    return text.append(": ").append(what);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string TemporaryPrefix(const fs::path& target) {
    std::string prefix(".");
    return prefix.append(target.filename().string()).append(kTemporaryMarker);
}

fs::path TemporaryPath(const fs::path& target, int attempt) {
    std::string name = TemporaryPrefix(target);
    name.append(std::to_string(::getpid())).append("_").append(std::to_string(attempt));
    return target.parent_path() / name;
}

// The writer's process id of one of our temporaries of `target`, or nothing for other names.
std::optional<long> TemporaryOwner(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    const std::string rest = name.substr(prefix.size());
    const auto underscore = rest.find('_');
    if (underscore == 0 || underscore == std::string::npos || underscore + 1 == rest.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i != underscore && (rest[i] < '0' || rest[i] > '9')) return std::nullopt;
    }
    if (underscore > 9) return std::nullopt;
    return std::stol(rest.substr(0, underscore));
}

bool ProcessAlive(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Temporaries of `target` whose writer is gone were left by a crash; live writers' are theirs.
void RemoveStaleTemporaries(const fs::path& target) {
    const std::string prefix = TemporaryPrefix(target);
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto owner = TemporaryOwner(name, prefix);
        if (owner && !ProcessAlive(*owner)) ::unlink(it->path().c_str());
    }
}

struct OpenTemporary {
    std::optional<TemporaryName> name;
    int fd = -1;
    int error = 0;
};

// Creates a fresh temporary beside `target`; a name taken by a live writer or a leftover is
// skipped, not reused.
OpenTemporary CreateTemporary(const fs::path& target) {
    OpenTemporary result;
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
        const fs::path path = TemporaryPath(target, attempt);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            result.name.emplace(path);
            result.fd = fd;
            return result;
        }
        if (errno != EEXIST) {
            result.error = errno;
            return result;
        }
    }
    result.error = EEXIST;
    return result;
}

// Hard-links `target` under a temporary name, so the version about to be replaced survives.
std::optional<TemporaryName> LinkTemporary(const fs::path& target) {
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
        const fs::path path = TemporaryPath(target, attempt);
        if (::link(target.c_str(), path.c_str()) == 0) return std::optional<TemporaryName>(path);
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

StoreResult WriteReplacing(const fs::path& target, std::string_view bytes, bool keepBackup);

// A backup only helps when it reached the disk before the save that might not. A version saved
// within the last minute may still sit in the page cache, so quick successive saves keep the
// older copy instead of replacing it (which also keeps freeing file blocks off the save path).
bool BackupDue(const fs::path& target, const struct stat& current) {
    struct stat backup {};
    if (::lstat(BackupPath(target).c_str(), &backup) != 0) return true;
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(current.st_mtim.tv_sec) +
            std::chrono::nanoseconds(current.st_mtim.tv_nsec)));
    return std::chrono::system_clock::now() - modified >= kSettledAge;
}

// Keeps the current version of `target` as "<name>.bak". Best effort: a save does not fail for
// want of a backup.
void KeepBackup(const fs::path& target) {
    std::optional<TemporaryName> link = LinkTemporary(target);
    bool kept = false;
    if (link) {
        kept = link->RenameTo(BackupPath(target));
    } else {
        // File systems without hard links: copy instead.
        const FileBytes old = ReadFile(target, FileRole::Named);
        kept = old.result && WriteReplacing(BackupPath(target), old.bytes, false);
    }
    if (!kept) platform::DebugOutput(Describe(target, "no backup copy kept"));
}

StoreResult WriteReplacing(const fs::path& target, std::string_view bytes, bool keepBackup) {
    RemoveStaleTemporaries(target);
    struct stat old {};
    const bool replacing = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    OpenTemporary temporary = CreateTemporary(target);
    if (!temporary.name) {
        return StoreResult::WriteFailed(Describe(target, SystemError(temporary.error)));
    }
    FileDescriptor fd(temporary.fd);
    int error = 0;
    if (!WriteAll(fd.Get(), bytes) || (replacing && ::fchmod(fd.Get(), old.st_mode & 07777) != 0)) {
        error = errno;
    }
    if (!fd.Close() && error == 0) error = errno;
    if (error != 0) return StoreResult::WriteFailed(Describe(target, SystemError(error)));
    if (keepBackup && replacing && BackupDue(target, old)) KeepBackup(target);
    if (!temporary.name->RenameTo(target)) {
        return StoreResult::WriteFailed(Describe(target, SystemError(errno)));
    }
    return StoreResult::Ok();
}

fs::path WithSuffix(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

}  // namespace

const RolePolicy& PolicyOf(FileRole role) {
    return kPolicies[static_cast<int>(role)];
}

std::optional<FileStamp> StampOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileStamp{
        static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::optional<fs::path> ResolvedPath(const fs::path& path, FileRole role) {
    if (!PolicyOf(role).followLinks) return path;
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

FileBytes ReadFile(const fs::path& path, FileRole role) {
    const RolePolicy& policy = PolicyOf(role);
    FileBytes result;
    // Non-blocking so that a FIFO in the file's place cannot hang the reader.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    if (!policy.followLinks) flags |= O_NOFOLLOW;
    FileDescriptor fd(::open(path.c_str(), flags));
    if (!fd.Valid()) {
        result.error = errno;
        if (result.error == ELOOP && !policy.followLinks) {
            result.result = StoreResult::Refused(Describe(path, "is a link, not followed"));
        } else {
            result.result = StoreResult::Missing(Describe(path, SystemError(result.error)));
        }
        return result;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.result = StoreResult::Refused(Describe(path, "is not a regular file"));
        return result;
    }
    const auto tooLarge = [&] {
        return StoreResult::Refused(Describe(
            path, "is larger than " + std::to_string(policy.maxBytes / (1024 * 1024)) + " MiB"));
    };
    if (static_cast<std::uint64_t>(info.st_size) > policy.maxBytes) {
        result.result = tooLarge();
        return result;
    }
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = errno;
            result.result = StoreResult::Missing(Describe(path, SystemError(result.error)));
            result.bytes.clear();
            return result;
        }
        // The file may have grown since it was measured.
        if (static_cast<std::size_t>(n) > policy.maxBytes - result.bytes.size()) {
            result.result = tooLarge();
            result.bytes.clear();
            return result;
        }
        result.bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return result;
}

std::optional<std::string> ReadFileBytes(const fs::path& path, FileRole role) {
    FileBytes file = ReadFile(path, role);
    if (!file.result) return std::nullopt;
    return std::move(file.bytes);
}

StoreResult WriteFileAtomically(const fs::path& path, std::string_view bytes, FileRole role) {
    if (path.empty() || !path.has_filename()) {
        return StoreResult::Refused(Describe(path, "no file name"));
    }
    const std::optional<fs::path> resolved = ResolvedPath(path, role);
    if (!resolved) return StoreResult::WriteFailed(Describe(path, "links loop"));
    return WriteReplacing(*resolved, bytes, PolicyOf(role).keepBackup);
}

StoreResult CopyFileAtomically(const fs::path& from, FileRole fromRole, const fs::path& to,
                               FileRole toRole) {
    const FileBytes source = ReadFile(from, fromRole);
    if (!source.result) return source.result;
    return WriteFileAtomically(to, source.bytes, toRole);
}

fs::path BackupPath(const fs::path& path) {
    return WithSuffix(path, ".bak");
}

fs::path DamagedPath(const fs::path& path) {
    return WithSuffix(path, ".bad");
}

StoreResult KeepDamaged(const fs::path& path) {
    const fs::path bad = DamagedPath(path);
    if (::rename(path.c_str(), bad.c_str()) != 0) {
        return StoreResult::WriteFailed(Describe(bad, SystemError(errno)));
    }
    return StoreResult::Ok();
}

StoreResult RemoveStoredFile(const fs::path& path) {
    StoreResult result;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        result = StoreResult::WriteFailed(Describe(path, SystemError(errno)));
    }
    ::unlink(BackupPath(path).c_str());
    ::unlink(DamagedPath(path).c_str());
    return result;
}

}  // namespace korvan::storage
