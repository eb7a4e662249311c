#include <json/json.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "audiochip/StateStore.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"

namespace korvan::audiochip {
namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;
// As for the program's stored files: deeply nested garbage must not exhaust the stack.
constexpr int kJsonStackLimit = 256;

std::map<std::string, std::int32_t> ReadValues(const std::filesystem::path& path) {
    std::map<std::string, std::int32_t> values;
    // A regular file only, never through a link, and never waiting on a FIFO in its place.
    const platform::FileContent file =
        platform::ReadWholeFile(path, platform::Links::NoFollow, kMaxFileBytes);
    if (file.failure != platform::ReadFailure::None) return values;
    const std::string& text = file.bytes;

    Json::CharReaderBuilder builder;
    builder["stackLimit"] = kJsonStackLimit;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) ||
            !root.isObject())
            return values;
    } catch (const Json::Exception&) {
        return values;  // nested beyond the limit
    }
    for (const auto& key : root.getMemberNames()) {
        const Json::Value& value = root[key];
        if (value.isInt()) values[key] = value.asInt();
    }
    return values;
}

// Writes beside the target and renames over it, so a crash leaves the old file or the new one.
// No fsync, as for the program's own files: a preset choice writes eleven values, and a flush
// each (milliseconds on a busy disk) would stall the page.
bool WriteAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

StateFile::StateFile(std::filesystem::path path)
    : path_(std::move(path)), values_(ReadValues(path_)) {}

std::optional<std::int32_t> StateFile::Get(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool StateFile::Set(const std::string& key, std::int32_t value) {
    auto next = values_;
    next[key] = value;
    Json::Value root(Json::objectValue);
    for (const auto& [name, number] : next) root[name] = number;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "    ";
    if (!WriteAtomically(path_, Json::writeString(writer, root) + "\n")) return false;
    values_ = std::move(next);
    return true;
}

std::filesystem::path DefaultStatePath() {
    // The program's own settings folder, found by the same rules.
    return platform::SystemFolders().UserConfig() / "audiochip.json";
}

}  // namespace korvan::audiochip
