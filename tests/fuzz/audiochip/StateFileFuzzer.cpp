// Arbitrary bytes as the audio library's state file ("audiochip.json", read when the library
// starts): reading never crashes or aborts (deep nesting included), every value read is an
// integer member of the file, and a change after the read writes a file that reads back.
#include <json/json.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "audiochip/StateStore.h"

namespace {

namespace fs = std::filesystem;
using korvan::audiochip::StateFile;

void Require(bool condition) {
    if (!condition) std::abort();
}

// The fuzzer's private folder, removed when it exits.
class Folder {
  public:
    Folder()
        : path_(fs::temp_directory_path() /
                ("korvan-audiochip-fuzz-" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    fs::path File() const { return path_ / "audiochip.json"; }

  private:
    fs::path path_;
};

const Folder& Dir() {
    static const Folder folder;
    return folder;
}

// Whether the bytes are a JSON object as the library reads them (its nesting limit included),
// for the check of what it read.
bool ParsesAsObject(const std::string& bytes, Json::Value& root) {
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 256;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(bytes.data(), bytes.data() + bytes.size(), &root, &errors) &&
               root.isObject();
    } catch (const Json::Exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path file = Dir().File();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    StateFile state(file);
    Json::Value root;
    if (size <= 64 * 1024 && ParsesAsObject(bytes, root)) {
        for (const std::string& key : root.getMemberNames()) {
            const auto value = state.Get(key);
            Require(value.has_value() == root[key].isInt());
            if (value) Require(*value == root[key].asInt());
        }
    }

    // A change replaces whatever was there with a file that reads back.
    if (state.Set("fuzz.written", 7)) Require(StateFile(file).Get("fuzz.written") == 7);
    return 0;
}
