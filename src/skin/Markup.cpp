/*
 * A single-pass reader over a string_view: ParseXml hands the document to a Parser whose one
 * cursor, pos_, only moves forward. Run skips a byte order mark and the prolog, reads exactly one
 * root through Element, and then allows only comments, processing instructions and white space.
 * Element reads the tag name and attributes, then content, recursing for each child with its
 * depth. Every failing step sets error_ and returns false or null up the chain, and Run turns that
 * into a message carrying the offset where reading stopped. Names, values and text are copied into
 * the tree's strings, so the result does not point into the document.
 */
#include "skin/Markup.h"

#include <cstdint>

namespace korvan::skin {

// A linear scan returns the first match; the parser refuses duplicates, so at most one can exist
// in a parsed node.
std::optional<std::string_view> XmlNode::Attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
        if (k == key) return std::string_view(v);
    }
    return std::nullopt;
}

// Copies the value into a new string because the fallback view may not outlive the caller's
// argument.
std::string XmlNode::AttributeOr(std::string_view key, std::string_view fallback) const {
    auto value = Attribute(key);
    return std::string(value ? *value : fallback);
}

namespace {

// Writes the 1 to 4 byte UTF-8 form of a code point. For example, 233 takes the two-byte branch:
// 0xC0|(233>>6) gives 0xC3 and 0x80|(233&0x3F) gives 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Parser {
  public:
    explicit Parser(std::string_view doc) : doc_(doc) {}

    // Anything after the root other than white space, comments or processing instructions is
    // refused, so a second root element also fails.
    XmlParseResult Run() {
        XmlParseResult result;
        SkipBom();
        if (!SkipMisc()) return Fail(result);
        if (AtEnd() || Peek() != '<') {
            error_ = "no root element";
            return Fail(result);
        }
        auto root = Element(0);
        if (!root) return Fail(result);
        if (!SkipMisc()) return Fail(result);
        if (!AtEnd()) {
            error_ = "content after the root element";
            return Fail(result);
        }
        result.root = std::move(root);
        return result;
    }

  private:
    // A fresh result is returned so that no half-built root ever reaches the caller; the offset is
    // pos_ at the moment of failure.
    XmlParseResult Fail(XmlParseResult&) {
        XmlParseResult failed;
        failed.error = error_ + " at offset " + std::to_string(pos_);
        return failed;
    }
    bool AtEnd() const { return pos_ >= doc_.size(); }
    char Peek() const { return doc_[pos_]; }
    bool StartsWith(std::string_view s) const { return doc_.substr(pos_, s.size()) == s; }
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Names are permissive: any byte except white space and the listed delimiters counts, so
    // colons and non-ASCII bytes pass through unchanged.
    static bool IsNameChar(char c) {
        return !IsSpace(c) && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' &&
               c != '\'' && c != '&' && c != '?' && c != '!';
    }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(Peek())) ++pos_;
    }
    void SkipBom() {
        // Skips the UTF-8 byte order mark only at the very start of the document.
        if (StartsWith("\xEF\xBB\xBF")) pos_ += 3;
    }
    // On failure the cursor moves to the end, so the reported offset is the document length.
    bool SkipUntil(std::string_view end) {
        auto at = doc_.find(end, pos_);
        if (at == std::string_view::npos) {
            error_ = "unterminated " + std::string(end);
            pos_ = doc_.size();
            return false;
        }
        pos_ = at + end.size();
        return true;
    }
    // Declarations, comments, processing instructions and white space outside the root.
    bool SkipMisc() {
        for (;;) {
            SkipSpace();
            if (StartsWith("<?")) {
                if (!SkipUntil("?>")) return false;
            } else if (StartsWith("<!--")) {
                if (!SkipUntil("-->")) return false;
            } else if (StartsWith("<!DOCTYPE")) {
                // A DOCTYPE is skipped up to the first '>' without being read.
                if (!SkipUntil(">")) return false;
            } else {
                return true;
            }
        }
    }
    bool Name(std::string& out) {
        std::size_t start = pos_;
        while (!AtEnd() && IsNameChar(Peek())) ++pos_;
        if (pos_ == start) {
            error_ = "name expected";
            return false;
        }
        out.assign(doc_.substr(start, pos_ - start));
        return true;
    }
    // Decodes character data up to (not including) any of the stop characters.
    bool CharData(std::string& out, std::string_view stops) {
        // Stops before a stop character without consuming it, so the caller can check which one
        // ended the run.
        while (!AtEnd() && stops.find(Peek()) == std::string_view::npos) {
            char c = Peek();
            if (c != '&') {
                out += c;
                ++pos_;
                continue;
            }
            auto semi = doc_.find(';', pos_);
            // A reference whose ';' is more than 12 bytes ahead is refused, so a stray '&' cannot
            // pull in a distant ';'.
            if (semi == std::string_view::npos || semi - pos_ > 12) {
                error_ = "bad character reference";
                return false;
            }
            std::string_view ref = doc_.substr(pos_ + 1, semi - pos_ - 1);
            pos_ = semi + 1;
            if (ref == "amp") {
                out += '&';
            } else if (ref == "lt") {
                out += '<';
            } else if (ref == "gt") {
                out += '>';
            } else if (ref == "quot") {
                out += '"';
            } else if (ref == "apos") {
                out += '\'';
            } else if (ref.size() > 1 && ref[0] == '#') {
                // For "#x41" the digits are "41": cp goes 4, then 4*16+1 = 65, and one byte is
                // written. Decimal references accept only 0-9.
                bool hex = ref[1] == 'x' || ref[1] == 'X';
                std::string_view digits = ref.substr(hex ? 2 : 1);
                if (digits.empty()) {
                    error_ = "bad character reference";
                    return false;
                }
                std::uint32_t cp = 0;
                for (char d : digits) {
                    int v = -1;
                    if (d >= '0' && d <= '9') v = d - '0';
                    if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
                    if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
                    if (v < 0) {
                        error_ = "bad character reference";
                        return false;
                    }
                    cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
                    // Checked after each digit, so a long run of digits is stopped before the
                    // 32-bit value can wrap.
                    if (cp > 0x10FFFF) {
                        error_ = "character reference out of range";
                        return false;
                    }
                }
                // NUL and the surrogate range are not characters, so they are refused even though
                // they fit under 0x10FFFF.
                if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
                    error_ = "character reference out of range";
                    return false;
                }
                AppendUtf8(out, cp);
            } else {
                error_ = "unknown entity";
                return false;
            }
        }
        return true;
    }
    // The root is read at depth 0, so at most kMaxXmlDepth levels are accepted before recursion
    // stops.
    std::unique_ptr<XmlNode> Element(int depth) {
        if (depth >= kMaxXmlDepth) {
            error_ = "elements nested too deeply";
            return nullptr;
        }
        // The caller has already checked that this byte is '<'.
        ++pos_;  // '<'
        auto node = std::make_unique<XmlNode>();
        if (!Name(node->name)) return nullptr;
        for (;;) {
            SkipSpace();
            if (AtEnd()) {
                error_ = "unterminated start tag";
                return nullptr;
            }
            if (StartsWith("/>")) {
                pos_ += 2;
                return node;
            }
            if (Peek() == '>') {
                ++pos_;
                break;
            }
            std::string key;
            if (!Name(key)) return nullptr;
            SkipSpace();
            if (AtEnd() || Peek() != '=') {
                error_ = "'=' expected after attribute " + key;
                return nullptr;
            }
            ++pos_;
            SkipSpace();
            if (AtEnd() || (Peek() != '"' && Peek() != '\'')) {
                error_ = "quoted value expected";
                return nullptr;
            }
            char quote = Peek();
            ++pos_;
            std::string value;
            // '<' is a stop as well, because it may not appear raw inside a value; the quote check
            // below then reports it.
            if (!CharData(value, std::string_view(quote == '"' ? "\"<" : "'<"))) return nullptr;
            if (AtEnd() || Peek() != quote) {
                error_ = "unterminated attribute value";
                return nullptr;
            }
            ++pos_;
            // Duplicates are detected only after the value is read, so the offset points past the
            // second value.
            if (node->Attribute(key)) {
                error_ = "duplicate attribute " + key;
                return nullptr;
            }
            node->attributes.emplace_back(std::move(key), std::move(value));
        }
        // Content.
        for (;;) {
            if (AtEnd()) {
                error_ = "unterminated element " + node->name;
                return nullptr;
            }
            if (StartsWith("</")) {
                pos_ += 2;
                std::string end;
                if (!Name(end)) return nullptr;
                if (end != node->name) {
                    error_ = "end tag " + end + " does not match " + node->name;
                    return nullptr;
                }
                SkipSpace();
                if (AtEnd() || Peek() != '>') {
                    error_ = "'>' expected";
                    return nullptr;
                }
                ++pos_;
                return node;
            }
            if (StartsWith("<!--")) {
                if (!SkipUntil("-->")) return nullptr;
            } else if (StartsWith("<![CDATA[")) {
                pos_ += 9;
                auto end = doc_.find("]]>", pos_);
                if (end == std::string_view::npos) {
                    error_ = "unterminated CDATA";
                    return nullptr;
                }
                // CDATA is appended raw, without decoding references, into the same text as the
                // surrounding character data.
                node->text.append(doc_.substr(pos_, end - pos_));
                pos_ = end + 3;
            } else if (StartsWith("<?")) {
                // Processing instructions inside an element are skipped like comments.
                if (!SkipUntil("?>")) return nullptr;
            } else if (Peek() == '<') {
                auto child = Element(depth + 1);
                if (!child) return nullptr;
                node->children.push_back(std::move(child));
            } else {
                // White space between children is kept, so text holds every run of character data
                // directly inside the element, concatenated in order.
                if (!CharData(node->text, "<")) return nullptr;
            }
        }
    }

    std::string_view doc_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// The Parser lives only for this call; the returned tree owns all its data.
XmlParseResult ParseXml(std::string_view document) {
    return Parser(document).Run();
}

}  // namespace korvan::skin
