#pragma once
// Name rules shared by the profile list and the macro library: names compare without regard to
// (ASCII) case, blank names are refused.
#include <string>
#include <string_view>
#include <vector>

namespace korvan::storage {

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool IsBlank(std::string_view text);
// True when any name but the one at `skip` (-1: none skipped) equals `name` ignoring case.
bool ContainsName(const std::vector<std::string>& names, std::string_view name, int skip = -1);

}  // namespace korvan::storage
