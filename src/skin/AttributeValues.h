#pragma once
// Parsers for the value formats of skin attributes: integers, booleans, "#AARRGGBB" colours,
// "l,t,r,b" rectangles, "cx,cy" sizes and "key='value' key2='value2'" attribute lists. Each
// returns nullopt on malformed text so that callers keep their default.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skin/UIDefs.h"

namespace korvan::skin {

std::optional<int> ParseInt(std::string_view text);
std::optional<bool> ParseBool(std::string_view text);
// "#AARRGGBB", "#RRGGBB" (opaque), "0xAARRGGBB" or a decimal number.
std::optional<Color> ParseColor(std::string_view text);
std::optional<Rect> ParseRect(std::string_view text);
std::optional<Size> ParseSize(std::string_view text);
// Splits `name="value" other='x'` into pairs; nullopt when unbalanced.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseAttributeList(
    std::string_view text);
// Reads the file='...' part of an image description; a bare path is returned as is.
std::string ImageFileOf(std::string_view description);

}  // namespace korvan::skin
