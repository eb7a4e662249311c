#include "storage/JsonFileHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "TempFolder.h"
#include "platform/DebugLog.h"
#include "storage/Identifier.h"
#include "storage/JsonAccess.h"

namespace korvan::storage {
namespace {

using test::TempFolder;

TEST(JsonFileHelperTest, UnreadableContentParsesAsNull) {
    TempFolder folder;
    const JsonFileHelper files;
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"empty", ""}, Case{"truncated", "{\"Device\" : [ {\"Light"},
                          Case{"garbage", "\x01\x02not json"}, Case{"nested", "[[[[[[[["}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(files.ParseJsonFile(folder.Write(c.name, c.text), FileRole::Shipped).isNull());
    }
    platform::ScopedDebugCapture capture;
    EXPECT_TRUE(files.ParseJsonFile(folder.Path() / "missing", FileRole::Stored).isNull());
    EXPECT_TRUE(capture.Contains("readjsonFile 错误吗：："));
    EXPECT_TRUE(capture.Contains((folder.Path() / "missing").string()));
}

TEST(JsonFileHelperTest, DeepNestingDoesNotExhaustTheStack) {
    TempFolder folder;
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(
        JsonFileHelper().ParseJsonFile(folder.Write("deep", deep), FileRole::Shipped).isNull());
}

TEST(JsonFileHelperTest, ReadsCommentsAndWritesStyledUtf8) {
    TempFolder folder;
    const JsonFileHelper files;
    const auto file = folder.Write("c.json", "// note\n{ \"name\" : \"Über 中文\", \"n\" : 3 }");
    Json::Value value = files.ParseJsonFile(file, FileRole::Stored);
    ASSERT_TRUE(value.isObject());
    EXPECT_EQ(value["name"].asString(), "Über 中文");
    ASSERT_TRUE(files.WriteJsonFile(file, value, FileRole::Stored));
    const std::string text = files.readjsonFile(file, FileRole::Stored);
    EXPECT_NE(text.find("\"name\" : \"Über 中文\""), std::string::npos) << text;
    EXPECT_NE(text.find("\n   \"n\" : 3"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(files.ParseJsonFile(file, FileRole::Stored)["n"].asInt(), 3);
}

TEST(JsonFileHelperTest, TimeStampIdentifierFormat) {
    const std::string id = JsonFileHelper::MakeTimeStampId();
    EXPECT_TRUE(std::regex_match(id, std::regex(R"(\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d_\d{3})"))) << id;
    EXPECT_TRUE(IsSafeIdentifier(id));
    const std::string first = JsonFileHelper::MakeUniqueTimeStampId({});
    const std::string second =
        JsonFileHelper::MakeUniqueTimeStampId([&](const std::string& s) { return s <= first; });
    EXPECT_GT(second, first);
}

TEST(JsonFileHelperTest, FileTitle) {
    EXPECT_EQ(JsonFileHelper::FileTitle("/a/b/Game.json"), "Game");
    EXPECT_EQ(JsonFileHelper::FileTitle("Combo.mac"), "Combo");
    EXPECT_EQ(JsonFileHelper::FileTitle("/a/b.c/name.with.dots.mac"), "name.with.dots");
}

TEST(JsonAccessTest, WrongTypesReadAsMissing) {
    Json::Value v = JsonFileHelper::ParseText(
        R"({"s":"12","n":7,"r":2.9,"b":true,"a":[1],"o":{"x":1},"big":1e300})");
    EXPECT_EQ(json::ToInt(json::Member(v, "s"), -1), -1);
    EXPECT_EQ(json::ToInt(json::Member(v, "n")), 7);
    EXPECT_EQ(json::ToInt(json::Member(v, "r")), 2);
    EXPECT_EQ(json::ToInt(json::Member(v, "b")), 1);
    EXPECT_EQ(json::ToInt(json::Member(v, "a"), -1), -1);
    EXPECT_EQ(json::ToInt(json::Member(v, "big")), std::numeric_limits<int>::max());
    EXPECT_TRUE(json::Member(json::Member(v, "n"), "x").isNull());
    EXPECT_TRUE(json::Element(json::Member(v, "o"), 0).isNull());
    EXPECT_TRUE(json::Element(json::Member(v, "a"), -1).isNull());
    EXPECT_EQ(json::ToText(json::Member(v, "n")), "7");
    EXPECT_EQ(json::ToString(json::Member(v, "n"), "none"), "none");
}

TEST(IdentifierTest, AcceptsOnlyPlainNames) {
    struct Case {
        std::string id;
        bool safe;
    };
    const Case cases[] = {
        {"2024_03_09_14_05_07_042", true},
        {"effect_kb_colour_flow", true},
        {"Name with spaces", true},
        {"", false},
        {"..", false},
        {"../escape", false},
        {"a/b", false},
        {"a\\b", false},
        {"/etc/passwd", false},
        {"a..b", false},
        {".hidden", false},
        {"C:name", false},
        {std::string("nul\0in", 6), false},
        {"tab\tin", false},
        {std::string(kMaxIdentifierLength, 'x'), true},
        {std::string(kMaxIdentifierLength + 1, 'x'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeIdentifier(c.id), c.safe) << c.id;
    platform::ScopedDebugCapture capture;
    EXPECT_FALSE(CheckIdentifier("../x", "test"));
    EXPECT_TRUE(capture.Contains("refused identifier for test"));
}

}  // namespace
}  // namespace korvan::storage
