#pragma once
// A small XML reader for skin files (layouts, res.xml, language files, menus). It reads elements,
// attributes, text, comments, CDATA and the five named and numeric character references; it
// refuses anything malformed with a message instead of guessing. No DTDs, no namespaces.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvan::skin {

struct XmlNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // in document order
    std::vector<std::unique_ptr<XmlNode>> children;
    std::string text;  // character data directly inside the element, concatenated

    // The attribute's value, or nullopt.
    std::optional<std::string_view> Attribute(std::string_view key) const;
    std::string AttributeOr(std::string_view key, std::string_view fallback) const;
};

struct XmlParseResult {
    std::unique_ptr<XmlNode> root;  // null on failure
    std::string error;              // why, with the byte offset
};

// Parses a whole document. Nesting deeper than kMaxXmlDepth is refused so that hostile files
// cannot exhaust the stack.
inline constexpr int kMaxXmlDepth = 256;
XmlParseResult ParseXml(std::string_view document);

}  // namespace korvan::skin
