/*
 * Runs ProfileList against real temporary folders: each device folder holds the list file
 * ProfileList.ini and one <identifier>.Json file per profile, and the tests check both the
 * in-memory names and selection and what ended up on disk. The fixture points the list at a
 * defaults file whose light value is 4, while seeded profiles carry their own position as light
 * value, so a test can tell whether content came from defaults or from another profile. Files are
 * written first and InitProfiles is then called, so the list works from what is on disk. The tests
 * cover naming rules for new, copied, imported and renamed profiles, the creation limit, deletion,
 * reset, write failures, links and stored identifiers that lead out of the folder.
 */
#include "storage/ProfileList.h"

#include <gtest/gtest.h>

#include <set>

#include "TempFolder.h"
#include "platform/DebugLog.h"

namespace korvan::storage {
namespace {

using test::TempFolder;

// Light 4 marks any profile built from defaults. The empty custom-equaliser arrays let the reset
// test see a keyboard reset replace stored equaliser names with the defaults' empty list.
constexpr const char* kDefaults =
    R"({"Device":[{"LightInfo":{"Light":4},"CustomEQNameInfo":[],"CustomEQHzValueInfo":[]}]})";

class ProfileListTest : public ::testing::Test {
  protected:
    // The device kind is set before the folders. The second folder argument is the defaults file
    // itself, while device is the folder that receives the list and profile files.
    ProfileListTest() {
        defaults_.Write("HD.Json", kDefaults);
        list.SetDeviceKind(DeviceKind::Keyboard);
        list.SetFolders(device.Path(), defaults_.Path() / "HD.Json");
    }

    // A list file with the given names and fixed identifiers id0, id1, ..., each with a file.
    void Seed(const std::vector<std::string>& names, int select = 0) {
        Json::Value doc;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string id = "id" + std::to_string(i);
            doc["profilelist"][static_cast<int>(i)]["profilename"] = names[i];
            doc["profilelist"][static_cast<int>(i)]["profileUUID"] = id;
            Json::Value profile;
            // Light equals the profile's position, so a copy of profile 0 shows Light 0 where
            // anything built from defaults shows 4.
            profile["Device"][0]["LightInfo"]["Light"] = static_cast<int>(i);
            profile["profilename"] = names[i];
            profile["profileUUID"] = id;
            device.Write(id + ".Json", JsonFileHelper::StyledText(profile));
        }
        doc["profileselect"] = select;
        device.Write("ProfileList.ini", JsonFileHelper::StyledText(doc));
        // Re-reading after writing makes the list's state match the files just seeded.
        list.InitProfiles();
    }

    Json::Value ListFile() const { return device.Read("ProfileList.ini"); }
    // The identifier is looked up through the stored list file rather than the in-memory list, so
    // the check covers what was persisted.
    Json::Value ProfileAt(int i) const {
        return device.Read(ListFile()["profilelist"][i]["profileUUID"].asString() + ".Json");
    }

    TempFolder defaults_;
    TempFolder device;
    ProfileList list;
};

TEST_F(ProfileListTest, FirstStartCreatesProfile1FromDefaults) {
    // Four list texts with no usable list: an empty text (nothing is written, so the file is
    // missing), an empty object, an empty array and a non-array member. Each must give one
    // "Profile1" built from defaults and selected.
    for (const char* listText : {"", "{}", R"({"profilelist":[]})", R"({"profilelist":"x"})"}) {
        SCOPED_TRACE(listText);
        if (*listText) device.Write("ProfileList.ini", listText);
        list.InitProfiles();
        EXPECT_EQ(list.Names(), std::vector<std::string>{"Profile1"});
        EXPECT_EQ(list.GetSelectedIndex(), 0);
        const Json::Value file = ListFile();
        EXPECT_EQ(file["profileselect"].asInt(), 0);
        EXPECT_EQ(file["profilelist"][0]["profileislink"].asInt(), 0);
        EXPECT_EQ(file["profilelist"][0]["profilelinkmame"].asString(), "");
        const std::string id = file["profilelist"][0]["profileUUID"].asString();
        EXPECT_EQ(list.GetSelectedId(), id);
        const Json::Value profile = device.Read(id + ".Json");
        EXPECT_EQ(profile["profilename"].asString(), "Profile1");
        EXPECT_EQ(profile["profileUUID"].asString(), id);
        EXPECT_EQ(profile["Device"][0]["LightInfo"]["Light"].asInt(), 4);
        // Deleting the list file makes the next case start without a list. This round's profile
        // file stays behind, but nothing refers to it.
        std::filesystem::remove(device.Path() / "ProfileList.ini");
    }
}

TEST_F(ProfileListTest, StoredSelectionOutOfRangeSelectsFirstWithoutGrowingTheList) {
    // A stored selection of 99 with two profiles falls back to index 0, and the list is not padded
    // out to reach 99.
    Seed({"A", "B"}, 99);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(list.GetSelectedId(), "id0");
    EXPECT_EQ(ListFile()["profilelist"].size(), 2u);
    // Selecting writes the new index into profileselect and moves the selected identifier.
    EXPECT_TRUE(list.SelectProfile(1));
    EXPECT_EQ(list.GetSelectedId(), "id1");
    EXPECT_EQ(ListFile()["profileselect"].asInt(), 1);
    EXPECT_EQ(list.GetProfileFile(1), device.Path() / "id1.Json");
    EXPECT_EQ(list.GetProfileCount(), 2);
}

TEST_F(ProfileListTest, NewProfileNameIgnoresCaseAndKeepsSelection) {
    // "profile1" and "Profile2" both count as taken although their case differs, so numbering
    // skips to 3.
    Seed({"profile1", "Profile2"});
    const Stored<int> added = list.NewProfile();
    ASSERT_TRUE(added.result);
    ASSERT_EQ(added.value, 2);
    EXPECT_EQ(list.Names()[2], "profile3");
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(list.GetSelectedId(), "id0");
    // The in-memory selection stays on id0, while the stored profileselect becomes the new index
    // 2.
    EXPECT_EQ(ListFile()["profileselect"].asInt(), 2);
    const Json::Value profile = ProfileAt(2);
    EXPECT_EQ(profile["profilename"].asString(), "profile3");
    // A new profile's content comes from the defaults (Light 4), not from the selected profile.
    EXPECT_EQ(profile["Device"][0]["LightInfo"]["Light"].asInt(), 4);
}

TEST_F(ProfileListTest, NewProfileStopsAtFifty) {
    Seed({"A"});
    // Seed supplies one profile, so this loop adds kMaxNewProfiles minus one more. The next
    // NewProfile is Refused rather than failing a write.
    for (int i = 1; i < ProfileList::kMaxNewProfiles; ++i) ASSERT_TRUE(list.NewProfile().result);
    EXPECT_EQ(list.NewProfile().result.Status(), StoreStatus::Refused);
    EXPECT_EQ(list.Names().size(), 50u);
    EXPECT_EQ(ListFile()["profilelist"].size(), 50u);
    // Identifiers made in the same millisecond still name distinct files.
    std::set<std::string> ids;
    const Json::Value file = ListFile();
    for (const Json::Value& e : file["profilelist"]) ids.insert(e["profileUUID"].asString());
    EXPECT_EQ(ids.size(), 50u);
    // 52 is the 50 profile files plus ProfileList.ini and its copy.
    EXPECT_EQ(device.FileNames().size(), 52u);  // with the list's last good copy
    EXPECT_TRUE(list.CopyProfile().result);     // copies have no limit
}

TEST_F(ProfileListTest, CopyNameGrowsAndContentIsCopied) {
    // "A copy" is already taken, so the copy suffix is added again to give "A copy copy". Light 0
    // is profile 0's own value rather than the defaults' 4, so the content is copied, the
    // identifier is new, and the selection stays on 0.
    Seed({"A", "A copy"});
    ASSERT_EQ(list.CopyProfile().value, 2);
    EXPECT_EQ(list.Names()[2], "A copy copy");
    const Json::Value copy = ProfileAt(2);
    EXPECT_EQ(copy["profilename"].asString(), "A copy copy");
    EXPECT_NE(copy["profileUUID"].asString(), "id0");
    EXPECT_EQ(copy["Device"][0]["LightInfo"]["Light"].asInt(), 0);
    EXPECT_EQ(ListFile()["profileselect"].asInt(), 0);
}

TEST_F(ProfileListTest, ImportSuffixesPileUpAndIdentifierIsNew) {
    // The imported name comes from the file's stem "Game", not the stored "Inside name". "Game" is
    // taken, and so is "Game(1)", so the next counter is appended to that candidate: "Game(1)(2)".
    // The stored identifier is replaced, so the path-like value is never used to name a file.
    Seed({"Game", "Game(1)"});
    TempFolder outside;
    Json::Value exported;
    exported["Device"][0]["LightInfo"]["Light"] = 2;
    exported["profilename"] = "Inside name";
    exported["profileUUID"] = "../../escape";
    const auto file = outside.Write("Game.json", JsonFileHelper::StyledText(exported));
    ASSERT_EQ(list.ImportProfile(file).value, 2);
    EXPECT_EQ(list.Names()[2], "Game(1)(2)");
    const Json::Value imported = ProfileAt(2);
    EXPECT_EQ(imported["profilename"].asString(), "Game(1)(2)");
    EXPECT_NE(imported["profileUUID"].asString(), "../../escape");
    EXPECT_EQ(imported["Device"][0]["LightInfo"]["Light"].asInt(), 2);
    // A document whose root is an array, not an object, is refused.
    EXPECT_EQ(list.ImportProfile(outside.Write("bad.json", "[1]")).result.Status(),
              StoreStatus::Refused);
}

TEST_F(ProfileListTest, ImportRefusesOversizeFiles) {
    Seed({"A"});
    TempFolder outside;
    // The padding alone is kMaxImportBytes characters, and the JSON around it pushes the file past
    // the limit. The refusal must name the 4 MiB limit and leave both the list and the list file
    // at one profile.
    const auto huge = outside.Write(
        "Huge.json", R"({"Device":[],"pad":")" + std::string(kMaxImportBytes, 'x') + R"("})");
    const Stored<int> imported = list.ImportProfile(huge);
    EXPECT_EQ(imported.result.Status(), StoreStatus::Refused);
    EXPECT_NE(imported.result.Reason().find("larger than 4 MiB"), std::string::npos);
    EXPECT_EQ(list.Names().size(), 1u);
    EXPECT_EQ(ListFile()["profilelist"].size(), 1u);
}

// id0.Json is replaced by a link to a file outside the folder. Export refuses and creates nothing,
// and the copy does not take in the linked content. Rename still succeeds because it goes through
// the list, and the link's target keeps its original content.
TEST_F(ProfileListTest, ProfileFilesAreNotReadThroughLinks) {
    Seed({"A"});
    TempFolder outside;
    const auto foreign = outside.Write("secret.Json", R"({"secret":1})");
    std::filesystem::remove(device.Path() / "id0.Json");
    std::filesystem::create_symlink(foreign, device.Path() / "id0.Json");
    EXPECT_EQ(list.ExportProfile(outside.Path() / "out.json").Status(), StoreStatus::Refused);
    EXPECT_FALSE(std::filesystem::exists(outside.Path() / "out.json"));
    ASSERT_EQ(list.CopyProfile().value, 1);
    EXPECT_FALSE(ProfileAt(1).isMember("secret"));
    EXPECT_EQ(list.RenameProfile("B").value, RenameResult::Renamed);
    EXPECT_EQ(outside.Read("secret.Json"), JsonFileHelper::ParseText(R"({"secret":1})"));
}

// A user may keep the list file elsewhere and link it into the device folder.
TEST_F(ProfileListTest, LinkedListFileIsWrittenThrough) {
    // The link points at a file that does not exist yet. InitProfiles creates Profile1 through it,
    // and NewProfile adds a second entry there, while the device folder still holds the link
    // rather than a regular file.
    TempFolder elsewhere;
    const auto real = elsewhere.Path() / "profiles.ini";
    std::filesystem::create_symlink(real, device.Path() / "ProfileList.ini");
    list.InitProfiles();
    ASSERT_TRUE(list.NewProfile().result);
    EXPECT_TRUE(std::filesystem::is_symlink(device.Path() / "ProfileList.ini"));
    EXPECT_EQ(elsewhere.Read("profiles.ini")["profilelist"].size(), 2u);
}

TEST_F(ProfileListTest, WriteFailuresAreReportedAndChangeNothing) {
    Seed({"A", "B"}, 1);
    // A folder where the list file should be: it can be neither read nor replaced.
    std::filesystem::remove(device.Path() / "ProfileList.ini");
    // The inner folder keeps the directory at the list path non-empty.
    std::filesystem::create_directories(device.Path() / "ProfileList.ini" / "inner");
    // This snapshot of file names shows afterwards that no failed operation left a profile file or
    // anything else behind.
    const auto files = device.FileNames();

    // Every operation that must persist the list reports WriteFailed, not Refused, and the
    // in-memory names stay "A" and "B".
    EXPECT_EQ(list.NewProfile().result.Status(), StoreStatus::WriteFailed);
    EXPECT_EQ(list.CopyProfile().result.Status(), StoreStatus::WriteFailed);
    EXPECT_EQ(list.RenameProfile("C").result.Status(), StoreStatus::WriteFailed);
    EXPECT_EQ(list.DeleteProfile().Status(), StoreStatus::WriteFailed);
    EXPECT_EQ(list.SelectProfile(0).Status(), StoreStatus::WriteFailed);

    EXPECT_EQ(list.Names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(device.FileNames(), files);
}

TEST_F(ProfileListTest, ExportThenImportGivesNewIdentifier) {
    Seed({"A"});
    TempFolder outside;
    // The exported file is identical to the stored profile. Importing it back uses the stem "A",
    // which is taken, so the import becomes "A(1)" with a new identifier.
    ASSERT_TRUE(list.ExportProfile(outside.Path() / "A.json"));
    EXPECT_EQ(outside.Read("A.json"), ProfileAt(0));
    ASSERT_EQ(list.ImportProfile(outside.Path() / "A.json").value, 1);
    EXPECT_EQ(list.Names()[1], "A(1)");
    EXPECT_NE(ProfileAt(1)["profileUUID"].asString(), "id0");
}

TEST_F(ProfileListTest, DeleteSelectsPreviousAndRemovesFile) {
    struct Case {
        int selected;
        int stored;
        const char* removed;
    };
    // Selected 2 stores 1 and selected 1 stores 0, so the previous profile is chosen. Deleting
    // index 0 keeps 0, which selects the profile that moved up. The deleted profile's file is
    // removed in every case.
    for (const Case c : {Case{0, 0, "id0.Json"}, Case{2, 1, "id2.Json"}, Case{1, 0, "id1.Json"}}) {
        SCOPED_TRACE(c.selected);
        Seed({"A", "B", "C"}, c.selected);
        ASSERT_TRUE(list.DeleteProfile());
        EXPECT_EQ(ListFile()["profileselect"].asInt(), c.stored);
        EXPECT_EQ(ListFile()["profilelist"].size(), 2u);
        EXPECT_EQ(list.Names().size(), 2u);
        EXPECT_EQ(list.GetSelectedIndex(), c.stored);
        EXPECT_FALSE(std::filesystem::exists(device.Path() / c.removed));
    }
    Seed({"Only"});
    // The last remaining profile cannot be deleted: the call fails and its file stays.
    EXPECT_FALSE(list.DeleteProfile());
    EXPECT_TRUE(std::filesystem::exists(device.Path() / "id0.Json"));
}

TEST_F(ProfileListTest, RenameResults) {
    // Profile B (index 1) is selected. An empty or whitespace-only name is Blank. "a" clashes with
    // "A" regardless of case. "b" matches only the selected profile's own name, so it is not a
    // duplicate. Names are stored untrimmed in both the list and the profile file, and the content
    // (Light 1) is untouched.
    Seed({"A", "B"}, 1);
    EXPECT_EQ(list.RenameProfile("   ").value, RenameResult::Blank);
    EXPECT_EQ(list.RenameProfile("").value, RenameResult::Blank);
    EXPECT_EQ(list.RenameProfile("a").value, RenameResult::Duplicate);
    EXPECT_EQ(list.RenameProfile("b").value, RenameResult::Renamed);
    EXPECT_EQ(list.RenameProfile(" New ").value, RenameResult::Renamed);
    EXPECT_EQ(list.Names()[1], " New ");
    EXPECT_EQ(ListFile()["profilelist"][1]["profilename"].asString(), " New ");
    EXPECT_EQ(ProfileAt(1)["profilename"].asString(), " New ");
    EXPECT_EQ(ProfileAt(1)["Device"][0]["LightInfo"]["Light"].asInt(), 1);
}

TEST_F(ProfileListTest, ResetKeepsNameIdAndHeadsetEqualisers) {
    // For the headset kind, reset rebuilds the entry from defaults (Light 4, SystemSetStages
    // dropped) but carries over the name, the identifier and both custom equaliser members.
    list.SetDeviceKind(DeviceKind::Headset);
    Seed({"A"});
    Json::Value profile = ProfileAt(0);
    profile["Device"][0]["CustomEQNameInfo"][0]["Name"] = "Mine";
    profile["Device"][0]["CustomEQHzValueInfo"][0][0]["value"] = 7;
    profile["Device"][0]["SystemSetStages"]["EqType"] = 13;
    device.Write("id0.Json", JsonFileHelper::StyledText(profile));
    ASSERT_TRUE(list.ResetProfile());
    const Json::Value reset = ProfileAt(0);
    EXPECT_EQ(reset["profilename"].asString(), "A");
    EXPECT_EQ(reset["profileUUID"].asString(), "id0");
    EXPECT_EQ(reset["Device"][0]["CustomEQNameInfo"][0]["Name"].asString(), "Mine");
    EXPECT_EQ(reset["Device"][0]["CustomEQHzValueInfo"][0][0]["value"].asInt(), 7);
    EXPECT_FALSE(reset["Device"][0].isMember("SystemSetStages"));
    EXPECT_EQ(reset["Device"][0]["LightInfo"]["Light"].asInt(), 4);

    // Rewriting the edited profile under the keyboard kind shows that the equaliser members are
    // kept only for headsets: the defaults' empty array replaces them.
    list.SetDeviceKind(DeviceKind::Keyboard);
    device.Write("id0.Json", JsonFileHelper::StyledText(profile));
    ASSERT_TRUE(list.ResetProfile());
    EXPECT_EQ(ProfileAt(0)["Device"][0]["CustomEQNameInfo"].size(), 0u);
}

TEST_F(ProfileListTest, MissingDefaultsGiveProfilesWithOnlyNameAndIdentifier) {
    // With the defaults path naming a missing file, both the first Profile1 and the new profile
    // hold only a name and an identifier. getMemberNames returns the keys sorted, and
    // "profileUUID" sorts first because 'U' comes before 'n'. Reset still succeeds and keeps the
    // name.
    list.SetFolders(device.Path(), defaults_.Path() / "none.Json");
    list.InitProfiles();
    ASSERT_EQ(list.NewProfile().value, 1);
    for (int i = 0; i < 2; ++i) {
        const Json::Value profile = ProfileAt(i);
        EXPECT_EQ(profile.getMemberNames(),
                  (std::vector<std::string>{"profileUUID", "profilename"}));
    }
    ASSERT_TRUE(list.ResetProfile());
    EXPECT_EQ(ProfileAt(0)["profilename"].asString(), "Profile1");
}

TEST_F(ProfileListTest, UnsafeStoredIdentifiersAreNeverFollowed) {
    TempFolder outside;
    const auto victim = outside.Write("victim.Json", "{}");
    // This identifier is a relative path from the device folder to outside/victim.
    const std::string escape =
        (std::filesystem::relative(outside.Path(), device.Path()) / "victim").string();
    Json::Value doc;
    doc["profilelist"][0]["profilename"] = "Evil";
    doc["profilelist"][0]["profileUUID"] = escape;
    doc["profilelist"][1]["profilename"] = "Good";
    doc["profilelist"][1]["profileUUID"] = "id1";
    device.Write("ProfileList.ini", JsonFileHelper::StyledText(doc));
    platform::ScopedDebugCapture capture;
    // Loading logs the refusal. The selected entry gets no file path and an empty identifier, so
    // reset and export fail. Rename only touches the list, and delete drops the entry without
    // removing the outside file, after which id1 is selected.
    list.InitProfiles();
    EXPECT_EQ(list.GetSelectedId(), "");
    EXPECT_TRUE(capture.Contains("refused identifier for profileUUID"));
    EXPECT_TRUE(list.GetProfileFile(0).empty());
    EXPECT_FALSE(list.ResetProfile());
    EXPECT_FALSE(list.ExportProfile(device.Path() / "out.json"));
    EXPECT_EQ(list.RenameProfile("Renamed").value, RenameResult::Renamed);
    EXPECT_TRUE(list.DeleteProfile());
    EXPECT_TRUE(std::filesystem::exists(victim));
    EXPECT_EQ(outside.Read("victim.Json"), Json::Value(Json::objectValue));
    EXPECT_EQ(list.GetSelectedId(), "id1");
}

}  // namespace
}  // namespace korvan::storage
