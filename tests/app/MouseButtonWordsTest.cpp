// korvanctl's words for the mouse's button assignments: every category turns into the key
// assignment panel's code and back into the same words.
#include "app/control/MouseButtonWords.h"

#include <gtest/gtest.h>

namespace korvan::app::control {
namespace {

using storage::KeyAssignmentCode;

// A button record whose base and default entries carry the same code, so "default" parses to that
// code whichever entry it reads.
storage::KeyRecord ForwardButton() {
    storage::KeyRecord record;
    record.baseEntry.code = {0x10, 0x10, 0x00};
    record.defaultEntry.code = {0x10, 0x10, 0x00};
    return record;
}

TEST(MouseButtonWordsTest, EachCategoryGivesThePanelsCodeAndReadsBack) {
    const std::vector<std::string> macros = {"burst", "reload"};
    struct Case {
        std::vector<std::string> words;
        KeyAssignmentCode code;
    };
    const Case cases[] = {
        {{"mouse", "middle"}, {0x10, 0x04, 0x00}},
        {{"swing", "right", "3", "2", "5"}, {0x11, 0x25, 0x83}},
        {{"wheel", "down", "3", "2", "5"}, {0x12, 0x25, 0xFD}},
        {{"wheel", "up", "1", "0", "0"}, {0x12, 0x00, 0x01}},
        {{"dpi", "down"}, {0x13, 0x02, 0x00}},
        {{"fire", "50", "2"}, {0x14, 50, 2}},
        {{"key", "f5"}, {0x20, 0x00, 0x3E}},
        {{"key", "shift+backslash"}, {0x20, 0x02, 0x31}},
        {{"key", "win+num-1"}, {0x20, 0x08, 0x59}},
        {{"media", "browser-search"}, {0x30, 0x21, 0x02}},
        {{"system", "wake-up"}, {0x40, 0x04, 0x00}},
        {{"macro", "reload"}, {0x70, 1, 0}},
        {{"macro", "burst", "5"}, {0x71, 0, 5}},
        {{"gun", "3"}, {0x72, 3, 0}},
        {{"combo", "select-all"}, {0x20, 0x10, 0x04}},
    };
    // Each case parses words into a code, then describes that code and joins the category and
    // values back into words. The round trip must give the very words it started from. For
    // example, "macro" "reload" gives {0x70, 1, 0} because reload is index 1 in the macro names.
    for (const Case& c : cases) {
        const CodeOrError parsed = ParseAssignment(c.words, ForwardButton(), macros);
        ASSERT_TRUE(parsed.code) << c.words[0] << ": " << parsed.error;
        EXPECT_EQ(*parsed.code, c.code) << c.words[0] << " " << c.words[1];
        const ButtonAssignment shown = DescribeAssignment(c.code, macros);
        std::vector<std::string> words{shown.category};
        words.insert(words.end(), shown.values.begin(), shown.values.end());
        EXPECT_EQ(words, c.words);
    }
}

TEST(MouseButtonWordsTest, DefaultsAndCodesWithoutWords) {
    EXPECT_EQ(*ParseAssignment({"default"}, ForwardButton(), {}).code,
              (KeyAssignmentCode{0x10, 0x10, 0x00}));
    // With no values, fire takes 50 and 2, the same code the explicit "fire" "50" "2" case gives.
    EXPECT_EQ(*ParseAssignment({"fire"}, ForwardButton(), {}).code,
              (KeyAssignmentCode{0x14, 50, 2}));
    EXPECT_EQ(DescribeAssignment({0x16, 0x90, 0x01}, {}).category, "dpi-shift");
    EXPECT_EQ(DescribeAssignment({0xA0, 0x1B, 0x00}, {}).category, "game-mode");
    // A macro index past the known names (7 here, with no names given) is shown by its number.
    EXPECT_EQ(DescribeAssignment({0x70, 7, 0}, {}).values, std::vector<std::string>{"#7"});
    const ButtonAssignment other = DescribeAssignment({0x50, 0x01, 0x02}, {});
    EXPECT_EQ(other.category, "other");
    // A code outside every category is shown as its three bytes in hex, so 0x50 0x01 0x02 gives
    // "500102".
    EXPECT_EQ(other.values, std::vector<std::string>{"500102"});
    ASSERT_EQ(ButtonWords().size(), 11u);
    // There are eleven button words; "dpi-shift" is button 9 and an unknown word gives no button.
    EXPECT_EQ(ButtonOfWord("dpi-shift"), 9);
    EXPECT_FALSE(ButtonOfWord("thumb"));
}

}  // namespace
}  // namespace korvan::app::control
