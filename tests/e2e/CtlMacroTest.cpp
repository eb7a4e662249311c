// korvanctl's macro commands against the running program and the simulator.
#include <gmock/gmock.h>
#include <json/writer.h>

#include <fstream>
#include <map>
#include <sstream>

#include "CtlSession.h"

namespace korvan::e2e {
namespace {

using devsim::DeviceKind;
using ::testing::HasSubstr;

// Reads in binary mode so the bytes compared against the library's files are exact, with no
// newline translation.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates any missing parent folders first, so tests can write into Outside(...) or Library()
// before anything else has made them.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// An empty indentation makes the writer put the whole value on one line, which lets a test compare
// an event with a fixed string such as ["key","A","up",50].
std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Builds one event of a macro file; Delay is kept as a string, as the files hold it, while Button
// and Type are numbers.
Json::Value Event(const char* action, int button, int type, const std::string& delay) {
    Json::Value event(Json::objectValue);
    event["Action"] = action;
    event["Button"] = button;
    event["Type"] = type;
    event["Delay"] = delay;
    return event;
}

// The name and id written here are the file's own; the library may store the macro under others,
// as the round-trip test shows.
std::string MacroFile(const std::string& name, const std::string& id, const Json::Value& events) {
    Json::Value document(Json::objectValue);
    document["MacroName"] = name;
    document["Guid"] = id;
    document["Events"] = events;
    document["Version"] = 64;
    return Compact(document);
}

// `count` events pressing and releasing one key, each with `delay`.
Json::Value KeyPresses(int count, int usage, const std::string& delay) {
    Json::Value events(Json::arrayValue);
    // Even indices press and odd ones release, so an even count ends released. Every event is type
    // 10, which `macro show` reports as "key", and usage 4 shows as "A". For example,
    // KeyPresses(2, 5, "7") gives a down and an up, 14 ms in all.
    for (int i = 0; i < count; ++i) events.append(Event(i % 2 ? "up" : "down", usage, 10, delay));
    return events;
}

class CtlMacroTest : public CtlTest {
  protected:
    // One entry of the seeded library. The list file always gets its name and id, but the .mac
    // file is written only when events is not null.
    struct Macro {
        std::string name;
        std::string id;
        Json::Value events;  // null: the macro has no file yet
    };

    // The keyboard's macro library in the private home.
    std::filesystem::path Library() const {
        // Seed, Snapshot and the export checks all read and write this one folder.
        return home.Root() / "data" / "KORVAN K7" / "keyboard";
    }
    // Files here lie outside the library, so imported and exported files stay apart from the
    // program's own.
    std::filesystem::path Outside(const std::string& name) const {
        return home.Root() / "outside" / name;
    }

    // Writes the list file and the macro files before the program starts.
    void Seed(const std::vector<Macro>& macros) {
        Json::Value list(Json::objectValue);
        list["MacroInfo"] = Json::Value(Json::arrayValue);
        for (const Macro& macro : macros) {
            Json::Value entry(Json::objectValue);
            entry["MacroName"] = macro.name;
            entry["Guid"] = macro.id;
            list["MacroInfo"].append(entry);
            // A macro with null events is listed but has no file, which is how "Fresh" earns its
            // "has no saved events" refusal and how the full library stays small.
            if (!macro.events.isNull())
                WriteBytes(Library() / (macro.id + ".mac"),
                           MacroFile(macro.name, macro.id, macro.events));
        }
        // The list is written after the loop, so its entries follow the order of `macros`; `macro
        // list` reports them in that order, as ListedNames shows in the refusal test.
        WriteBytes(Library() / "macro.config", Compact(list));
    }

    // Every file of the library with its bytes.
    std::map<std::string, std::string> Snapshot() const {
        // A sorted map keyed by file name lets two snapshots be compared with ==, so any file a
        // refused command added, removed or changed shows up.
        std::map<std::string, std::string> files;
        // Only regular files directly in the folder are taken; subfolders are not entered.
        for (const auto& entry : std::filesystem::directory_iterator(Library()))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = ReadBytes(entry.path());
        return files;
    }

    // Names from the JSON form of `macro list`, in its order and with duplicates kept, so two
    // macros called "Twin" appear twice.
    std::vector<std::string> ListedNames() {
        std::vector<std::string> names;
        const Json::Value answer = CtlJson({"macro", "list"});
        for (const Json::Value& macro : answer["result"]["macros"])
            names.push_back(macro["name"].asString());
        return names;
    }
};

TEST_F(CtlMacroTest, ImportListShowExportRoundTrip) {
    // The seeded "Combo" holds two events of 7 ms each, which `macro list` reports below as
    // durationMs 14.
    Seed({{"Combo", "2026_01_01_00_00_00_001", KeyPresses(2, 5, "7")}});
    Start({DeviceKind::Keyboard});
    Json::Value events(Json::arrayValue);
    events.append(Event("down", 0x02, 9, "10"));  // left Shift
    events.append(Event("down", 4, 10, "300"));   // A
    events.append(Event("up", 4, 10, "0"));
    events.append(Event("down", 1, 1, "20"));  // left button
    events.append(Event("down", 12, 4, "5"));  // 12 to the left
    events.append(Event("up", 7, 3, "1"));     // a kind without a name
    // Neither the file's MacroName nor its id "../elsewhere" is kept: the checks below expect the
    // library's name and an id the program chose.
    const std::string bytes = MacroFile("Recorded elsewhere", "../elsewhere", events);
    WriteBytes(Outside("Combo.mac"), bytes);

    // The name is taken: the page's rule gives the import a suffix.
    const Json::Value imported = CtlJson({"macro", "import", Outside("Combo.mac").string()});
    // The name comes from the file name "Combo.mac", not from the MacroName inside it; "Combo" is
    // taken, so the import becomes "Combo_1".
    EXPECT_EQ(imported["result"]["name"], "Combo_1");
    EXPECT_EQ(imported["result"]["events"], 6);
    // The duration is the sum of the delays: 10 + 300 + 0 + 20 + 5 + 1 = 336 ms.
    EXPECT_EQ(imported["result"]["durationMs"], 336);
    // The program chooses the id, so the later checks read it from the answer instead of naming
    // it.
    const std::string id = imported["result"]["id"].asString();
    // The library keeps the events as the page writes them, under its own name and id.
    Json::Value stored;
    // Parsed values are compared rather than bytes, so formatting may differ, but events, Version,
    // the name "Combo_1" and the new id must all match.
    ASSERT_TRUE(Json::Reader().parse(ReadBytes(Library() / (id + ".mac")), stored));
    Json::Value expected;
    ASSERT_TRUE(Json::Reader().parse(MacroFile("Combo_1", id, events), expected));
    EXPECT_EQ(stored, expected);
    EXPECT_THAT(ReadBytes(Library() / "macro.config"), HasSubstr("Combo_1"));

    const Json::Value list = CtlJson({"macro", "list"})["result"]["macros"];
    // The seeded macro comes first and the import is appended after it.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["name"], "Combo");
    EXPECT_EQ(list[0]["events"], 2);
    EXPECT_EQ(list[0]["durationMs"], 14);
    EXPECT_EQ(list[1]["id"], id);

    const Json::Value shown = CtlJson({"macro", "show", "Combo_1"})["result"];
    Json::Reader reader;
    // Each shown event is [kind, what, action, delay]. Type 9 usage 2 shows as LShift and type 10
    // usage 4 as A. Type 1 shows as the button "left". Type 4 becomes a move whose distance, 12,
    // stands in the action's place. A type without a name shows as "type:usage".
    ASSERT_TRUE(reader.parse(R"([["key","LShift","down",10],["key","A","down",300],
        ["key","A","up",0],["button","left","down",20],["move","left",12,5],
        ["other","3:7","up",1]])",
                             expected));
    EXPECT_EQ(shown["events"], expected);
    const CtlResult human = Ctl({"macro", "show", "Combo_1"});
    EXPECT_EQ(human.exit, 0);
    // The human form heads the listing with name, count and total duration, then writes one line
    // per event ending in its delay.
    EXPECT_THAT(human.out, HasSubstr("Combo_1  (6 events, 336 ms)\nkey LShift down, 10 ms\n"));
    EXPECT_THAT(human.out, HasSubstr("move left 12, 5 ms\n"));

    // The page's export copies the macro file as it is.
    std::filesystem::create_directories(Outside("out"));
    // The output folder is made beforehand, because exporting into a missing folder is refused in
    // the next test.
    const Json::Value exported =
        CtlJson({"macro", "export", "Combo_1", Outside("out/copy.mac").string()});
    EXPECT_EQ(exported["result"]["file"], Outside("out/copy.mac").string());
    // Export copies bytes, so the copy must equal the library's file exactly.
    EXPECT_EQ(ReadBytes(Outside("out/copy.mac")), ReadBytes(Library() / (id + ".mac")));
    // The library's own file is exported the same way.
    CtlJson({"macro", "export", "Combo", Outside("out/combo.mac").string()});
    EXPECT_EQ(ReadBytes(Outside("out/combo.mac")),
              ReadBytes(Library() / "2026_01_01_00_00_00_001.mac"));
}

TEST_F(CtlMacroTest, RefusalsSayWhyAndChangeNothing) {
    // Two macros share the name "Twin" to make a name ambiguous, and "Fresh" is listed without a
    // file.
    Seed({{"Combo", "2026_01_01_00_00_00_001", KeyPresses(2, 4, "50")},
          {"Twin", "2026_01_01_00_00_00_002", KeyPresses(4, 4, "1")},
          {"Twin", "2026_01_01_00_00_00_003", KeyPresses(6, 4, "1")},
          {"Fresh", "2026_01_01_00_00_00_004", Json::Value()}});
    Start({DeviceKind::Keyboard});
    // Each outside file fails import in its own way: cut-off JSON, no bytes at all, an array where
    // an object belongs, a 70000 ms delay, and 5 MiB of spaces.
    WriteBytes(Outside("damaged.mac"), R"({"Events":[{"Action":"down")");
    WriteBytes(Outside("empty.mac"), "");
    WriteBytes(Outside("list.mac"), "[1,2,3]");
    WriteBytes(Outside("range.mac"), MacroFile("R", "r", KeyPresses(2, 4, "70000")));
    WriteBytes(Outside("big.mac"), std::string(5 * 1024 * 1024, ' '));
    // A plain file named "blocker" makes blocker/x.mac impossible to create.
    WriteBytes(Outside("blocker"), "a file where a folder should be");
    // Taken after Start, so the comparison at the end covers only what the refused commands could
    // have changed.
    const auto before = Snapshot();

    struct Case {
        std::vector<std::string> args;
        std::vector<const char*> says;
    };
    // Every malformed file is refused with this same wording.
    const std::string importFailed = "is not a macro this program can use";
    // Each case lists phrases that must all appear on stderr. Lookup by name keeps case, so
    // "combo" does not find "Combo".
    const std::vector<Case> cases = {
        {{"macro", "show", "Nope"}, {"no macro 'Nope': korvanctl macro list shows them"}},
        {{"macro", "show", "combo"}, {"no macro 'combo'"}},
        {{"macro", "export", "Nope", Outside("x.mac").string()}, {"no macro 'Nope'"}},
        {{"macro", "show", "Twin"},
         {"several macros are named 'Twin'", "2026_01_01_00_00_00_002", "give the id"}},
        {{"macro", "import", Outside("damaged.mac").string()},
         {"cannot import", "damaged.mac", importFailed.c_str()}},
        {{"macro", "import", Outside("empty.mac").string()}, {importFailed.c_str()}},
        {{"macro", "import", Outside("list.mac").string()}, {importFailed.c_str()}},
        {{"macro", "import", Outside("range.mac").string()}, {importFailed.c_str()}},
        {{"macro", "import", Outside("big.mac").string()}, {importFailed.c_str()}},
        {{"macro", "import", Outside("missing.mac").string()},
         {"no file", "missing.mac", "name an existing .mac file"}},
        {{"macro", "export", "Combo", Outside("nowhere/x.mac").string()},
         {"cannot export macro 'Combo'", "could not be written", "Choose another folder"}},
        {{"macro", "export", "Combo", Outside("blocker/x.mac").string()}, {"could not be written"}},
        {{"macro", "export", "Fresh", Outside("fresh.mac").string()},
         {"has no saved events", "record its events"}},
    };
    for (const Case& c : cases) {
        const CtlResult result = Ctl(c.args);
        // Every refusal exits with 1; the arguments and stdout are printed to show which case
        // failed.
        EXPECT_EQ(result.exit, 1) << ::testing::PrintToString(c.args) << result.out;
        for (const char* said : c.says)
            EXPECT_THAT(result.err, HasSubstr(said)) << ::testing::PrintToString(c.args);
    }
    // No refusal left a trace: the library is byte for byte as before, the missing folder was not
    // created, and no export file was left behind.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(std::filesystem::exists(Outside("nowhere")));
    EXPECT_FALSE(std::filesystem::exists(Outside("fresh.mac")));
    // The list still holds all four in seeded order, duplicates included.
    EXPECT_THAT(ListedNames(), ::testing::ElementsAre("Combo", "Twin", "Twin", "Fresh"));

    // The JSON form of a refusal; and a name shared by two macros is told apart by the id.
    const CtlResult json = Ctl({"--json", "macro", "show", "Nope"});
    // The refusal also reports itself inside the JSON, with ok false and the same status 1.
    EXPECT_EQ(json.json["ok"], false);
    EXPECT_EQ(json.json["status"], 1);
    EXPECT_THAT(json.json["error"].asString(), HasSubstr("no macro 'Nope'"));
    // Id 003 picks the six-event "Twin", which the name alone could not.
    EXPECT_EQ(CtlJson({"macro", "show", "2026_01_01_00_00_00_003"})["result"]["events"].size(), 6u);
}

TEST_F(CtlMacroTest, AFullLibraryTakesNoImport) {
    // Fifty macros with null events are listed only, with no .mac files.
    std::vector<Macro> macros;
    for (int i = 0; i < 50; ++i)
        macros.push_back({"m" + std::to_string(i), "2026_01_01_00_00_01_" + std::to_string(100 + i),
                          Json::Value()});
    Seed(macros);
    Start({DeviceKind::Keyboard});
    WriteBytes(Outside("Extra.mac"), MacroFile("Extra", "x", KeyPresses(2, 4, "5")));
    const auto before = Snapshot();
    const CtlResult result = Ctl({"macro", "import", Outside("Extra.mac").string()});
    EXPECT_EQ(result.exit, 1);
    // The refusal names the library's limit of 50.
    EXPECT_THAT(result.err, HasSubstr("The library holds 50 macros"));
    // Nothing is written, even though Extra.mac itself is a valid macro.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(ListedNames().size(), 50u);
}

TEST_F(CtlMacroTest, TheLongestMacrosThroughShow) {
    // 4000 events is the most the page holds. Recorded typing fits the bus's one datagram; the
    // longest names with the longest delays do not, and the refusal says to export instead.
    Seed({{"Typing", "2026_01_01_00_00_00_001", KeyPresses(4000, 4, "50")},
          {"Heavy", "2026_01_01_00_00_00_002", KeyPresses(4000, 0x2A, "65535")}});
    Start({DeviceKind::Keyboard});
    // The JSON form shows all 4000 events.
    const Json::Value typing = CtlJson({"macro", "show", "Typing"})["result"];
    ASSERT_EQ(typing["events"].size(), 4000u);
    // 4000 events of 50 ms each make 200000 ms.
    EXPECT_EQ(typing["durationMs"], 200000);
    // Index 3999 is odd, so the last event is a release.
    EXPECT_EQ(Compact(typing["events"][3999]), R"(["key","A","up",50])");
    EXPECT_EQ(Ctl({"macro", "show", "Typing"}).exit, 0);

    // Same count as "Typing", but longer names and delays make the answer too large, and the
    // refusal points to export.
    const CtlResult heavy = Ctl({"macro", "show", "Heavy"});
    EXPECT_EQ(heavy.exit, 1);
    EXPECT_THAT(heavy.err, HasSubstr("macro 'Heavy' has 4000 events, too many to show here: "
                                     "korvanctl macro export 'Heavy' <file>"));
    const std::filesystem::path out = Outside("heavy.mac");
    std::filesystem::create_directories(out.parent_path());
    CtlJson({"macro", "export", "Heavy", out.string()});
    // Export still works where show refused, giving a byte-exact copy.
    EXPECT_TRUE(ReadBytes(out) == ReadBytes(Library() / "2026_01_01_00_00_00_002.mac"));
    const Json::Value list = CtlJson({"macro", "list"})["result"]["macros"];
    ASSERT_EQ(list.size(), 2u);
    // The list still reports the count for a macro too large to show.
    EXPECT_EQ(list[1]["events"], 4000);
}

}  // namespace
}  // namespace korvan::e2e
