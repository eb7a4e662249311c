#include "app/PrivateFonts.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace korvan::app {

namespace {

std::optional<std::vector<char>> ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<char> content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (in.bad() || content.empty()) return std::nullopt;
    return content;
}

}  // namespace

PrivateFonts::PrivateFonts(IFontRegistry& registry, const std::filesystem::path& dataFolder)
    : registry_(registry) {
    for (std::string_view file : kPrivateFontFiles) {
        auto content = ReadWhole(dataFolder / file);
        if (!content) continue;  // a missing font is no error: the skin falls back
        int handle = registry_.AddFont(*content);
        if (handle >= 0) handles_.push_back(handle);
    }
}

PrivateFonts::~PrivateFonts() {
    for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) registry_.RemoveFont(*it);
}

}  // namespace korvan::app
