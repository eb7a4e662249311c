// korvanctl's words for the keyboard's keys and the key assignment panel's choices: every word
// reaches its table row and a stored code reads back as the same words.
#include <gtest/gtest.h>

#include "app/control/KeyboardWords.h"
#include "devices/keyboard/KeyTables.h"

namespace korvan::app::control::kbwords {
namespace {

using Code = storage::KeyAssignmentCode;
constexpr Code kDefaultF1{0x20, 0, 0x3A};

std::variant<Assignment, std::string> Parse(std::vector<std::string> words,
                                            std::vector<std::string> macros = {}) {
    return ParseAssignment(words, macros, kDefaultF1);
}

TEST(KeyboardWordsTest, EveryKeyNameAndAliasNamesItsKey) {
    int named = 0;
    for (int key = 0; key < devices::keyboard::kNamedKeyCount; ++key) {
        const std::string name = KeyNameOf(key);
        if (name.empty()) continue;
        ++named;
        EXPECT_EQ(KeyIndexOf(name), key) << name;
        for (const std::string& alias : KeyAliasesOf(key))
            EXPECT_EQ(KeyIndexOf(alias), key) << alias;
    }
    EXPECT_GT(named, 100);
    EXPECT_EQ(KeyIndexOf("page up"), KeyIndexOf("PageUp"));
    EXPECT_EQ(KeyIndexOf("CAPSLOCK"), 63);
    EXPECT_FALSE(KeyIndexOf("Foo"));
}

TEST(KeyboardWordsTest, EveryValueWordOfATableReadsBackAsItself) {
    for (const CategoryWord& category : Categories()) {
        for (const std::string& value : ValueWords(category.category)) {
            SCOPED_TRACE(std::string(category.word) + " " + value);
            const auto parsed = Parse({std::string(category.word), value});
            ASSERT_TRUE(std::holds_alternative<Assignment>(parsed))
                << std::get<std::string>(parsed);
            const Described back = Describe(std::get<Assignment>(parsed).code, {}, {});
            EXPECT_EQ(back.category, category.word);
            // A key's aliases and the table's duplicate rows read back by the first name.
            if (category.word != "key") {
                EXPECT_EQ(back.value, value);
            }
        }
    }
    EXPECT_EQ(ValueWords(7).size(), 18u);   // media
    EXPECT_EQ(ValueWords(11).size(), 11u);  // combination
}

TEST(KeyboardWordsTest, CodesOfThePanelsRules) {
    struct Case {
        std::vector<std::string> words;
        Code code;
        std::string value;
    } cases[] = {
        {{"wheel", "down", "3", "2", "5"}, {0x12, 0x25, 0xFD}, "down 3 2 5"},
        {{"hwheel", "right", "3", "2", "5"}, {0x11, 0x25, 0x83}, "right 3 2 5"},
        {{"wheel", "up", "7"}, {0x12, 0x00, 0x07}, "up 7 0 0"},
        {{"combination", "ctrl+c"}, {0x20, 0x10, 0x06}, "copy"},
        {{"disabled"}, {0x20, 0, 0}, "disabled"},
        {{"key", "num 7"}, {0x20, 0, 0x5F}, "Num7"},
        {{"macro", "combo", "repeat", "5"}, {0x71, 1, 5}, "Combo repeat 5"},
        {{"macro", "Burst", "mode", "4"}, {0x70, 0, 3}, "Burst mode 4"},
        {{"fire", "50", "2"}, {0x14, 50, 2}, "50 2"},
    };
    const std::vector<std::string> macros{"Burst", "Combo"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front() + " " + c.value);
        const auto parsed = Parse(c.words, macros);
        ASSERT_TRUE(std::holds_alternative<Assignment>(parsed)) << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<Assignment>(parsed).code, c.code);
        EXPECT_EQ(Describe(c.code, kDefaultF1, macros).value, c.value);
    }
    EXPECT_EQ(Describe(kDefaultF1, kDefaultF1, macros).category, "default");
    EXPECT_EQ(Describe(Code{}, kDefaultF1, macros).category, "default");  // nothing on the Fn layer
}

TEST(KeyboardWordsTest, RefusalsNameWhatIsWrong) {
    struct Case {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"colour", "red"}, "unknown category 'colour'"},
        {{"media", "loud"}, "unknown value 'loud' for 'media'"},
        {{"wheel", "down", "0"}, "value out of range"},
        {{"wheel", "sideways", "3"}, "unknown direction 'sideways'"},
        {{"fire", "300", "2"}, "value out of range"},
        {{"dpi"}, "the mouse's"},
        {{"gun"}, "the mouse's"},
        {{"macro", "Nope"}, "no macro is named 'Nope'"},
        {{"macro", "Burst", "mode", "5"}, "value out of range"},
        {{"default", "now"}, "'default' takes no value"},
        {{"key", "Foo"}, "unknown key 'Foo'"},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse(c.words, {"Burst"});
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.message;
        EXPECT_NE(std::get<std::string>(parsed).find(c.message), std::string::npos)
            << std::get<std::string>(parsed);
    }
}

}  // namespace
}  // namespace korvan::app::control::kbwords
