#include "storage/TextRules.h"

#include <algorithm>
#include <cctype>

namespace korvan::storage {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

bool ContainsName(const std::vector<std::string>& names, std::string_view name, int skip) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (static_cast<int>(i) != skip && EqualsIgnoreCase(names[i], name)) return true;
    }
    return false;
}

}  // namespace korvan::storage
