#include "storage/MacroLibrary.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "storage/ProfileList.h"
#include "storage/Profiledata.h"

namespace korvan::storage {
namespace {

using test::TempFolder;

class MacroLibraryTest : public ::testing::Test {
  protected:
    MacroLibraryTest() { library.SetFolder(device.Path()); }

    void Seed(const std::vector<std::string>& names) {
        Json::Value doc;
        for (std::size_t i = 0; i < names.size(); ++i) {
            doc["MacroInfo"][static_cast<int>(i)]["MacroName"] = names[i];
            doc["MacroInfo"][static_cast<int>(i)]["Guid"] = "m" + std::to_string(i);
            device.Write("m" + std::to_string(i) + ".mac", R"({"Events":[],"Version":64})");
        }
        device.Write("macro.config", JsonFileHelper::StyledText(doc));
        library.LoadMacroList();
    }
    Json::Value ListFile() const { return device.Read("macro.config"); }

    TempFolder device;
    MacroLibrary library;
};

TEST_F(MacroLibraryTest, MissingOrBrokenListIsEmptyLibrary) {
    for (const char* text : {"", "oops", R"({"MacroInfo":{"a":1}})"}) {
        if (*text) device.Write("macro.config", text);
        library.LoadMacroList();
        EXPECT_TRUE(library.Entries().empty()) << text;
        EXPECT_EQ(library.GetSelectedMacro(), -1);
    }
}

TEST_F(MacroLibraryTest, NewMacroNameIgnoresCaseAndIsSelected) {
    Seed({"macro_1", "MACRO_2"});
    EXPECT_EQ(library.NewMacro().value, "macro_3");
    EXPECT_EQ(library.GetSelectedMacro(), 2);
    const Json::Value file = ListFile();
    EXPECT_EQ(file["MacroInfo"][2]["MacroName"].asString(), "macro_3");
    EXPECT_EQ(file["MacroInfo"][2]["Guid"].asString(), library.Entries()[2].id);
    EXPECT_EQ(library.SelectedMacroName(), "macro_3");
    EXPECT_TRUE(library.SelectedMacroEvents().empty());  // no macro file yet
    EXPECT_EQ(library.GetMacroNames().size(), 3u);
}

TEST_F(MacroLibraryTest, FiftyMacrosAtMost) {
    Seed({});
    for (int i = 0; i < MacroLibrary::kMaxMacros; ++i)
        ASSERT_FALSE(library.NewMacro().value.empty());
    EXPECT_EQ(library.NewMacro().result.Status(), StoreStatus::Refused);
    TempFolder outside;
    EXPECT_EQ(library.ImportMacro(outside.Write("X.mac", "{}")).value, "");
    EXPECT_EQ(ListFile()["MacroInfo"].size(), 50u);
}

TEST_F(MacroLibraryTest, ImportSuffixesPileUpAndTheEventsAreStoredAsTheDeviceTakesThem) {
    Seed({"Combo", "Combo_1"});
    TempFolder outside;
    const std::string bytes =
        R"({"MacroName":"Other","Guid":"../x","Extra":[1,2],"Events":[)"
        R"({"Action":"down","Button":4,"Type":10,"Delay":"300","Note":"kept nowhere"},null,)"
        R"({"Action":"left","Button":12.0,"Type":4,"Delay":7}]})";
    EXPECT_EQ(library.ImportMacro(outside.Write("Combo.mac", bytes)).value, "Combo_1_2");
    EXPECT_EQ(library.GetSelectedMacro(), 2);
    const std::string id = library.Entries()[2].id;
    Json::Value expected;
    expected["MacroName"] = "Combo_1_2";
    expected["Guid"] = id;
    expected["Version"] = 64;
    expected["Events"][0] =
        JsonFileHelper::ParseText(R"({"Action":"down","Button":4,"Type":10,"Delay":"300"})");
    expected["Events"][1] =
        JsonFileHelper::ParseText(R"({"Action":"up","Button":12,"Type":4,"Delay":"7"})");
    EXPECT_EQ(device.Read(id + ".mac"), expected);
    EXPECT_EQ(library.SelectedMacroEvents().size(), 2u);
    EXPECT_EQ(library.ImportMacro("").result.Status(), StoreStatus::Refused);
    // Export copies the library's file as it is.
    ASSERT_TRUE(library.ExportMacro(outside.Path() / "out.mac"));
    EXPECT_EQ(ReadFileBytes(outside.Path() / "out.mac"),
              ReadFileBytes(device.Path() / (id + ".mac")));
}

TEST_F(MacroLibraryTest, RenameRules) {
    Seed({"A", "B"});
    EXPECT_EQ(library.RenameMacro("C").index, -1);  // nothing selected
    library.SelectMacro(1);
    EXPECT_EQ(library.RenameMacro("  ").result, "IsEmpty");
    EXPECT_EQ(library.RenameMacro("  ").index, -1);
    const MacroRenameOutcome own = library.RenameMacro("b");
    EXPECT_EQ(own.result, "");
    EXPECT_EQ(own.index, 1);
    EXPECT_EQ(library.RenameMacro("a").result, "");
    const MacroRenameOutcome renamed = library.RenameMacro("Burst");
    EXPECT_EQ(renamed.result, "Burst");
    EXPECT_EQ(renamed.index, 1);
    EXPECT_EQ(ListFile()["MacroInfo"][1]["MacroName"].asString(), "Burst");
    EXPECT_EQ(library.GetMacroNames()[1], "Burst");
}

TEST_F(MacroLibraryTest, DeleteRemovesFileAndListEntry) {
    Seed({"A", "B", "C"});
    EXPECT_EQ(library.DeleteMacro().value, -1);
    library.SelectMacro(1);
    EXPECT_EQ(library.DeleteMacro().value, 1);
    EXPECT_FALSE(std::filesystem::exists(device.Path() / "m1.mac"));
    EXPECT_EQ(library.GetSelectedMacro(), 0);
    const Json::Value file = ListFile();
    ASSERT_EQ(file["MacroInfo"].size(), 2u);
    EXPECT_EQ(file["MacroInfo"][1]["MacroName"].asString(), "C");
}

TEST_F(MacroLibraryTest, UnsafeGuidIsNeverFollowed) {
    TempFolder outside;
    const auto victim = outside.Write("victim.mac", "keep");
    Json::Value doc;
    doc["MacroInfo"][0]["MacroName"] = "Evil";
    doc["MacroInfo"][0]["Guid"] =
        (std::filesystem::relative(outside.Path(), device.Path()) / "victim").string();
    device.Write("macro.config", JsonFileHelper::StyledText(doc));
    library.LoadMacroList();
    library.SelectMacro(0);
    std::vector<MacroRow> rows{{"5", R"({"Action":"down","Button":4,"Type":1})"}};
    EXPECT_FALSE(library.SaveMacro(rows));
    EXPECT_FALSE(library.ExportMacro(outside.Path() / "out.mac"));
    EXPECT_TRUE(library.SelectedMacroEvents().empty());
    EXPECT_EQ(library.DeleteMacro().value, 0);
    EXPECT_EQ(ReadFileBytes(victim), "keep");
}

TEST_F(MacroLibraryTest, SaveMacroRows) {
    Seed({"A"});
    library.SelectMacro(0);
    std::vector<MacroRow> rows{
        {"", R"({"Action":"down","Button":4,"Type":10,"Delay":"1"})"},
        {"300ms", R"({"Action":"up","Button":4,"Type":10})"},
        {"999999", R"({"Action":"up","Button":4,"Type":10})"},
        {"7", "not json"},
        {"8", ""},
        {"9", R"({"Action":"down","Button":5,"Type":10})"},
    };
    ASSERT_TRUE(library.SaveMacro(rows));
    EXPECT_EQ(rows[0].delay, "0");
    EXPECT_EQ(JsonFileHelper::ParseText(rows[1].event)["Delay"].asString(), "300");
    EXPECT_EQ(rows[2].delay, "65535");  // what its edit holds at most
    const Json::Value file = device.Read("m0.mac");
    EXPECT_EQ(file["Version"].asInt(), 64);
    EXPECT_EQ(file["MacroName"].asString(), "A");
    EXPECT_EQ(file["Guid"].asString(), "m0");
    ASSERT_EQ(file["Events"].size(), 3u);  // the empty row ends the list
    EXPECT_EQ(file["Events"][0]["Delay"].asString(), "0");
    EXPECT_EQ(file["Events"][1]["Delay"].asString(), "300");
    EXPECT_EQ(file["Events"][2]["Delay"].asString(), "65535");
    EXPECT_TRUE(library.ReadMacro("m0").result);
}

TEST_F(MacroLibraryTest, SaveMacroStoresEveryRowUpToTheEditorLimit) {
    Seed({"A"});
    library.SelectMacro(0);
    const MacroRow row{"", R"({"Action":"down","Button":4,"Type":10})"};
    std::vector<MacroRow> rows(MacroLibrary::kMaxEvents, row);
    rows.back().delay = "65535";
    ASSERT_TRUE(library.SaveMacro(rows));
    Json::Value file = device.Read("m0.mac");
    ASSERT_EQ(file["Events"].size(), 4000u);
    EXPECT_EQ(file["Events"][3999]["Delay"].asString(), "65535");

    // One row more than the editor holds: refused, nothing written, the rows as they were.
    std::vector<MacroRow> tooMany(MacroLibrary::kMaxEvents + 1, row);
    const StoreResult refused = library.SaveMacro(tooMany);
    EXPECT_EQ(refused.Status(), StoreStatus::Refused);
    EXPECT_NE(refused.Reason().find("4001 events"), std::string::npos) << refused.Reason();
    EXPECT_EQ(tooMany[0].delay, "");
    EXPECT_EQ(device.Read("m0.mac")["Events"].size(), 4000u);
}

TEST_F(MacroLibraryTest, ImportRefusesWhatTheDeviceCannotHold) {
    Seed({"A"});
    const auto listBefore = ReadFileBytes(device.Path() / "macro.config");
    const auto filesBefore = device.FileNames();
    TempFolder outside;
    struct Case {
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"Events":[{"Action":"down","Button":4,"Type":10,"Delay":"70000"}]})",
         "event 1: Delay 70000 does not fit 0-65535"},
        {R"({"Events":[{"Action":"down","Button":4,"Type":10,"Delay":"1"},)"
         R"({"Action":"up","Button":4,"Type":10,"Delay":"-5"}]})",
         "event 2: Delay -5"},
        {R"({"Events":[{"Action":"down","Button":300,"Type":10,"Delay":"1"}]})", "Button 300"},
        {std::string(kMaxImportBytes + 1, ' '), "larger than 4 MiB"},
        // Values that are not numbers are refused, never read as 0.
        {R"({"Events":[{"Type":4,"Button":"x","Action":"down","Delay":"10"}]})",
         "event 1: Button is not a whole number"},
        {R"({"Events":[{"Type":"4","Button":1,"Action":"down","Delay":"10"}]})",
         "Type is not a whole number"},
        {R"({"Events":[{"Type":4,"Button":1.5,"Action":"down","Delay":"10"}]})",
         "Button is not a whole number"},
        {R"({"Events":[{"Type":true,"Button":1,"Action":"down","Delay":"10"}]})",
         "Type is not a whole number"},
        {R"({"Events":[{"Type":4,"Button":1,"Action":"down","Delay":"10ms"}]})",
         "Delay \"10ms\" is not a decimal number"},
        {R"({"Events":[{"Type":4,"Button":1,"Action":"down","Delay":" 10"}]})",
         "is not a decimal number"},
        {R"({"Events":[{"Type":4,"Button":1,"Action":"down","Delay":""}]})",
         "is not a decimal number"},
        {R"({"Events":[{"Type":4,"Button":1,"Action":"down","Delay":[10]}]})",
         "Delay is not a whole number"},
        {R"({"Events":[{"Type":4,"Button":1,"Action":"down"}]})", "Delay is missing"},
        {R"({"Events":[{"Type":4,"Action":"down","Delay":"1"}]})", "Button is missing"},
        {R"({"Events":[{"Type":4,"Button":1,"Action":1,"Delay":"1"}]})", "Action is not text"},
        {R"({"Events":[{"Type":4,"Button":1,"Delay":"1"}]})", "Action is missing"},
        {R"({"Events":[{"Type":4,"Button":1,"Action":"up","Delay":"1"},7]})",
         "event 2: not an event"},
        {R"({"Events":[{"Type":4,"Button":1,"Action":"up","Delay":"99999999999999999999"}]})",
         "does not fit 0-65535"},
    };
    for (const Case& c : cases) {
        const Stored<std::string> imported = library.ImportMacro(outside.Write("X.mac", c.text));
        EXPECT_EQ(imported.result.Status(), StoreStatus::Refused);
        EXPECT_NE(imported.result.Reason().find(c.reason), std::string::npos)
            << imported.result.Reason();
        EXPECT_EQ(imported.value, "");
    }
    EXPECT_EQ(library.Entries().size(), 1u);
    EXPECT_EQ(ReadFileBytes(device.Path() / "macro.config"), listBefore);
    EXPECT_EQ(device.FileNames(), filesBefore);
}

TEST_F(MacroLibraryTest, StoredMacrosTheDeviceCannotTakeReadAsDamagedAndCanBeDeleted) {
    const std::string good = R"({"Action":"up","Button":4,"Type":10,"Delay":"1"})";
    struct Case {
        const char* name;
        std::string text;  // empty: no file
        StoreStatus status;
        std::size_t events;
    };
    const Case cases[] = {
        {"healthy", R"({"Events":[)" + good + "," + good + "]}", StoreStatus::Ok, 2},
        {"with a hole", R"({"Events":[)" + good + ",null," + good + "]}", StoreStatus::Ok, 2},
        {"without events", R"({"Version":64})", StoreStatus::Ok, 0},
        {"never saved", "", StoreStatus::Missing, 0},
        {"button text", R"({"Events":[{"Type":4,"Button":"x","Action":"down","Delay":"10"}]})",
         StoreStatus::Damaged, 0},
        {"delay text",
         R"({"Events":[)" + good + R"(,{"Type":4,"Button":1,"Action":"down","Delay":"soon"}]})",
         StoreStatus::Damaged, 0},
        {"delay too long", R"({"Events":[{"Type":4,"Button":1,"Action":"down","Delay":"70000"}]})",
         StoreStatus::Damaged, 0},
        {"events no list", R"({"Events":{"0":1}})", StoreStatus::Damaged, 0},
        {"no object", "[1,2]", StoreStatus::Damaged, 0},
        {"no json", "{ oops", StoreStatus::Damaged, 0},
    };
    Json::Value doc;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        doc["MacroInfo"][static_cast<int>(i)]["MacroName"] = cases[i].name;
        doc["MacroInfo"][static_cast<int>(i)]["Guid"] = "m" + std::to_string(i);
        if (!cases[i].text.empty()) device.Write("m" + std::to_string(i) + ".mac", cases[i].text);
    }
    device.Write("macro.config", JsonFileHelper::StyledText(doc));
    ASSERT_TRUE(library.LoadMacroList());
    for (int pass = 0; pass < 2; ++pass) {  // a file that did not parse stays damaged
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            const Stored<Json::Value> read = library.ReadMacro("m" + std::to_string(i));
            EXPECT_EQ(read.result.Status(), cases[i].status) << read.result.Reason();
            EXPECT_EQ(read.value.size(), cases[i].events);
            EXPECT_TRUE(read.value.isArray());
        }
    }
    // Deleting a damaged macro takes its file and the copy kept aside with it.
    library.SelectMacro(9);
    EXPECT_EQ(library.DeleteMacro().value, 9);
    library.SelectMacro(4);
    EXPECT_EQ(library.DeleteMacro().value, 4);
    EXPECT_EQ(library.Entries().size(), std::size(cases) - 2);
    for (const char* gone : {"m4.mac", "m9.mac", "m9.mac.bad"})
        EXPECT_FALSE(std::filesystem::exists(device.Path() / gone)) << gone;
}

TEST_F(MacroLibraryTest, MacroFilesAreNotReadThroughLinks) {
    Seed({"A"});
    TempFolder outside;
    const auto foreign = outside.Write("foreign.mac", R"({"Events":[{"Action":"down"}]})");
    std::filesystem::remove(device.Path() / "m0.mac");
    std::filesystem::create_symlink(foreign, device.Path() / "m0.mac");
    library.SelectMacro(0);
    EXPECT_TRUE(library.SelectedMacroEvents().empty());
    EXPECT_EQ(library.ExportMacro(outside.Path() / "out.mac").Status(), StoreStatus::Refused);
    EXPECT_FALSE(std::filesystem::exists(outside.Path() / "out.mac"));
    std::vector<MacroRow> rows{{"5", R"({"Action":"up","Button":4,"Type":10})"}};
    ASSERT_TRUE(library.SaveMacro(rows));
    EXPECT_EQ(ReadFileBytes(foreign), R"({"Events":[{"Action":"down"}]})");
}

TEST_F(MacroLibraryTest, WriteFailuresAreReportedAndChangeNothing) {
    Seed({"A", "B"});
    library.SelectMacro(1);
    // A folder where the list file should be: it can be neither read nor replaced.
    std::filesystem::remove(device.Path() / "macro.config");
    std::filesystem::create_directories(device.Path() / "macro.config" / "inner");
    const auto files = device.FileNames();

    EXPECT_EQ(library.NewMacro().result.Status(), StoreStatus::WriteFailed);
    TempFolder outside;
    EXPECT_EQ(library.ImportMacro(outside.Write("C.mac", "{}")).result.Status(),
              StoreStatus::WriteFailed);
    const MacroRenameOutcome renamed = library.RenameMacro("Other");
    EXPECT_EQ(renamed.stored.Status(), StoreStatus::WriteFailed);
    EXPECT_EQ(renamed.result, "");
    const Stored<int> deleted = library.DeleteMacro();
    EXPECT_EQ(deleted.result.Status(), StoreStatus::WriteFailed);
    EXPECT_EQ(deleted.value, -1);

    EXPECT_EQ(library.GetMacroNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(library.GetSelectedMacro(), 1);
    EXPECT_EQ(device.FileNames(), files);
}

TEST(MacroEventTest, EncodeEvent) {
    struct Case {
        const char* event;
        std::array<std::uint8_t, 4> bytes;
        const char* refusal;  // the field named when a value does not fit
    };
    const Case cases[] = {
        {R"({"Action":"down","Button":4,"Type":10,"Delay":"300"})", {0x2C, 0x01, 0x8A, 0x04}, ""},
        {R"({"Action":"up","Button":4,"Type":10,"Delay":"300"})", {0x2C, 0x01, 0x0A, 0x04}, ""},
        {R"({"Action":"down","Button":1,"Type":1,"Delay":10})", {0x0A, 0x00, 0x81, 0x01}, ""},
        {R"({"Action":"up","Button":255,"Type":127,"Delay":65535})", {0xFF, 0xFF, 0x7F, 0xFF}, ""},
        {R"({"Action":"up","Button":12.0,"Type":4,"Delay":"0065"})", {0x41, 0x00, 0x04, 0x0C}, ""},
        {R"({"Action":"left","Button":0,"Type":0,"Delay":0})", {0, 0, 0, 0}, ""},
        // Values that are not numbers are refused, never read as 0.
        {R"({"Action":"down","Button":"x","Type":4,"Delay":"10"})", {}, "Button is not"},
        {R"({"Action":5,"Button":1,"Type":4,"Delay":"10"})", {}, "Action is not text"},
        {"null", {}, "not an event"},
        // Values that do not fit are refused, never cut down to some other value.
        {R"({"Action":"down","Button":4,"Type":10,"Delay":"70000"})", {}, "Delay 70000"},
        {R"({"Action":"down","Button":4,"Type":10,"Delay":"-5"})", {}, "Delay -5"},
        {R"({"Action":"down","Button":4,"Type":10,"Delay":65536})", {}, "Delay 65536"},
        {R"({"Action":"down","Button":300,"Type":10,"Delay":"1"})", {}, "Button 300"},
        {R"({"Action":"down","Button":-1,"Type":10,"Delay":"1"})", {}, "Button -1"},
        {R"({"Action":"down","Button":4,"Type":128,"Delay":"1"})", {}, "Type 128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        const EncodedEvent encoded = MacroLibrary::EncodeEvent(JsonFileHelper::ParseText(c.event));
        EXPECT_EQ(encoded.bytes, c.bytes);
        if (*c.refusal) {
            EXPECT_EQ(encoded.result.Status(), StoreStatus::Refused);
            EXPECT_NE(encoded.result.Reason().find(c.refusal), std::string::npos)
                << encoded.result.Reason();
        } else {
            EXPECT_TRUE(encoded.result) << encoded.result.Reason();
        }
    }
}

KeyRecord Key(int index, KeyAssignmentCode base, KeyAssignmentCode fn) {
    const auto i = static_cast<std::uint16_t>(index);
    return {{i, fn}, {i, base}, {i, {0x20, 0, static_cast<std::uint8_t>(4 + index)}}};
}

TEST(MacroRepairTest, DeletedMacroReferencesTakeDefaultsAndLaterOnesMoveDown) {
    std::vector<KeyRecord> keys{Key(0, {0x70, 2, 1}, {}), Key(1, {0x70, 1, 0}, {0x71, 1, 5}),
                                Key(2, {0x71, 0, 3}, {}), Key(3, {0x20, 1, 1}, {0x70, 3, 0})};
    EXPECT_TRUE(KeyListUsesMacro(keys, 1));
    EXPECT_FALSE(KeyListUsesMacro(keys, 5));
    EXPECT_TRUE(RepairMacroReferences(keys, 1));
    EXPECT_EQ(keys[0].baseEntry.code, (KeyAssignmentCode{0x70, 1, 1}));
    EXPECT_EQ(keys[1].baseEntry, keys[1].defaultEntry);
    EXPECT_EQ(keys[1].fnEntry, keys[1].defaultEntry);
    EXPECT_EQ(keys[2].baseEntry.code, (KeyAssignmentCode{0x71, 0, 3}));
    EXPECT_EQ(keys[3].baseEntry.code, (KeyAssignmentCode{0x20, 1, 1}));
    EXPECT_EQ(keys[3].fnEntry.code, (KeyAssignmentCode{0x70, 2, 0}));
    std::vector<KeyRecord> untouched{Key(0, {0x70, 0, 0}, {})};
    EXPECT_FALSE(RepairMacroReferences(untouched, 1));
}

TEST(MacroRepairTest, EveryOtherProfileOfTheDeviceIsRepaired) {
    TempFolder device;
    TempFolder defaults;
    const auto defaultFile = defaults.Write("keyboard.Json", R"({"Device":[{}]})");
    ProfileList profiles;
    profiles.SetFolders(device.Path(), defaultFile);
    Json::Value list;
    for (int p = 0; p < 3; ++p) {
        const std::string id = "p" + std::to_string(p);
        list["profilelist"][p]["profilename"] = id;
        list["profilelist"][p]["profileUUID"] = id;
        Json::Value doc;
        Json::Value& keys = doc["Device"][0]["KeyList"];
        for (int m = 0; m < 3; ++m) {
            keys[m]["Assignment"] = 0x700000 | m << 8;
            keys[m]["FnAssignment"] = 0;
            keys[m]["DefaultAssignment"] = 0x200004 + m;
        }
        doc["profilename"] = id;
        device.Write(id + ".Json", JsonFileHelper::StyledText(doc));
    }
    list["profileselect"] = 0;
    device.Write("ProfileList.ini", JsonFileHelper::StyledText(list));
    profiles.InitProfiles();
    CBasicProfiledata data;
    data.SetDefaultPath(defaultFile);
    EXPECT_EQ(RepairMacroReferencesInProfiles(profiles, data, 1), 2);
    for (const char* name : {"p1.Json", "p2.Json"}) {
        const Json::Value doc = device.Read(name);
        const Json::Value& keys = doc["Device"][0]["KeyList"];
        EXPECT_EQ(keys[0]["Assignment"].asInt(), 0x700000);
        EXPECT_EQ(keys[1]["Assignment"].asInt(), 0x200005);
        EXPECT_EQ(keys[2]["Assignment"].asInt(), 0x700100);
        EXPECT_EQ(doc["profilename"].asString(), std::string(name, 2));
    }
    // The selected profile is the device's own: left to the caller.
    EXPECT_EQ(device.Read("p0.Json")["Device"][0]["KeyList"][1]["Assignment"].asInt(), 0x700100);
}

}  // namespace
}  // namespace korvan::storage
