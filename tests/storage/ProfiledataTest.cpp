/*
 * Tests the profile data classes against a temporary folder holding a profile file p.Json and a
 * small defaults file. Each fixture sets the defaults path, the entry index and the profile path
 * before loading. Load returns the chosen element of the file's Device array, completing it from
 * defaults and writing the file back when it is unusable. Getters turn members of the entry into
 * records, and setters change the in-memory entry, which Save merges back into the file. The base
 * class is checked for loading, saving, conversions, effect libraries and side profiles, and the
 * keyboard, mouse and headset classes for their own members.
 */
#include "storage/Profiledata.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.h"
#include "platform/DebugLog.h"
#include "storage/Hs6533Profiledata.h"
#include "storage/KeyboardProfiledata.h"
#include "storage/MouseProfiledata.h"

namespace korvan::storage {
namespace {

using test::TempFolder;

// The values 3, 4 and 255 let tests recognise a completed entry. The single key's code 2097193 is
// 0x200029.
constexpr const char* kDefaults = R"({
  "Device" : [ {
    "LightInfo" : { "SelectItem" : 3, "Light" : 4, "MultiColor" : 1, "Red" : 255 },
    "KeyList" : [ { "FnAssignment" : 0, "Assignment" : 2097193, "DefaultAssignment" : 2097193 } ]
  } ]
})";

// A profile data object pointed at a temporary device folder with a small default file.
template <typename Data>
class ProfileFixture : public ::testing::Test {
  protected:
    // The defaults path, entry index 0 and profile path are all set before any Load. The profile
    // file itself is only written later, by LoadText.
    ProfileFixture() {
        data.SetDefaultPath(folder.Write("defaults.Json", kDefaults));
        data.SetEntryIndex(0);
        data.SetProfilePath(folder.Path() / "p.Json");
    }
    // Overwrites p.Json with the text, then returns the entry that Load produced from it.
    Json::Value LoadText(const std::string& text) {
        folder.Write("p.Json", text);
        return data.Load(data.GetProfilePath());
    }
    TempFolder folder;
    Data data;
};

using BasicProfile = ProfileFixture<CBasicProfiledata>;
using KeyboardProfile = ProfileFixture<CKeyboardProfiledata>;
using MouseProfile = ProfileFixture<CMouseProfiledata>;
using HeadsetProfile = ProfileFixture<CHs6533Profiledata>;

TEST_F(BasicProfile, MissingEntryIsCompletedFromDefaultsAndWritten) {
    // The six texts are: empty, not JSON, an array root, an empty Device array, a non-object
    // element and an object in place of the array. Each must return the defaults' entry
    // (SelectItem 3) and also write it to disk (Red 255).
    for (const char* text : {"", "not json", "[1,2]", R"({"Device":[]})", R"({"Device":[5]})",
                             R"({"Device":{"a":1}})"}) {
        SCOPED_TRACE(text);
        const Json::Value entry = LoadText(text);
        EXPECT_EQ(entry["LightInfo"]["SelectItem"].asInt(), 3);
        EXPECT_EQ(folder.Read("p.Json")["Device"][0]["LightInfo"]["Red"].asInt(), 255);
    }
}

TEST_F(BasicProfile, CompletionKeepsTopLevelMembers) {
    // Completing an empty Device array must keep the file's name and identifier beside it.
    LoadText(R"({"Device":[],"profilename":"Mine","profileUUID":"2024_01_01_00_00_00_000"})");
    const Json::Value file = folder.Read("p.Json");
    EXPECT_EQ(file["profilename"].asString(), "Mine");
    EXPECT_EQ(file["profileUUID"].asString(), "2024_01_01_00_00_00_000");
    EXPECT_TRUE(file["Device"][0]["KeyList"].isArray());
}

TEST_F(BasicProfile, MissingDefaultsGiveNullEntryAndDefaultGetters) {
    data.SetDefaultPath(folder.Path() / "none.Json");
    // With no defaults the entry stays null, and every getter falls back to its
    // default-constructed record or an empty list.
    EXPECT_TRUE(LoadText("").isNull());
    EXPECT_EQ(data.GetLightInfo(), LightRecord{});
    EXPECT_TRUE(data.GetKeyList().empty());
    EXPECT_TRUE(data.GetLightList().empty());
    EXPECT_EQ(data.GetAudioLightInfo(), AudioLightRecord{});
}

TEST_F(BasicProfile, SaveReplacesOnlyTheEntry) {
    LoadText(R"({"Device":[{"LightInfo":{"Light":1},"Future":{"x":1}}],"profilename":"A",
                 "Extra":[1,2,3]})");
    LightRecord light = data.GetLightInfo();
    EXPECT_EQ(light.light, 1);
    light.light = 3;
    light.voiceSensitivity = 20;
    data.SetLightInfo(light);
    ASSERT_TRUE(data.Save());
    const Json::Value file = folder.Read("p.Json");
    EXPECT_EQ(file["Extra"].size(), 3u);
    EXPECT_EQ(file["profilename"].asString(), "A");
    EXPECT_EQ(file["Device"][0]["Future"]["x"].asInt(), 1);
    // SetLightInfo writes its whole set of light keys, 14 of them, with voiceSensitivity stored as
    // "byVoiceSensitivity". Members outside LightInfo survive the save: "Future" inside the entry,
    // and "Extra" and profilename at the top level.
    EXPECT_EQ(file["Device"][0]["LightInfo"].size(), 14u);
    EXPECT_EQ(file["Device"][0]["LightInfo"]["byVoiceSensitivity"].asInt(), 20);
}

TEST_F(BasicProfile, LightRecordsSurviveASaveAndAReload) {
    LoadText(R"({"Device":[{}],"profilename":"A"})");
    // Every field distinct, so a key written under one name and read under another shows.
    LightRecord light{1, 2, 3, 1, 1, 6, 7, 8, 0, 0, 0, 12, 13, 14, 15, 16, 17};
    // The audio record is saved and reloaded alongside the light record, so the two sets of keys
    // must not overlap.
    AudioLightRecord audio{1, 2, 3, 4, 5, 6, 7, 1, 1};
    data.SetLightInfo(light);
    data.SetAudioLightInfo(audio);
    ASSERT_TRUE(data.Save());
    data.Load(data.GetProfilePath());
    EXPECT_EQ(data.GetLightInfo(), light);
    EXPECT_EQ(data.GetAudioLightInfo(), audio);
}

TEST_F(BasicProfile, SaveSeesChangesOtherWritersMadeToTheFile) {
    LoadText(R"({"Device":[{"LightInfo":{"Light":1}}],"profilename":"A"})");
    // Save reads the current file before writing. Whether another writer replaced the file or
    // rewrote it in place with an empty Device, Save keeps that writer's top-level members and
    // puts the in-memory entry (Light 1) back at index 0.
    ASSERT_TRUE(data.Save());
    // Another writer replaces the file (a rename of the profile), then one edits it in place.
    Json::Value renamed = folder.Read("p.Json");
    renamed["profilename"] = "B";
    ASSERT_TRUE(JsonFileHelper().WriteJsonFile(folder.Path() / "p.Json", renamed, FileRole::Named));
    ASSERT_TRUE(data.Save());
    EXPECT_EQ(folder.Read("p.Json")["profilename"].asString(), "B");
    {
        std::ofstream inPlace(folder.Path() / "p.Json", std::ios::trunc);
        inPlace << R"({"Device":[],"profilename":"Longer name C"})";
    }
    ASSERT_TRUE(data.Save());
    const Json::Value file = folder.Read("p.Json");
    EXPECT_EQ(file["profilename"].asString(), "Longer name C");
    EXPECT_EQ(file["Device"][0]["LightInfo"]["Light"].asInt(), 1);
    EXPECT_EQ(data.Entry()["LightInfo"]["Light"].asInt(), 1);
}

TEST_F(BasicProfile, SavingAnotherEntryKeepsTheOneSavedBefore) {
    LoadText(R"({"Device":[{"LightInfo":{"Light":1}},{"LightInfo":{"Light":2}}]})");
    LightRecord light = data.GetLightInfo();
    light.light = 3;
    data.SetLightInfo(light);
    ASSERT_TRUE(data.Save());
    // Changing the index only moves where Save writes: the in-memory entry (Light 3) is not
    // reloaded, so it overwrites index 1 while index 0 keeps the earlier save.
    data.SetEntryIndex(1);
    ASSERT_TRUE(data.Save());
    const Json::Value file = folder.Read("p.Json");
    EXPECT_EQ(file["Device"][0]["LightInfo"]["Light"].asInt(), 3);
    EXPECT_EQ(file["Device"][1]["LightInfo"]["Light"].asInt(), 3);
}

TEST_F(BasicProfile, LightInfoConversions) {
    // SelectItem 300 keeps its low byte (300 & 0xFF = 44). MultiColor 2 reads as 1. The string "x"
    // and the array [1] read as 0. true reads as 1. present stays 0.
    LoadText(R"({"Device":[{"LightInfo":{"SelectItem":300,"MultiColor":2,"Red":"x","Green":7,
                 "Blue":[1],"Fx":true}}]})");
    const LightRecord r = data.GetLightInfo();
    EXPECT_EQ(r.selectItem, 300 & 0xFF);
    EXPECT_EQ(r.multiColor, 1);
    EXPECT_EQ(r.red, 0);
    EXPECT_EQ(r.green, 7);
    EXPECT_EQ(r.blue, 0);
    EXPECT_EQ(r.fx, 1);
    EXPECT_EQ(r.present, 0);
}

TEST_F(BasicProfile, WrongTypedMembersReadAsDefaults) {
    // Each member here has the wrong JSON type for what it holds, so each getter returns its
    // default.
    LoadText(R"({"Device":[{"LightInfo":"text","AudioLightInfo":[1],"LightList":{"a":1},
                 "KeyList":7}]})");
    EXPECT_EQ(data.GetLightInfo(), LightRecord{});
    EXPECT_EQ(data.GetAudioLightInfo(), AudioLightRecord{});
    EXPECT_TRUE(data.GetLightList().empty());
    EXPECT_TRUE(data.GetKeyList().empty());
    // Setters replace the wrong-typed member.
    data.SetKeyList({KeyRecord{}});
    EXPECT_TRUE(data.Entry()["KeyList"].isArray());
}

TEST_F(BasicProfile, LightListElements) {
    // The object element fills the record and sets present to 1. null gives a default record. 42
    // still yields an element, with present 0, so the list keeps the JSON array's length.
    LoadText(R"({"Device":[{"LightList":[
        {"LEDREGMode":1,"LEDBrightness":4,"LEDSpeed":2,"LEDDirection":5,"LEDMultiColor":3,
         "red":1,"green":2,"blue":3}, null, 42]}]})");
    const auto list = data.GetLightList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].selectItem, 1);
    EXPECT_EQ(list[0].fx, 1);
    EXPECT_EQ(list[0].multiColor, 1);
    EXPECT_EQ(list[0].blue, 3);
    EXPECT_EQ(list[0].present, 1);
    EXPECT_EQ(list[1], LightRecord{});
    EXPECT_EQ(list[2].present, 0);
}

TEST_F(BasicProfile, KeyListSplitsCodesAndSetterLeavesDefaultsAndLaterKeys) {
    // Each assignment packs three byte codes from high to low: 1048832 = 0x100100 gives {0x10,
    // 0x01, 0x00}, and 2097193 = 0x200029 gives {0x20, 0x00, 0x29}. keyIndex is the element's
    // position.
    LoadText(R"({"Device":[{"KeyList":[
        {"FnAssignment":1048832,"Assignment":1,"DefaultAssignment":2097193},
        {"FnAssignment":0,"Assignment":5,"DefaultAssignment":6},
        {"FnAssignment":0,"Assignment":7,"DefaultAssignment":8}]}]})");
    auto keys = data.GetKeyList();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].fnEntry.code, (KeyAssignmentCode{0x10, 1, 0}));
    EXPECT_EQ(keys[0].defaultEntry.code, (KeyAssignmentCode{0x20, 0, 0x29}));
    EXPECT_EQ(keys[2].baseEntry.keyIndex, 2);
    keys.resize(2);
    keys[0].baseEntry.code = {0x70, 2, 0};
    keys[0].defaultEntry.code = {0x99, 9, 9};
    // Writing two keys packs {0x70, 2, 0} into 0x700200. DefaultAssignment keeps its stored
    // 2097193 even though the record changed, and the third stored key is left alone.
    data.SetKeyList(keys);
    const Json::Value& list = data.Entry()["KeyList"];
    EXPECT_EQ(list[0]["Assignment"].asInt(), 0x700200);
    EXPECT_EQ(list[0]["DefaultAssignment"].asInt(), 2097193);
    EXPECT_EQ(list[2]["Assignment"].asInt(), 7);
}

// The steps follow the entry's mode, whatever getters ran before.
TEST_F(BasicProfile, EffectStepsFollowTheLibraryEntryOfTheMode) {
    // SelectItem 1 picks the second entry of the library's LightInfo[0]. Its Guid "fx1" names
    // fx1.light in the same folder.
    LoadText(R"({"Device":[{"LightInfo":{"SelectItem":1}}]})");
    folder.Write("fx1.light", R"({"LEDEffectList":[
        {"LEDREGMode":4,"LEDDirection":2,"LEDBrightness":3,"LEDSpeed":1,"LEDMultiColor":2,
         "red":9,"green":8,"blue":7,"Time":1500,"Cyle":-2}]})");
    const auto library = folder.Write("kuvex_light.config", R"({"LightInfo":[[
        {"LightName":"a"}, {"LightName":"b","Guid":"fx1"}]]})");
    data.LoadLibrary(library);
    const auto steps = data.GetEffectSteps();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].light.selectItem, 4);
    EXPECT_EQ(steps[0].light.fx, 2);
    EXPECT_EQ(steps[0].light.multiColor, 2);
    EXPECT_EQ(steps[0].light.blue, 7);
    EXPECT_EQ(steps[0].time, 1500);
    // "Time" and "Cyle" become time and cycle, and the negative cycle is kept as it is.
    EXPECT_EQ(steps[0].cycle, -2);
    // Mode 0's entry has no Guid: no steps.
    LoadText(R"({"Device":[{"LightInfo":{"SelectItem":0}}]})");
    EXPECT_TRUE(data.GetEffectSteps().empty());
    LightRecord light = data.GetLightInfo();
    light.selectItem = 1;
    // Setting SelectItem back to 1 in memory is enough for the steps to come from fx1 again,
    // without reloading anything.
    data.SetLightInfo(light);
    EXPECT_EQ(data.GetEffectSteps().size(), 1u);
}

// Files named by identifiers from file content are never read through a link, so a link
// planted in the device folder cannot pull a file from elsewhere into a profile.
TEST_F(BasicProfile, ProfileAndEffectFilesAreNotReadThroughLinks) {
    TempFolder outside;
    const auto foreign = outside.Write("foreign.Json", R"({"Device":[{"LightInfo":{"Light":9}}]})");
    // p.Json is a link to a file with Light 9. Load ignores it, returns the defaults' entry (Light
    // 4) and writes a regular file in its place, leaving the outside file unchanged.
    std::filesystem::create_symlink(foreign, folder.Path() / "p.Json");
    EXPECT_EQ(data.Load(data.GetProfilePath())["LightInfo"]["Light"].asInt(), 4);
    EXPECT_EQ(outside.Read("foreign.Json")["Device"][0]["LightInfo"]["Light"].asInt(), 9);
    EXPECT_FALSE(std::filesystem::is_symlink(folder.Path() / "p.Json"));

    outside.Write("fx.light", R"({"LEDEffectList":[{"LEDREGMode":1}]})");
    std::filesystem::create_symlink(outside.Path() / "fx.light", folder.Path() / "fx.light");
    // The defaults' SelectItem 3 selects the fourth library entry, whose Guid "fx" names a link,
    // so no steps are read.
    data.LoadLibrary(folder.Write("kuvex_light.config", R"({"LightInfo":[[
        {"LightName":"a"}, {"LightName":"b"}, {"LightName":"c"}, {"Guid":"fx"}]]})"));
    EXPECT_TRUE(data.GetEffectSteps().empty());
}

TEST_F(BasicProfile, EffectGuidNamingAnotherFolderIsRefused) {
    TempFolder outside;
    outside.Write("evil.light", R"({"LEDEffectList":[{"LEDREGMode":1}]})");
    const std::string escape =
        (std::filesystem::relative(outside.Path(), folder.Path()) / "evil").string();
    Json::Value library;
    // The Guid is a relative path from the profile folder to outside/evil, and mode 0 selects it.
    library["LightInfo"][0][0]["Guid"] = escape;
    data.WriteDocument(library, folder.Path() / "kuvex_light.config");
    LoadText(R"({"Device":[{"LightInfo":{"SelectItem":0}}]})");
    data.LoadLibrary(folder.Path() / "kuvex_light.config");
    platform::ScopedDebugCapture capture;
    EXPECT_TRUE(data.GetEffectSteps().empty());
    EXPECT_TRUE(capture.Contains("refused identifier"));
}

TEST_F(BasicProfile, SideEntryEditsAnotherProfile) {
    LoadText(R"({"Device":[{"KeyList":[{"Assignment":1}]}]})");
    const auto other = folder.Write("o.Json", R"({"Device":[{"KeyList":[{"Assignment":2}]}],
                                                  "profilename":"O"})");
    // LoadSide holds a second profile beside the main one. Its key list is edited and saved into
    // o.Json at the same entry index, keeping o.Json's profilename. The main entry still reads
    // Assignment 1 as value2, the low byte.
    data.LoadSide(other);
    auto keys = data.GetSideKeyList();
    ASSERT_EQ(keys.size(), 1u);
    keys[0].baseEntry.code = {0, 0, 3};
    data.SetSideKeyList(keys);
    ASSERT_TRUE(data.SaveSideEntry(other));
    EXPECT_EQ(folder.Read("o.Json")["Device"][0]["KeyList"][0]["Assignment"].asInt(), 3);
    EXPECT_EQ(folder.Read("o.Json")["profilename"].asString(), "O");
    EXPECT_EQ(data.GetKeyList()[0].baseEntry.code.value2, 1);
}

TEST_F(KeyboardProfile, SystemWordsFnFlagAndGroupIndex) {
    // Each word holds two stage values in 16-bit halves: Repeat 3 low and RepeatDelay 2 high give
    // 0x20003. The fourth word reads 0 even after 99 is set, and the Fn flag is still stored as a
    // JSON boolean.
    LoadText(R"({"Device":[{"SystemStages":{"Repeat":3,"RepeatDelay":2,"Key6Flag":1,
                 "PollingRate":3,"WFlag":0,"WinFlag":1},"FnKeysetFlag":true,
                 "CustomLightMode":{"CustomLightModeGroupIndex":2}}]})");
    EXPECT_EQ(data.GetKeyboardSystem(), (KeyboardSystemWords{0x20003, 0x30001, 0x10000, 0}));
    EXPECT_EQ(data.GetFnKeysetFlag(), 1);
    EXPECT_EQ(data.GetCustomGroupIndex(), 2);
    data.SetKeyboardSystem({0x10002, 0x00001, 0x10001, 99});
    data.SetFnKeysetFlag(0);
    EXPECT_EQ(data.GetKeyboardSystem(), (KeyboardSystemWords{0x10002, 0x00001, 0x10001, 0}));
    EXPECT_TRUE(data.Entry()["FnKeysetFlag"].isBool());
    EXPECT_EQ(data.GetFnKeysetFlag(), 0);
}

TEST_F(KeyboardProfile, MissingCustomColoursAreZeroedIntoTheEntry) {
    // Asking for the missing group 1 returns three zero colours and also writes them into the
    // entry. Group 0's null colour reads as default and is replaced by an object.
    LoadText(R"({"Device":[{"CustomLightMode":{"LightColorInfo":[
        [{"Red":1,"Green":2,"Blue":3,"Alpha":4}, null]]}}]})");
    EXPECT_EQ(data.GetCustomColors(1, 3), std::vector<KeyColor>(3));
    EXPECT_EQ(data.Entry()["CustomLightMode"]["LightColorInfo"][1].size(), 3u);
    EXPECT_EQ(data.Entry()["CustomLightMode"]["LightColorInfo"][1][2]["Alpha"].asInt(), 0);
    const auto group0 = data.GetCustomColors(0, 2);
    EXPECT_EQ(group0[0], (KeyColor{1, 2, 3, 4}));
    EXPECT_EQ(group0[1], KeyColor{});
    EXPECT_TRUE(data.Entry()["CustomLightMode"]["LightColorInfo"][0][1].isObject());
    // A group index from a broken file must not grow the entry without bound.
    EXPECT_EQ(data.GetCustomColors(1 << 30, 2).size(), 2u);
    EXPECT_EQ(data.Entry()["CustomLightMode"]["LightColorInfo"].size(), 2u);
    // Writing one colour into group 0 replaces its first colour, which then reads back unchanged.
    data.SetCustomColors({{9, 9, 9, 9}}, 0);
    EXPECT_EQ(data.GetCustomColors(0, 1)[0], (KeyColor{9, 9, 9, 9}));
}

TEST_F(MouseProfile, DpiStagesMergeIntoHeldStages) {
    // These five stages are held by the object and outlive the next Load. A stored list of two
    // stages overwrites only the first two, so stage 4 keeps its held value. StageDPIX 65537
    // (0x10001) keeps only its low 16 bits, giving 1, and missing colour members read 0.
    LoadText(R"({"Device":[{"DPIStages":{"StageActive":2,"StageDPIs":[]}}]})");
    std::vector<DpiStageRecord> five(5, DpiStageRecord{1, 0, 100, 100, 1, 1, 1});
    data.SetDpiStages(five);
    LoadText(R"({"Device":[{"DPIStages":{"StageActive":1,"StageDPIs":[
        {"StageActive":0,"StageXY":1,"StageDPIX":65537,"StageDPIY":7,"StageColorR":255},
        {"StageActive":1,"StageDPIX":9}]}}]})");
    const auto stages = data.GetDpiStages();
    ASSERT_EQ(stages.size(), 5u);
    EXPECT_EQ(stages[0], (DpiStageRecord{0, 1, 1, 7, 255, 0, 0}));
    EXPECT_EQ(stages[1].dpiX, 9);
    EXPECT_EQ(stages[4], five[4]);
    EXPECT_EQ(data.GetActiveStage(), 1);
}

TEST_F(MouseProfile, SystemWordsTakeReportRateOnlyWhenPresent) {
    // MouseSpeed 10 high and DoubleClickTime 5 low give 0xA0005. With no ReportStages, the third
    // word holds only WheelScorlllinse 3. Setting 0x40003 stores its high half 4 in
    // ReportStages.StageActive, and the word then reads back whole.
    LoadText(R"({"Device":[{"SystemStages":{"DoubleClickTime":5,"MouseSpeed":10,
                 "PointerPrecision":1,"ScorllPage":2,"WheelScorlllinse":3}}]})");
    EXPECT_EQ(data.GetMouseSystem(), (MouseSystemWords{0xA0005, 0x20001, 3}));
    data.SetMouseSystem({1, 2, 0x40003});
    EXPECT_EQ(data.Entry()["ReportStages"]["StageActive"].asInt(), 4);
    EXPECT_EQ(data.GetMouseSystem(), (MouseSystemWords{1, 2, 0x40003}));
}

TEST_F(MouseProfile, Corrections) {
    // A name with non-ASCII characters reads back byte for byte.
    LoadText(R"({"Device":[{"CorrectInfo":[{"CorrectName":"Ángulo","CorrectPixThresh":3,
                 "CorrectMinSq":2,"CorrectSelect":1}]}]})");
    EXPECT_EQ(data.GetCorrections(), (std::vector<CorrectionEntry>{{3, 2, 1, "Ángulo"}}));
}

TEST_F(HeadsetProfile, EqualiserRowMapping) {
    Json::Value doc;
    for (int r = 0; r <= 12; ++r) {
        // Row r, band b holds r*100+b, so band 9 shows which row was read: types 0, 14, -1 and 1
        // read row 1, and type 12 reads row 12.
        for (int b = 0; b < 10; ++b) doc["Device"][0]["EQHzValueInfo"][r][b]["value"] = r * 100 + b;
    }
    LoadText(JsonFileHelper::StyledText(doc));
    struct Case {
        int type;
        int row;
    };
    for (const Case c : {Case{0, 1}, Case{14, 1}, Case{-1, 1}, Case{1, 1}, Case{12, 12}}) {
        const auto bands = data.GetEqBands(c.type);
        ASSERT_EQ(bands.size(), 10u) << c.type;
        EXPECT_EQ(bands[9], c.row * 100 + 9) << c.type;
    }
    const Json::Value before = data.Entry();
    // Type 13 reads no bands, and writing it changes nothing, while -7 writes to row 1.
    EXPECT_TRUE(data.GetEqBands(13).empty());
    data.SetEqBands(13, std::vector<int>(10, 5));
    EXPECT_EQ(data.Entry(), before);
    data.SetEqBands(-7, std::vector<int>(10, 5));
    EXPECT_EQ(data.GetEqBands(1), std::vector<int>(10, 5));
}

TEST_F(HeadsetProfile, MissingRowsAreZeroedAndCustomEqualisers) {
    LoadText(R"({"Device":[{"SystemSetStages":{"EqType":13,"MicInValue":80}}]})");
    // EqType is the third setting and MicInValue the sixth. Reading the missing row 5 writes ten
    // zeros into the entry.
    EXPECT_EQ(data.GetHeadsetSettings(), (HeadsetSettings{0, 0, 13, 0, 0, 80, 0, 0}));
    EXPECT_EQ(data.GetEqBands(5), std::vector<int>(10, 0));
    EXPECT_EQ(data.Entry()["EQHzValueInfo"][5].size(), 10u);
    data.SetCustomEqNames({"Bass", "Vocal 中"});
    // Writing custom index 1 creates rows 0 and 1, and row 0 reads as ten zeros.
    data.SetCustomEqBands(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(data.GetCustomEqNames(), (std::vector<std::string>{"Bass", "Vocal 中"}));
    EXPECT_EQ(data.GetCustomEqBands(1)[9], 10);
    EXPECT_EQ(data.GetCustomEqBands(0), std::vector<int>(10, 0));
    // A stored selection index far out of range reads zeros and grows nothing.
    EXPECT_EQ(data.GetCustomEqBands(2000000000), std::vector<int>(10, 0));
    EXPECT_EQ(data.Entry()["CustomEQHzValueInfo"].size(), 2u);
}

}  // namespace
}  // namespace korvan::storage
