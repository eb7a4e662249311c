#include "skin/AttributeValues.h"

#include <charconv>
#include <cstdint>

namespace korvan::skin {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> SplitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto comma = text.find(',');
        parts.push_back(Trim(text.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return parts;
}

}  // namespace

std::optional<int> ParseInt(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<bool> ParseBool(std::string_view text) {
    text = Trim(text);
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

std::optional<Color> ParseColor(std::string_view text) {
    text = Trim(text);
    int base = 10;
    bool hashForm = false;
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
        base = 16;
        hashForm = true;
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    if (hashForm && text.size() == 6) value |= 0xFF000000u;
    return static_cast<Color>(value);
}

std::optional<Rect> ParseRect(std::string_view text) {
    auto parts = SplitCommas(text);
    if (parts.size() != 4) return std::nullopt;
    auto l = ParseInt(parts[0]), t = ParseInt(parts[1]), r = ParseInt(parts[2]),
         b = ParseInt(parts[3]);
    if (!l || !t || !r || !b) return std::nullopt;
    return Rect{*l, *t, *r, *b};
}

std::optional<Size> ParseSize(std::string_view text) {
    auto parts = SplitCommas(text);
    if (parts.size() != 2) return std::nullopt;
    auto cx = ParseInt(parts[0]), cy = ParseInt(parts[1]);
    if (!cx || !cy) return std::nullopt;
    return Size{*cx, *cy};
}

std::optional<std::vector<std::pair<std::string, std::string>>> ParseAttributeList(
    std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
    };
    for (;;) {
        skip();
        if (i >= text.size()) return out;
        std::size_t start = i;
        while (i < text.size() && text[i] != '=' && text[i] != ' ') ++i;
        std::string key(text.substr(start, i - start));
        skip();
        if (key.empty() || i >= text.size() || text[i] != '=') return std::nullopt;
        ++i;
        skip();
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
        char quote = text[i++];
        auto close = text.find(quote, i);
        if (close == std::string_view::npos) return std::nullopt;
        out.emplace_back(std::move(key), std::string(text.substr(i, close - i)));
        i = close + 1;
    }
}

std::string ImageFileOf(std::string_view description) {
    auto trimmed = Trim(description);
    if (trimmed.find('=') == std::string_view::npos) return std::string(trimmed);
    auto list = ParseAttributeList(trimmed);
    if (!list) return {};
    for (const auto& [k, v] : *list) {
        if (k == "file") return v;
    }
    return {};
}

}  // namespace korvan::skin
