#include "audiolight/AudioStyleBook.h"

#include <gtest/gtest.h>

#include <fstream>

#include "AudioTestSupport.h"

namespace korvan::audiolight {
namespace {

using test::TempDir;

std::filesystem::path ShippedStyles() {
    return std::filesystem::path(KORVAN_SOURCE_DIR) / "data" / "DefaultData" / "AudioFile.json";
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

TEST(AudioStyleBookTest, FirstStartCopiesTheShippedFileAndUsesItsStyles) {
    TempDir user;
    const auto file = user.Path() / "KORVAN K7" / "AudioFile.json";  // not even the folder yet
    AudioStyleBook book(file, ShippedStyles());
    book.Load();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(book.Styles().names[0], "第一组");
    EXPECT_EQ(book.Styles().levels[0], 9);  // style 0 is red
    // Style 0's green level 0 reaches the recorder as 1.
    EXPECT_EQ(book.ColourToSend(), (std::array<std::int32_t, 3>{9, 1, 0}));
    const auto payload = book.StyleColourPayload();
    ASSERT_EQ(payload.size(), 40u);
    EXPECT_EQ(payload[0], 9);
    EXPECT_EQ(payload[4], 1);
    EXPECT_TRUE(std::all_of(payload.begin() + 12, payload.end(), [](auto b) { return b == 0; }));
}

TEST(AudioStyleBookTest, DeviceWithoutStyleRecordGivesBlackUnnamedStyles) {
    TempDir user;
    const auto file = user.Path() / "AudioFile.json";
    WriteText(file, R"({"Device":{"Other":1}})");
    AudioStyleBook book(file, ShippedStyles());
    book.Load();
    EXPECT_EQ(book.Styles(), storage::AudioStyles{});
    EXPECT_EQ(book.ColourToSend(), (std::array<std::int32_t, 3>{0, 1, 0}));
}

TEST(AudioStyleBookTest, SaveKeepsOtherMembersAndResetTakesTheShippedStyles) {
    TempDir user;
    const auto file = user.Path() / "AudioFile.json";
    WriteText(file, R"({"Device":{"AudioLightInfo":{"nAudioStyle":2}},"Extra":"kept"})");
    AudioStyleBook book(file, ShippedStyles());
    book.Load();
    EXPECT_EQ(book.CurrentStyle(), 2u);
    storage::AudioStyles edited = book.Styles();
    edited.current = 3;
    edited.names[3] = "mine";
    edited.levels[9] = 4;
    book.Replace(edited);
    ASSERT_TRUE(book.Save());
    AudioStyleBook again(file, ShippedStyles());
    again.Load();
    EXPECT_EQ(again.Styles(), edited);
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\"Extra\""), std::string::npos);
    again.Restore();
    EXPECT_EQ(again.Styles().names[3], "第四组");
    EXPECT_EQ(again.Styles().current, 0);
}

TEST(AudioStyleBookTest, StoredStyleNumberOutOfRangeCountsAsStyleZero) {
    TempDir user;
    const auto file = user.Path() / "AudioFile.json";
    WriteText(file,
              R"({"Device":{"AudioLightInfo":{"nAudioStyle":200,"nStyleR0":5,"nStyleG0":6}}})");
    AudioStyleBook book(file, ShippedStyles());
    book.Load();
    EXPECT_EQ(book.CurrentStyle(), 0u);
    EXPECT_EQ(book.ColourToSend(), (std::array<std::int32_t, 3>{5, 6, 0}));
}

TEST(AudioStyleBookTest, EmptyNameBecomesTheGroupNameOfItsField) {
    // Fields "audio_edit_name1" to "audio_edit_name4" hold styles 0-3.
    EXPECT_EQ(StyleNameOnEdit(2, ""), "第三组");
    EXPECT_EQ(StyleNameOnEdit(0, ""), "第一组");
    EXPECT_EQ(StyleNameOnEdit(3, ""), "第四组");
    EXPECT_EQ(StyleNameOnEdit(2, "Bass"), "Bass");
}

}  // namespace
}  // namespace korvan::audiolight
