#include "storage/AtomicFile.h"

#include <chrono>
#include <limits>
#include <system_error>

#include "platform/DebugLog.h"
#include "platform/FileOps.h"
#include "platform/Process.h"

namespace korvan::storage {
namespace {

namespace fs = std::filesystem;
using platform::FileType;
using platform::Links;

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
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

Links LinksOf(const RolePolicy& policy) {
    return policy.followLinks ? Links::Follow : Links::NoFollow;
}

// A name beside `target` that removes itself unless it was committed by a rename.
class TemporaryName {
  public:
    explicit TemporaryName(fs::path path) : path_(std::move(path)) {}
    ~TemporaryName() {
        if (!path_.empty()) platform::RemoveFile(path_);
    }
    TemporaryName(TemporaryName&& other) noexcept : path_(std::move(other.path_)) {
        other.path_.clear();
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    TemporaryName& operator=(TemporaryName&&) = delete;

    const fs::path& Path() const { return path_; }
    std::error_code RenameTo(const fs::path& target) {
        const std::error_code error = platform::Rename(path_, target);
        if (!error) path_.clear();
        return error;
    }

  private:
    fs::path path_;
};

std::string Describe(const fs::path& path, const std::string& what) {
    std::string text(path.string());
    return text.append(": ").append(what);
}

std::string TemporaryPrefix(const fs::path& target) {
    std::string prefix(".");
    return prefix.append(target.filename().string()).append(kTemporaryMarker);
}

fs::path TemporaryPath(const fs::path& target, int attempt) {
    std::string name = TemporaryPrefix(target);
    name.append(std::to_string(platform::CurrentProcessId()))
        .append("_")
        .append(std::to_string(attempt));
    return target.parent_path() / name;
}

// The writer's process id of one of our temporaries of `target`, or nothing for other names.
std::optional<platform::ProcessId> TemporaryOwner(const std::string& name,
                                                  const std::string& prefix) {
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
    return std::stoll(rest.substr(0, underscore));
}

// Temporaries of `target` whose writer is gone were left by a crash; live writers' are theirs.
void RemoveStaleTemporaries(const fs::path& target) {
    const std::string prefix = TemporaryPrefix(target);
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto owner = TemporaryOwner(name, prefix);
        if (owner && !platform::ProcessAlive(*owner)) platform::RemoveFile(it->path());
    }
}

struct OpenTemporary {
    std::optional<TemporaryName> name;
    platform::UniqueFd file;
    std::error_code error;
};

// Creates a fresh temporary beside `target`; a name taken by a live writer or a leftover is
// skipped, not reused.
OpenTemporary CreateTemporary(const fs::path& target) {
    OpenTemporary result;
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
        const fs::path path = TemporaryPath(target, attempt);
        result.file = platform::CreateExclusive(path, result.error);
        if (result.file.Valid()) {
            result.name.emplace(path);
            return result;
        }
        if (result.error != std::errc::file_exists) return result;
    }
    result.error = std::make_error_code(std::errc::file_exists);
    return result;
}

// Hard-links `target` under a temporary name, so the version about to be replaced survives.
std::optional<TemporaryName> LinkTemporary(const fs::path& target) {
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
        const fs::path path = TemporaryPath(target, attempt);
        const std::error_code error = platform::HardLink(target, path);
        if (!error) return std::optional<TemporaryName>(path);
        if (error != std::errc::file_exists) return std::nullopt;
    }
    return std::nullopt;
}

StoreResult WriteReplacing(const fs::path& target, std::string_view bytes, bool keepBackup);

// A backup only helps when it reached the disk before the save that might not. A version saved
// within the last minute may still sit in the page cache, so quick successive saves keep the
// older copy instead of replacing it (which also keeps freeing file blocks off the save path).
bool BackupDue(const fs::path& target, const platform::FileStatus& current) {
    if (!platform::StatusOf(BackupPath(target), Links::NoFollow)) return true;
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(current.stamp.modifiedNs)));
    return std::chrono::system_clock::now() - modified >= kSettledAge;
}

// Keeps the current version of `target` as "<name>.bak". Best effort: a save does not fail for
// want of a backup.
void KeepBackup(const fs::path& target) {
    std::optional<TemporaryName> link = LinkTemporary(target);
    bool kept = false;
    if (link) {
        kept = !link->RenameTo(BackupPath(target));
    } else {
        // File systems without hard links: copy instead.
        const FileBytes old = ReadFile(target, FileRole::Named);
        kept = old.result && WriteReplacing(BackupPath(target), old.bytes, false);
    }
    if (!kept) platform::DebugOutput(Describe(target, "no backup copy kept"));
}

StoreResult WriteReplacing(const fs::path& target, std::string_view bytes, bool keepBackup) {
    RemoveStaleTemporaries(target);
    const std::optional<platform::FileStatus> old = platform::StatusOf(target, Links::NoFollow);
    const bool replacing = old && old->type == FileType::Regular;
    OpenTemporary temporary = CreateTemporary(target);
    if (!temporary.name)
        return StoreResult::WriteFailed(Describe(target, temporary.error.message()));
    std::error_code error = platform::WriteAll(temporary.file, bytes);
    if (!error && replacing) error = platform::SetPermissions(temporary.file, old->permissions);
    const std::error_code closed = platform::Close(temporary.file);
    if (!error) error = closed;
    if (error) return StoreResult::WriteFailed(Describe(target, error.message()));
    if (keepBackup && replacing && BackupDue(target, *old)) KeepBackup(target);
    if (const std::error_code renamed = temporary.name->RenameTo(target)) {
        return StoreResult::WriteFailed(Describe(target, renamed.message()));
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
    const std::optional<platform::FileStatus> status = platform::StatusOf(path, Links::Follow);
    if (!status || status->type != FileType::Regular) return std::nullopt;
    return status->stamp;
}

std::optional<fs::path> ResolvedPath(const fs::path& path, FileRole role) {
    if (!PolicyOf(role).followLinks) return path;
    return platform::FinalLinkTarget(path);
}

FileBytes ReadFile(const fs::path& path, FileRole role) {
    const RolePolicy& policy = PolicyOf(role);
    platform::FileContent content = platform::ReadWholeFile(path, LinksOf(policy), policy.maxBytes);
    FileBytes result;
    result.error = content.error.value();
    switch (content.failure) {
        case platform::ReadFailure::None:
            result.bytes = std::move(content.bytes);
            break;
        case platform::ReadFailure::Open:
        case platform::ReadFailure::Read:
            result.result = StoreResult::Missing(Describe(path, content.error.message()));
            break;
        case platform::ReadFailure::IsLink:
            result.result = StoreResult::Refused(Describe(path, "is a link, not followed"));
            break;
        case platform::ReadFailure::NotRegular:
            result.result = StoreResult::Refused(Describe(path, "is not a regular file"));
            break;
        case platform::ReadFailure::TooLarge:
            result.result = StoreResult::Refused(Describe(
                path,
                "is larger than " + std::to_string(policy.maxBytes / (1024 * 1024)) + " MiB"));
            break;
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
    if (const std::error_code error = platform::Rename(path, bad)) {
        return StoreResult::WriteFailed(Describe(bad, error.message()));
    }
    return StoreResult::Ok();
}

StoreResult RemoveStoredFile(const fs::path& path) {
    StoreResult result;
    const std::error_code error = platform::RemoveFile(path);
    if (error && error != std::errc::no_such_file_or_directory) {
        result = StoreResult::WriteFailed(Describe(path, error.message()));
    }
    platform::RemoveFile(BackupPath(path));
    platform::RemoveFile(DamagedPath(path));
    return result;
}

}  // namespace korvan::storage
