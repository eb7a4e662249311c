/*
 * Tests the XML reader and the attribute value parsers. ParseXml yields either a root element tree
 * or a non-empty error. The value parsers return std::nullopt for any input not wholly in their
 * format.
 */
#include <gtest/gtest.h>

#include "skin/AttributeValues.h"
#include "skin/Markup.h"

namespace korvan::skin {
namespace {

TEST(MarkupTest, ReadsElementsAttributesTextAndReferences) {
    // The byte-order mark, the declaration and the comment are skipped. Named and numeric
    // references decode to UTF-8 text, and the CDATA content joins the text around it unparsed.
    auto result = ParseXml(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- skin -->\n"
        "<Window size='800,572' caption=\"a &amp; b &#x4E2D;&#25991;\">"
        "<Label text=\"&lt;&quot;&apos;&gt;\"/><Text>x<![CDATA[<y>]]>z</Text></Window>");
    ASSERT_TRUE(result.root) << result.error;
    EXPECT_EQ(result.root->name, "Window");
    EXPECT_EQ(result.root->AttributeOr("size", ""), "800,572");
    EXPECT_EQ(result.root->AttributeOr("caption", ""), "a & b 中文");
    ASSERT_EQ(result.root->children.size(), 2u);
    EXPECT_EQ(result.root->children[0]->AttributeOr("text", ""), "<\"'>");
    EXPECT_EQ(result.root->children[1]->text, "x<y>z");
}

TEST(MarkupTest, RefusesMalformedDocumentsWithAReason) {
    // Each entry breaks one rule: no content or no element, unclosed or mismatched tags, a
    // repeated or unquoted attribute, an unknown entity, code point 0 or one past 0x10FFFF, two
    // roots, or an unterminated comment or CDATA section.
    const char* bad[] = {
        "",
        "plain text",
        "<a>",
        "<a></b>",
        "<a b='1' b='2'/>",
        "<a b=1/>",
        "<a b='&bogus;'/>",
        "<a b='&#0;'/>",
        "<a b='&#x110000;'/>",
        "<a/><b/>",
        "<a><!-- open</a>",
        "<a><![CDATA[x</a>",
    };
    for (const char* doc : bad) {
        auto result = ParseXml(doc);
        EXPECT_FALSE(result.root) << doc;
        EXPECT_FALSE(result.error.empty()) << doc;
    }
}

TEST(MarkupTest, RefusesNestingBeyondTheBound) {
    std::string deep;
    // One level past kMaxXmlDepth is refused even though every tag is closed.
    for (int i = 0; i < kMaxXmlDepth + 1; ++i) deep += "<a>";
    for (int i = 0; i < kMaxXmlDepth + 1; ++i) deep += "</a>";
    EXPECT_FALSE(ParseXml(deep).root);
}

TEST(AttributeValuesTest, ParsesEachFormatAndRefusesJunk) {
    // Surrounding spaces are allowed, but trailing units and values too large to hold are refused.
    EXPECT_EQ(ParseInt(" 42 "), 42);
    EXPECT_EQ(ParseInt("-7"), -7);
    EXPECT_EQ(ParseInt("12px"), std::nullopt);
    EXPECT_EQ(ParseInt("99999999999"), std::nullopt);
    EXPECT_EQ(ParseBool("true"), true);
    EXPECT_EQ(ParseBool("yes"), std::nullopt);
    // Six hex digits get an FF alpha, "0x" works like "#", and nine digits are refused.
    EXPECT_EQ(ParseColor("#FF102030"), 0xFF102030u);
    EXPECT_EQ(ParseColor("#102030"), 0xFF102030u);
    EXPECT_EQ(ParseColor("0x80FFFFFF"), 0x80FFFFFFu);
    EXPECT_EQ(ParseColor("#GG000000"), std::nullopt);
    EXPECT_EQ(ParseColor("#1FF102030"), std::nullopt);
    EXPECT_EQ(ParseRect("1, 2,3,4"), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(ParseRect("1,2,3"), std::nullopt);
    EXPECT_EQ(ParseSize("800,572"), (Size{800, 572}));
    // Values may use either quote and may contain spaces. One unclosed quote fails the whole list.
    auto list = ParseAttributeList("file='a b.png' corner=\"1,2,3,4\"");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].second, "a b.png");
    EXPECT_EQ(ParseAttributeList("file='unterminated"), std::nullopt);
    // ImageFileOf takes the file attribute, or the whole text when that text is a bare path.
    EXPECT_EQ(ImageFileOf("file='power/powered.png' corner='1,1,1,1'"), "power/powered.png");
    EXPECT_EQ(ImageFileOf("common/bg.png"), "common/bg.png");
}

}  // namespace
}  // namespace korvan::skin
