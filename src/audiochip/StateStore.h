#pragma once
// Values the system offers no control for (equaliser bands, voice changer and the like), kept
// by the library itself between runs.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace korvan::audiochip {

class IStateStore {
  public:
    virtual ~IStateStore() = default;
    virtual std::optional<std::int32_t> Get(const std::string& key) const = 0;
    // Stores a value for good; false when it could not be kept (the old value stays).
    virtual bool Set(const std::string& key, std::int32_t value) = 0;
};

// A JSON object of integers in one file, replaced atomically on every change. A missing or
// unreadable file reads as empty (so does a link, anything but a regular file, a file over
// 64 KiB or one nested too deeply); the unreadable one stays on disk until the next change.
class StateFile final : public IStateStore {
  public:
    explicit StateFile(std::filesystem::path path);
    std::optional<std::int32_t> Get(const std::string& key) const override;
    bool Set(const std::string& key, std::int32_t value) override;

  private:
    std::filesystem::path path_;
    std::map<std::string, std::int32_t> values_;
};

// The state file's place: the program's settings folder ($XDG_CONFIG_HOME, else ~/.config, with
// the home folder from the password database when HOME is unset) / "KORVAN K7" / "audiochip.json".
std::filesystem::path DefaultStatePath();

}  // namespace korvan::audiochip
