/*
 * Covers the small shared readers: light mode lists, installing the light library, the language
 * list, the colour palette and the audio style sets. Each test writes its own JSON into temporary
 * folders and checks how missing, malformed or wrongly typed members are read, with the palette
 * and the audio styles also round-tripped through their writers.
 */
#include "storage/SharedFiles.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "storage/LightModes.h"

namespace korvan::storage {
namespace {

using test::TempFolder;

TEST(LightModesTest, MissingFileAndOutOfRangeModes) {
    TempFolder folder;
    // A missing file yields empty lists rather than an error.
    EXPECT_TRUE(LoadLightModes(folder.Path() / "none.json", LightModel::Mouse).modes.empty());
    const auto file = folder.Write("d.json", R"({"DefaultLightName":[[
        {"LightName":"a","visible":0,"value":7},{"LightName":"b","value":"x"}]],
        "AreaLightName":"wrong"})");
    // A visible of 0 reads as false and a missing visible as true, a non-numeric value reads as 0,
    // and a string where the area list belongs leaves areaModes empty.
    const auto lists = LoadLightModes(file, LightModel::Keyboard);
    ASSERT_EQ(lists.modes.size(), 2u);
    EXPECT_EQ(lists.modes[0], (LightMode{"a", false, 7}));
    EXPECT_EQ(lists.modes[1], (LightMode{"b", true, 0}));
    EXPECT_TRUE(lists.areaModes.empty());
    // ModeValue returns the value at an index, and the given fallback for any index outside the
    // list.
    EXPECT_EQ(ModeValue(lists.modes, 0, 99), 7);
    EXPECT_EQ(ModeValue(lists.modes, 2, 99), 99);
    EXPECT_EQ(ModeValue(lists.modes, -1, 99), 99);
    // ModeNumberOf maps a value back to its index and returns −1 when no mode has that value.
    EXPECT_EQ(ModeNumberOf(lists.modes, 7), 0);
    EXPECT_EQ(ModeNumberOf(lists.modes, 0xFE), -1);
    EXPECT_TRUE(LoadLightModes(file, LightModel::Headset).modes.empty());
}

TEST(LightModesTest, InstalledLibraryIsKeptAndUnsafeEffectNamesAreSkipped) {
    TempFolder shipped;
    TempFolder device;
    TempFolder outside;
    shipped.Write("kuvex_light.config", R"({"LightInfo":[[{"LightName":"x","Guid":"fx"},
        {"LightName":"y","Guid":"../escape"}]]})");
    shipped.Write("fx.light", R"({"LEDEffectList":[]})");
    // The install copies the library and each effect file it names; the entry whose Guid would
    // leave the folder is skipped, so only two files arrive.
    ASSERT_TRUE(InstallDefaultLightLibrary(shipped.Path(), device.Path(), LightModel::Keyboard));
    EXPECT_EQ(device.FileNames(), (std::vector<std::string>{"fx.light", "kuvex_light.config"}));
    // A library already on the device is not overwritten by a second install.
    device.Write("kuvex_light.config", R"({"LightInfo":[[{"LightName":"mine"}]]})");
    ASSERT_TRUE(InstallDefaultLightLibrary(shipped.Path(), device.Path(), LightModel::Keyboard));
    EXPECT_EQ(LoadCustomEffectNames(device.Path() / "kuvex_light.config", 0),
              std::vector<std::string>{"mine"});
    EXPECT_FALSE(InstallDefaultLightLibrary(shipped.Path(), outside.Path(), LightModel::Mouse));
}

TEST(SharedFilesTest, LanguageLookup) {
    TempFolder folder;
    // A missing language file gives an empty list.
    EXPECT_TRUE(ReadLanguages(folder.Path() / "none").empty());
    const auto file = folder.Write("Language.config", R"({"Language":[
        {"Language_ID":1033,"Language_name":"English","Language_file":"en.xml"},
        {"Language_ID":2052,"Language_name":"中文","Language_file":"zh.xml"}]})");
    const auto languages = ReadLanguages(file);
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(LanguageIndexOf(languages, 2052), 1);
    // An unknown language ID falls back to index 0, the first entry.
    EXPECT_EQ(LanguageIndexOf(languages, 7), 0);
}

TEST(SharedFilesTest, PaletteFallsBackToDefaultCopyAndRoundTrips) {
    TempFolder user;
    TempFolder defaults;
    // With neither a user file nor a default file, the presets are empty.
    EXPECT_TRUE(ReadPalette(user.Path() / "p", defaults.Path() / "p").presets.empty());
    defaults.Write("p", R"({"coloroptioninfo":{"palletDialogcoloroption":[{"color":"FF00FF00"},
        {"color":"0xff0000ff"},{"color":7}]}})");
    user.Write("p", "broken");
    // The broken user file falls back to the default copy. Colours parse as hex with or without 0x
    // and in either case, and a number instead of a string becomes 0; presetSelect is 4 when the
    // file sets none.
    PaletteColors colors = ReadPalette(user.Path() / "p", defaults.Path() / "p");
    EXPECT_EQ(colors.presets, (std::vector<std::uint32_t>{0xFF00FF00, 0xFF0000FF, 0}));
    EXPECT_EQ(colors.presetSelect, 4);
    colors.presetSelect = 1;
    colors.favourites = {0xFF123456};
    ASSERT_TRUE(WritePalette(user.Path() / "p", colors));
    // Reading back with a missing default proves the user file alone holds the saved values.
    EXPECT_EQ(ReadPalette(user.Path() / "p", defaults.Path() / "none"), colors);
}

TEST(SharedFilesTest, AudioStylesReadSaveRestore) {
    TempFolder user;
    TempFolder defaults;
    defaults.Write("a.json", R"({"Device":{"AudioLightInfo":{"nAudioStyle":2,
        "nStyleName1":"One","nStyleR0":9,"nStyleB3":4}}})");
    const auto userFile = user.Path() / "a.json";
    // The user file is absent, so the defaults are read: nStyleName1 lands in names[0], nStyleR0
    // in levels[0] and nStyleB3 in levels[11].
    AudioStyles styles = ReadAudioStyles(userFile, defaults.Path() / "a.json");
    EXPECT_EQ(styles.current, 2);
    EXPECT_EQ(styles.names[0], "One");
    EXPECT_EQ(styles.levels[0], 9);
    EXPECT_EQ(styles.levels[11], 4);
    styles.names[3] = "第四组";
    ASSERT_TRUE(SaveAudioStyles(userFile, styles));
    EXPECT_EQ(ReadAudioStyles(userFile, defaults.Path() / "a.json"), styles);
    // Restore returns the default sets, where the fourth name was never set.
    EXPECT_EQ(RestoreAudioStyles(userFile, defaults.Path() / "a.json").names[3], "");
    // A user file that parses but lacks AudioLightInfo gives empty styles instead of falling back
    // to the defaults.
    user.Write("a.json", R"({"Device":{}})");
    EXPECT_EQ(ReadAudioStyles(userFile, defaults.Path() / "a.json"), AudioStyles{});
}

}  // namespace
}  // namespace korvan::storage
