// korvanctl's profile commands against the running program and the simulator.
#include <gmock/gmock.h>
#include <json/writer.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "CtlSession.h"
#include "TestFiles.h"
#include "devices/keyboard/KeyboardConfigBlock.h"

namespace korvan::e2e {
namespace {

using devsim::DeviceKind;
using devsim::MemoryArea;
using korvan::test::ReadJson;
using korvan::test::ReadText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Overwrites the whole file with the styled JSON text; the temporary stream is flushed and closed
// at the end of this statement, so a later read sees the new content.
void WriteJson(const std::filesystem::path& path, const Json::Value& value) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << value.toStyledString();
}

// Collects the profile names from a --json answer's result.profiles, in the order the answer gives
// them; an answer without that array yields an empty vector.
std::vector<std::string> NamesOf(const Json::Value& answer) {
    std::vector<std::string> names;
    for (const Json::Value& profile : answer["result"]["profiles"])
        names.push_back(profile["name"].asString());
    return names;
}

class CtlProfileTest : public CtlTest {
  protected:
    // The per-device folder inside the private test home where the program keeps the profile list
    // and one file per profile.
    std::filesystem::path Folder(const char* device = "keyboard") const {
        return home.Root() / "data" / "KORVAN K7" / device;
    }
    // The list file has an .ini name but holds JSON, so it is read with ReadJson.
    Json::Value List(const char* device = "keyboard") const {
        return ReadJson(Folder(device) / "ProfileList.ini");
    }
    // The profile file the list names `name`; empty when the list has no such name.
    std::filesystem::path FileOf(const std::string& name, const char* device = "keyboard") const {
        const Json::Value list = List(device);
        for (const Json::Value& entry : list["profilelist"])
            if (entry["profilename"].asString() == name)
                return Folder(device) / (entry["profileUUID"].asString() + ".Json");
        return {};
    }
    // Names in the order of the list file, so the tests can check that korvanctl's answer and the
    // saved list agree entry by entry.
    std::vector<std::string> ListedNames(const char* device = "keyboard") const {
        std::vector<std::string> names;
        const Json::Value list = List(device);
        for (const Json::Value& entry : list["profilelist"])
            names.push_back(entry["profilename"].asString());
        return names;
    }
    // Every file of the device folder with its content.
    std::map<std::string, std::string> Files(const char* device = "keyboard") const {
        std::map<std::string, std::string> files;
        // Not recursive. Keying by file name means that comparing two snapshots catches an added,
        // removed or changed file.
        for (const auto& entry : std::filesystem::directory_iterator(Folder(device)))
            files[entry.path().filename().string()] = ReadText(entry.path());
        return files;
    }
    // The settings blocks and the key map of the device.
    std::vector<std::uint8_t> Memory(DeviceKind device) const {
        std::vector<std::uint8_t> bytes;
        // Config comes before KeyMap, so byte 0 of the result is byte 0 of the Config area. An
        // area with no dump is skipped, which shortens the vector.
        for (const MemoryArea area : {MemoryArea::Config, MemoryArea::KeyMap}) {
            if (const auto dump = sim.DumpMemory(device, area))
                bytes.insert(bytes.end(), dump->begin(), dump->end());
        }
        return bytes;
    }
    // Gives the profile `name` a light of its own: brightness, one colour, no colour cycling.
    void ChangeLight(const std::string& name, const char* device, int brightness, int red,
                     int green, int blue) {
        const std::filesystem::path file = FileOf(name, device);
        // A failed ASSERT here returns only from this helper; the calling test goes on.
        ASSERT_FALSE(file.empty()) << name;
        Json::Value document = ReadJson(file);
        // Only the first entry of "Device" is changed. The file is edited directly, not through
        // korvanctl, so the program sees it only when it next reads the file.
        Json::Value& light = document["Device"][0]["LightInfo"];
        light["Light"] = brightness;
        light["MultiColor"] = 0;
        light["Red"] = red;
        light["Green"] = green;
        light["Blue"] = blue;
        WriteJson(file, document);
    }
};

TEST_F(CtlProfileTest, SelectWritesTheProfileIntoTheKeyboardAndThePageFollows) {
    Start({DeviceKind::Keyboard});
    // "profile new" without a name answers with the generated name "profile2" when only Profile1
    // exists.
    ASSERT_EQ(CtlJson({"profile", "new"})["result"]["profile"], "profile2");
    ChangeLight("profile2", "keyboard", 2, 0, 200, 40);
    {
        const std::filesystem::path file = FileOf("profile2");
        Json::Value document = ReadJson(file);
        document["Device"][0]["SystemStages"]["PollingRate"] = 1;
        WriteJson(file, document);
    }
    // Snapshot while Profile1 is still active; the back-and-forth selects at the end must
    // reproduce it exactly.
    const std::vector<std::uint8_t> first = Memory(DeviceKind::Keyboard);

    // The upper-case name checks that select matches names without regard to case; "current"
    // reports the stored spelling.
    const Json::Value selected = CtlJson({"profile", "select", "PROFILE2"});
    EXPECT_EQ(selected["result"]["current"], "profile2");
    const std::vector<std::uint8_t> second = Memory(DeviceKind::Keyboard);
    ASSERT_NE(second, first);
    // The active block holds the profile's light and polling rate.
    const std::size_t block = std::size_t{second[0]} * devices::keyboard::kConfigSlotStride;
    // Offset 22 is the highest one read below, so the dump must reach past it.
    ASSERT_GT(second.size(), block + 22);
    EXPECT_EQ(second[block + 2], 2);    // brightness
    EXPECT_EQ(second[block + 5], 0);    // colour cycling
    EXPECT_EQ(second[block + 6], 0);    // red
    EXPECT_EQ(second[block + 7], 200);  // green
    EXPECT_EQ(second[block + 8], 40);   // blue
    EXPECT_EQ(second[block + 22], 1);   // polling rate
    // profileselect is the index of the active entry in the list: profile2 is the second entry, so
    // 1.
    EXPECT_EQ(List()["profileselect"], 1);

    const CtlResult listed = Ctl({"profile", "list"});
    EXPECT_EQ(listed.exit, 0);
    // The plain-text list marks the current profile with "* " and indents the others by two
    // spaces.
    EXPECT_THAT(listed.out, HasSubstr("* profile2"));
    EXPECT_THAT(listed.out, HasSubstr("  Profile1"));

    // Back and forth: each profile writes the very same bytes again.
    CtlJson({"profile", "select", "Profile1"});
    EXPECT_EQ(Memory(DeviceKind::Keyboard), first);
    CtlJson({"profile", "select", "profile2"});
    EXPECT_EQ(Memory(DeviceKind::Keyboard), second);
    const Json::Value answer = CtlJson({"profile", "list"});
    EXPECT_EQ(answer["result"]["device"], "keyboard");
    EXPECT_EQ(answer["result"]["current"], "profile2");
    // Index 1 of the answer is profile2 and index 0 is Profile1, matching the list order.
    EXPECT_EQ(answer["result"]["profiles"][1]["current"], true);
    EXPECT_EQ(answer["result"]["profiles"][0]["current"], false);
}

TEST_F(CtlProfileTest, ResetPutsTheDefaultsIntoTheFileAndTheKeyboard) {
    Start({DeviceKind::Keyboard});
    // Taken right after Start, while the untouched Profile1 is active, so these are the default
    // bytes.
    const std::vector<std::uint8_t> defaults = Memory(DeviceKind::Keyboard);
    const Json::Value defaultLight = ReadJson(FileOf("Profile1"))["Device"][0]["LightInfo"];
    CtlJson({"profile", "new", "Game"});
    ChangeLight("Game", "keyboard", 1, 9, 8, 7);
    CtlJson({"profile", "select", "Game"});
    ASSERT_NE(Memory(DeviceKind::Keyboard), defaults);

    // Without a name, reset acts on the current profile (Game), keeps its name and restores the
    // default settings.
    const Json::Value answer = CtlJson({"profile", "reset"});
    EXPECT_EQ(answer["result"]["profile"], "Game");
    EXPECT_EQ(answer["result"]["current"], "Game");
    const Json::Value game = ReadJson(FileOf("Game"));
    EXPECT_EQ(game["profilename"], "Game");
    EXPECT_EQ(game["Device"][0]["LightInfo"], defaultLight);
    EXPECT_EQ(Memory(DeviceKind::Keyboard), defaults);
}

// The reset profile's custom group is written to the keyboard in whatever mode the reset leaves,
// each colour scaled by its alpha: keys painted before show the profile's white afterwards.
TEST_F(CtlProfileTest, ResetWritesTheScaledCustomGroupToTheKeyboard) {
    Start({DeviceKind::Keyboard});
    // Mode 19 with custom group 0 makes painted key colours land in group 0 of the KeyColors area.
    CtlJson({"light", "set", "--mode", "19", "--custom-group", "0"});
    CtlJson({"light", "paint", "esc", "a", "--colour", "0a141e"});
    // Group 0 is the first 512 bytes of the KeyColors dump. With no dump the vector is empty and
    // the size assertion below fails.
    const auto group0 = [&] {
        const auto colours = sim.DumpMemory(DeviceKind::Keyboard, MemoryArea::KeyColors);
        return colours ? std::vector<std::uint8_t>(colours->begin(), colours->begin() + 512)
                       : std::vector<std::uint8_t>{};
    };
    const std::vector<std::uint8_t> painted = group0();
    const std::vector<std::uint8_t> paint = {0x0a, 0x14, 0x1e};
    ASSERT_EQ(painted.size(), 512u);
    // The painted RGB triple must appear somewhere in group 0 before the reset, or the later
    // comparison would prove nothing.
    ASSERT_NE(std::search(painted.begin(), painted.end(), paint.begin(), paint.end()),
              painted.end());

    CtlJson({"profile", "reset"});
    // The default group 0 is white at full alpha: (255 x 255) >> 8 on every LED of the 104 keys
    // (LED n is position n on this keyboard), nothing beyond them.
    std::vector<std::uint8_t> expected(512, 0);
    // (255 × 255) >> 8 = 65025 >> 8 = 254 for each of the 312 bytes of 104 RGB LEDs; the remaining
    // 200 bytes stay 0.
    std::fill_n(expected.begin(), 104 * 3, 254);
    EXPECT_EQ(group0(), expected);
}

TEST_F(CtlProfileTest, NewCopyRenameAndDeleteChangeTheListAndTheFiles) {
    Start({DeviceKind::Keyboard});
    // Settings of its own in a profile the device is not on (the device rewrites its own).
    CtlJson({"profile", "new", "Tuned"});
    // Tuned gets non-default settings so the copies below can be told apart from new profiles.
    ChangeLight("Tuned", "keyboard", 1, 10, 20, 30);
    struct Step {
        std::vector<std::string> args;
        std::string profile;  // the answer's "profile"
        std::vector<std::string> names;
        std::string current;
    };
    // The steps run in order and each one sees the result of the one before. "copy" with one
    // argument appends " copy" to the name, "copy tuned" finds Tuned regardless of case, and
    // delete answers with the name it removed.
    const Step steps[] = {
        {{"new"}, "profile2", {"Profile1", "Tuned", "profile2"}, "Profile1"},
        {{"new", "Work"}, "Work", {"Profile1", "Tuned", "profile2", "Work"}, "Profile1"},
        {{"copy", "tuned", "Game"},
         "Game",
         {"Profile1", "Tuned", "profile2", "Work", "Game"},
         "Profile1"},
        {{"copy", "Game"},
         "Game copy",
         {"Profile1", "Tuned", "profile2", "Work", "Game", "Game copy"},
         "Profile1"},
        {{"rename", "profile2", "Spare"},
         "Spare",
         {"Profile1", "Tuned", "Spare", "Work", "Game", "Game copy"},
         "Profile1"},
        {{"delete", "Spare"},
         "Spare",
         {"Profile1", "Tuned", "Work", "Game", "Game copy"},
         "Profile1"},
        // Deleting the device's own profile moves it to the one before (here the first).
        {{"delete", "Profile1"}, "Profile1", {"Tuned", "Work", "Game", "Game copy"}, "Tuned"},
    };
    // CtlJson adds --json, so each step runs as "korvanctl --json profile …".
    for (const Step& step : steps) {
        std::vector<std::string> args{"profile"};
        args.insert(args.end(), step.args.begin(), step.args.end());
        const Json::Value answer = CtlJson(args);
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(answer["result"]["profile"], step.profile);
        EXPECT_THAT(NamesOf(answer), ElementsAreArray(step.names));
        EXPECT_EQ(answer["result"]["current"], step.current);
        EXPECT_THAT(ListedNames(), ElementsAreArray(step.names));
        // One file per profile, each naming itself.
        std::size_t profileFiles = 0;
        // Only names ending in ".Json" count, which leaves ProfileList.ini out; the count must
        // equal the number of listed profiles after every step.
        for (const auto& [file, text] : Files()) profileFiles += file.ends_with(".Json");
        EXPECT_EQ(profileFiles, step.names.size());
        for (const std::string& name : step.names)
            EXPECT_EQ(ReadJson(FileOf(name))["profilename"], name) << name;
    }
    // The copies carry the settings of their source; new profiles have the defaults.
    const Json::Value game = ReadJson(FileOf("Game"))["Device"][0]["LightInfo"];
    EXPECT_EQ(game["Light"], 1);
    EXPECT_EQ(game["Blue"], 30);
    EXPECT_EQ(ReadJson(FileOf("Game copy"))["Device"][0]["LightInfo"], game);
    EXPECT_NE(ReadJson(FileOf("Work"))["Device"][0]["LightInfo"], game);
    // After Profile1 is deleted, Tuned is first in the list, so the stored index of the current
    // profile is 0.
    EXPECT_EQ(List()["profileselect"], 0);
}

TEST_F(CtlProfileTest, AnExportedProfileIsImportedBack) {
    Start({DeviceKind::Keyboard});
    CtlJson({"profile", "new"});
    ChangeLight("profile2", "keyboard", 3, 1, 2, 3);
    // The export target lies outside the device folder, so it does not count among the folder's
    // profile files.
    const std::filesystem::path file = home.Root() / "files" / "Game.json";
    std::filesystem::create_directories(file.parent_path());

    // profile2 is not the device's profile: the device stays on Profile1.
    const Json::Value exported = CtlJson({"profile", "export", "profile2", file.string()});
    EXPECT_EQ(exported["result"]["file"], file.string());
    EXPECT_EQ(exported["result"]["profile"], "profile2");
    EXPECT_EQ(CtlJson({"profile", "list"})["result"]["current"], "Profile1");
    const Json::Value written = ReadJson(file);
    // The exported file must hold exactly what the stored profile file holds.
    EXPECT_EQ(written, ReadJson(FileOf("profile2")));

    // The imported profile is expected to be named Game, as the file is, not profile2 as its
    // content says.
    const Json::Value imported = CtlJson({"profile", "import", file.string()});
    EXPECT_EQ(imported["result"]["profile"], "Game");
    EXPECT_THAT(NamesOf(imported), ElementsAre("Profile1", "profile2", "Game"));
    const Json::Value game = ReadJson(FileOf("Game"));
    EXPECT_EQ(game["Device"], written["Device"]);
    // The import gets an identifier of its own, so it has its own file and does not overwrite
    // profile2.
    EXPECT_NE(game["profileUUID"], written["profileUUID"]);
    // Importing the same file again, with Game already taken, is expected to give "Game(1)".
    EXPECT_EQ(CtlJson({"profile", "import", file.string()})["result"]["profile"], "Game(1)");

    // Without --json, the success message goes to standard output as text.
    const CtlResult human = Ctl({"profile", "export", "Game", file.string()});
    EXPECT_EQ(human.exit, 0);
    EXPECT_THAT(human.out,
                HasSubstr("exported profile 'Game' of the keyboard to " + file.string()));
}

TEST_F(CtlProfileTest, RefusalsSayWhyAndChangeNothing) {
    Start({DeviceKind::Keyboard});
    const std::filesystem::path files = home.Root() / "files";
    std::filesystem::create_directories(files);
    // The JSON is cut off, so it cannot be parsed.
    std::ofstream(files / "damaged.json") << "{ \"profilename\": \"x\", ";
    // A regular file where a folder is expected, so the export path below it cannot be created.
    std::ofstream(files / "plain.txt") << "a file, not a folder";
    const std::vector<std::uint8_t> memory = Memory(DeviceKind::Keyboard);
    // Snapshots of the device memory and the folder; after each refusal both must be unchanged.
    const std::map<std::string, std::string> before = Files();

    struct Refusal {
        std::vector<std::string> args;
        std::string says;
    };
    const Refusal refusals[] = {
        {{"select", "nope"},
         "no profile 'nope' for the keyboard (it has Profile1): korvanctl profile list"},
        {{"rename", "nope", "x"}, "no profile 'nope'"},
        {{"delete", "Profile1"}, "'Profile1' is the keyboard's last profile"},
        {{"new", "PROFILE1"}, "has a profile named Profile1 already"},
        {{"rename", "Profile1", "   "}, "the new name is blank"},
        {{"new", std::string(33, 'n')}, "longer than the 32 characters"},
        {{"import", (files / "damaged.json").string()}, "could not import"},
        {{"import", (files / "missing.json").string()}, "no file"},
        {{"export", "Profile1", (files / "plain.txt" / "out.json").string()},
         "could not export profile 'Profile1'"},
        {{"--device", "mouse", "profile", "list"}, "the mouse is not attached"},
    };
    for (const Refusal& refusal : refusals) {
        std::vector<std::string> args = refusal.args;
        // --device is a global option that must come before the subcommand, so "profile" is
        // prepended only to the other refusals.
        if (args.front() != "--device") args.insert(args.begin(), "profile");
        const CtlResult result = Ctl(args);
        SCOPED_TRACE(::testing::PrintToString(args));
        // The refusal itself is read from standard error; standard output is printed only to help
        // diagnose a wrong exit status.
        EXPECT_EQ(result.exit, 1) << result.out;
        EXPECT_THAT(result.err, HasSubstr(refusal.says));
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(Memory(DeviceKind::Keyboard), memory);
    }
    // With --json a refusal still yields a parsed answer on standard output, with ok false and the
    // same status 1.
    const CtlResult json = Ctl({"--json", "profile", "select", "nope"});
    EXPECT_EQ(json.json["ok"], false);
    EXPECT_EQ(json.json["status"], 1);
}

TEST_F(CtlProfileTest, NoFiftyFirstProfileIsCreated) {
    // Fifty profiles from an earlier run.
    std::filesystem::create_directories(Folder());
    Json::Value list(Json::objectValue);
    for (int i = 0; i < 50; ++i) {
        Json::Value entry(Json::objectValue);
        entry["profilename"] = "p" + std::to_string(i + 1);
        char id[32];
        // The three-digit suffix of i keeps each identifier, and so each file name, distinct.
        std::snprintf(id, sizeof id, "2024_01_01_00_00_00_%03d", i);
        entry["profileUUID"] = id;
        entry["profileislink"] = 0;
        entry["profilelinkmame"] = "";
        list["profilelist"].append(entry);
    }
    list["profileselect"] = 0;
    WriteJson(Folder() / "ProfileList.ini", list);
    // Start's first command waits until the device has been read, so the snapshot below includes
    // whatever the program saved at startup.
    Start({DeviceKind::Keyboard});
    const std::map<std::string, std::string> before = Files();

    const CtlResult result = Ctl({"profile", "new"});
    EXPECT_EQ(result.exit, 1);
    EXPECT_THAT(result.err, HasSubstr("has 50 profiles, the most that can be created"));
    EXPECT_EQ(Files(), before);
    // The refused "new" must leave the list at fifty entries.
    EXPECT_EQ(NamesOf(CtlJson({"profile", "list"})).size(), 50u);
}

TEST_F(CtlProfileTest, TheMouseSwitchesProfilesToo) {
    Start({DeviceKind::Mouse});
    CtlJson({"profile", "new", "Aim"});
    // The mouse has its own folder, so the helper is given "mouse" explicitly.
    ChangeLight("Aim", "mouse", 1, 0, 0, 255);
    const std::vector<std::uint8_t> first = Memory(DeviceKind::Mouse);

    const Json::Value selected = CtlJson({"profile", "select", "Aim"});
    EXPECT_EQ(selected["result"]["device"], "mouse");
    EXPECT_EQ(selected["result"]["current"], "Aim");
    EXPECT_NE(Memory(DeviceKind::Mouse), first);
    CtlJson({"profile", "select", "Profile1"});
    // Switching back to Profile1 must restore the mouse's memory byte for byte.
    EXPECT_EQ(Memory(DeviceKind::Mouse), first);
}

}  // namespace
}  // namespace korvan::e2e
