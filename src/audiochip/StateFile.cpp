#include <json/json.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "audiochip/StateStore.h"

namespace korvan::audiochip {
namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;

std::map<std::string, std::int32_t> ReadValues(const std::filesystem::path& path) {
    std::map<std::string, std::int32_t> values;
    std::ifstream in(path, std::ios::binary);
    if (!in) return values;
    std::string text(kMaxFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.gcount() > static_cast<std::streamsize>(kMaxFileBytes)) return values;
    text.resize(static_cast<std::size_t>(in.gcount()));

    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject())
        return values;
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
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : "/tmp") / ".config";
    }
    return base / "KORVAN K7" / "audiochip.json";
}

}  // namespace korvan::audiochip
