#pragma once
// A small INI file ("[SECTION]" lines and "KEY=value" lines) read and rewritten whole. Keys and
// sections compare without regard to case, as the system's profile-string calls treat them;
// sections and keys the program does not know are kept as they were (comments and lines without
// a key are not).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/StoreResult.h"

namespace korvan::storage {

class IniFile {
  public:
    // The file's content; empty for a missing or unreadable file.
    static IniFile Read(const std::filesystem::path& file);
    static IniFile Parse(std::string_view text);

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    void Set(std::string_view section, std::string_view key, std::string value);
    void Remove(std::string_view section, std::string_view key);

    std::string Text() const;
    // Written atomically; a failed write leaves the old file.
    StoreResult Write(const std::filesystem::path& file) const;

  private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };
    Section* Find(std::string_view section);
    const Section* Find(std::string_view section) const;

    std::vector<Section> sections_;
};

}  // namespace korvan::storage
