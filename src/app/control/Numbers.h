#pragma once
// A command-line word read as a whole decimal number, as every command group reads its numbers.
#include <charconv>
#include <optional>
#include <string_view>

namespace korvan::app::control {

// The number the whole word spells; none for an empty word, other characters or an overflow.
inline std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc() || end != last) return std::nullopt;
    return value;
}

// The same, and none outside low..high.
inline std::optional<int> WholeNumber(std::string_view text, int low, int high) {
    const std::optional<int> value = WholeNumber(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

}  // namespace korvan::app::control
