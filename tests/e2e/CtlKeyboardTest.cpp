// korvanctl's keyboard commands against the running program and the simulator: each change in
// the keyboard's memory and in the profile file, refusals with their messages and nothing changed.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "CtlSession.h"

namespace korvan::e2e {
namespace {

using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;
using devsim::DeviceKind;
using devsim::MemoryArea;

// The identity code the keyboard reports for a key: its own key code.
const std::map<std::string, Bytes> kIdentity = {
    {"Esc", {0x20, 0, 0x29}},   {"F1", {0x20, 0, 0x3A}}, {"F2", {0x20, 0, 0x3B}},
    {"F3", {0x20, 0, 0x3C}},    {"F4", {0x20, 0, 0x3D}}, {"F5", {0x20, 0, 0x3E}},
    {"F6", {0x20, 0, 0x3F}},    {"A", {0x20, 0, 0x04}},  {"B", {0x20, 0, 0x05}},
    {"Caplk", {0x20, 0, 0x39}},
};
// Key indices of the keyboard's standard key table, for the profile's key list.
const std::map<std::string, int> kKeyIndex = {
    {"Esc", 0}, {"F1", 1}, {"F2", 2}, {"F3", 3}, {"F4", 4},
    {"F5", 5},  {"F6", 6}, {"A", 64}, {"B", 89}, {"Caplk", 63},
};

// Packs a 3-byte code big-endian into one int, the form of korvanctl's "code" field and the
// profile's Assignment. For example, {0x30, 0xE9, 0x00} gives 48 × 65536 + 233 × 256 = 3205376. It
// reads three bytes without a size check, so callers must pass codes of that length.
int Packed(const Bytes& code) {
    return code[0] * 65536 + code[1] * 256 + code[2];
}

// Fixture for the keyboard commands. It reads the simulated keyboard's memory areas and the
// profile file the program writes under the test home, so each test can check both ends of one
// korvanctl command.
class CtlKeyboardTest : public CtlTest {
  protected:
    std::filesystem::path KeyboardFolder() const {
        return home.Root() / "data" / "KORVAN K7" / "keyboard";
    }

    // The library's macros, each with `events` presses and releases of a key.
    void WriteMacros(const std::vector<std::pair<std::string, int>>& macros) {
        // WriteMacros runs before Start in the tests that use it, so the library is in place when
        // the program comes up. The folder is created first because ofstream makes no folders and
        // the files would fail to open.
        std::filesystem::create_directories(KeyboardFolder());
        std::ofstream list(KeyboardFolder() / "macro.config");
        list << R"({"MacroInfo":[)";
        for (std::size_t i = 0; i < macros.size(); ++i) {
            // Each macro gets a Guid built from a fixed prefix plus its index. The same Guid names
            // its .mac file, which keeps macro.config and the event files paired one to one.
            const std::string id = "2024_01_01_00_00_00_00" + std::to_string(i);
            list << (i ? "," : "") << R"({"MacroName":")" << macros[i].first << R"(","Guid":")"
                 << id << R"("})";
            std::ofstream mac(KeyboardFolder() / (id + ".mac"));
            mac << R"({"Version":64,"Events":[)";
            // Events alternate, starting with "down" at e = 0. An odd count, such as Burst's 3,
            // ends on a press with no release.
            for (int e = 0; e < macros[i].second; ++e)
                mac << (e ? "," : "") << R"({"Action":")" << (e % 2 ? "up" : "down")
                    << R"(","Button":4,"Type":10,"Delay":"20"})";
            mac << "]}";
        }
        list << "]}";
    }

    Bytes Memory(MemoryArea area) const {
        // Yields an empty vector when the simulator has no dump for the area, so the comparisons
        // below fail instead of throwing.
        return sim.DumpMemory(DeviceKind::Keyboard, area).value_or(Bytes{});
    }

    // The 3 bytes of a key's position in a key map.
    Bytes CodeOnKeyboard(MemoryArea area, const std::string& key) const {
        // Finds the key's slot by its identity code rather than by a fixed index. It walks the
        // identity map in 3-byte steps and, where an entry equals kIdentity[key], returns the same
        // 3 bytes of the other map. It returns empty when nothing matches or either map is too
        // short; kIdentity.at throws for a key not listed there.
        const Bytes identity = Memory(MemoryArea::IdentityMap);
        const Bytes map = Memory(area);
        const Bytes& wanted = kIdentity.at(key);
        for (std::size_t p = 0; p + 3 <= identity.size() && p + 3 <= map.size(); p += 3)
            if (Bytes(identity.begin() + static_cast<std::ptrdiff_t>(p),
                      identity.begin() + static_cast<std::ptrdiff_t>(p + 3)) == wanted)
                return Bytes(map.begin() + static_cast<std::ptrdiff_t>(p),
                             map.begin() + static_cast<std::ptrdiff_t>(p + 3));
        return {};
    }

    // Byte `offset` of the settings block in use.
    int BlockByte(std::size_t offset) const {
        const Bytes config = Memory(MemoryArea::Config);
        if (config.empty()) return -1;
        // The first byte of the config dump picks the 40-byte settings block in use. With byte 0
        // equal to 1, offset 22 reads byte 62. The value -1 stands for an empty dump or an offset
        // past its end, and no stored byte can equal it.
        const std::size_t at = config[0] * std::size_t{40} + offset;
        return at < config.size() ? config[at] : -1;
    }

    std::filesystem::path ProfileFile() const {
        // Takes the first ".Json" entry the listing yields (the extension compare is
        // case-sensitive), or an empty path when there is none. directory_iterator throws if the
        // keyboard folder is absent.
        for (const auto& entry : std::filesystem::directory_iterator(KeyboardFolder()))
            if (entry.path().extension() == ".Json") return entry.path();
        return {};
    }
    std::string ProfileText() const {
        std::stringstream text;
        text << std::ifstream(ProfileFile()).rdbuf();
        return text.str();
    }
    Json::Value Profile() const {
        Json::Value root;
        std::istringstream in(ProfileText());
        Json::CharReaderBuilder builder;
        std::string errors;
        // Parse errors are ignored. A missing or broken file leaves root null, so the lookups
        // below give null values and the checks fail.
        Json::parseFromStream(builder, in, &root, &errors);
        return root["Device"][0];
    }
    Json::Value KeyInProfile(const std::string& key) const {
        // kKeyIndex gives the key's slot in KeyList, which is a different order from the identity
        // map's.
        return Profile()["KeyList"][kKeyIndex.at(key)];
    }
};

TEST_F(CtlKeyboardTest, EachCategoryEndsInTheKeyMapAndTheProfile) {
    Start({DeviceKind::Keyboard});
    struct Case {
        std::string key;
        std::vector<std::string> words;
        Bytes code;
        std::string category;
        std::string value;
    } cases[] = {
        {"F1", {"media", "volume-up"}, {0x30, 0xE9, 0x00}, "media", "volume-up"},
        {"A", {"combination", "ctrl+c"}, {0x20, 0x10, 0x06}, "combination", "copy"},
        {"capslock", {"disabled"}, {0x20, 0, 0}, "key", "disabled"},
        {"b", {"key", "esc"}, {0x20, 0, 0x29}, "key", "Esc"},
        {"F2", {"system", "sleep"}, {0x40, 0x02, 0}, "system", "sleep"},
        {"F3", {"wheel", "down", "3", "2", "5"}, {0x12, 0x25, 0xFD}, "wheel", "down 3 2 5"},
        {"F4", {"hwheel", "right", "3", "2", "5"}, {0x11, 0x25, 0x83}, "hwheel", "right 3 2 5"},
        {"F5", {"mouse", "right"}, {0x10, 0x02, 0}, "mouse", "right"},
        {"F6", {"fire", "50", "2"}, {0x14, 50, 2}, "fire", "50 2"},
    };
    // All cases run against one running program, so each later case sees the changes made by the
    // ones before it. No two cases touch the same key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " " + c.category);
        std::vector<std::string> args{"key", "set", c.key};
        args.insert(args.end(), c.words.begin(), c.words.end());
        const Json::Value answer = CtlJson(args);
        EXPECT_EQ(answer["result"]["category"].asString(), c.category);
        EXPECT_EQ(answer["result"]["value"].asString(), c.value);
        EXPECT_EQ(answer["result"]["code"].asInt(), Packed(c.code));
        // The name korvanctl answers with drives both lookups, so an input such as "b" or
        // "capslock" still finds its kIdentity and kKeyIndex entries under the answered name.
        const std::string name = answer["result"]["key"].asString();
        EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, name), c.code);
        // The profile must hold the same packed code as the keyboard's key map.
        EXPECT_EQ(KeyInProfile(name)["Assignment"].asInt(), Packed(c.code));
    }

    // Reset gives F1 its own key back, on the keyboard and in the profile.
    const Json::Value reset = CtlJson({"key", "reset", "F1"});
    EXPECT_EQ(reset["result"]["category"].asString(), "default");
    EXPECT_TRUE(reset["result"]["default"].asBool());
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, "F1"), kIdentity.at("F1"));
    // The two profile fields are compared with each other, so the test need not know the default
    // value itself.
    EXPECT_EQ(KeyInProfile("F1")["Assignment"], KeyInProfile("F1")["DefaultAssignment"]);

    // What key get reports, and its human form.
    const Json::Value got = CtlJson({"key", "get", "a"});
    // Lower-case "a" is answered as "A", and the combination set above is reported by the name
    // "copy".
    EXPECT_EQ(got["result"]["key"].asString(), "A");
    EXPECT_EQ(got["result"]["layer"].asString(), "base");
    EXPECT_EQ(got["result"]["value"].asString(), "copy");
    EXPECT_EQ(Ctl({"key", "get", "F2"}).out, "F2: system sleep\n");
}

TEST_F(CtlKeyboardTest, TheFnLayerIsEditedApartFromTheBaseLayer) {
    Start({DeviceKind::Keyboard});
    EXPECT_EQ(CtlJson({"fn-layer", "on"})["result"]["value"], true);
    EXPECT_TRUE(Profile()["FnKeysetFlag"].asBool());
    // With the Fn layer on, key set writes to the Fn key map instead of the base map.
    const Json::Value answer = CtlJson({"key", "set", "B", "key", "Esc"});
    EXPECT_EQ(answer["result"]["layer"].asString(), "fn");
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::FnKeyMap, "B"), kIdentity.at("Esc"));
    // The base map keeps B's own code, so the two layers live in separate memory areas.
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, "B"), kIdentity.at("B"));
    EXPECT_EQ(KeyInProfile("B")["FnAssignment"].asInt(), Packed(kIdentity.at("Esc")));

    // Esc has its own Fn function on this keyboard.
    const CtlResult fixed = Ctl({"key", "set", "Esc", "media", "mute"});
    EXPECT_EQ(fixed.exit, 1);
    EXPECT_THAT(fixed.err, HasSubstr("fixed function on the Fn layer"));

    // Turning the layer off through "settings set" reaches the same flag that "fn-layer" set.
    EXPECT_EQ(CtlJson({"settings", "set", "fn-layer", "off"})["result"]["value"], false);
    EXPECT_FALSE(Profile()["FnKeysetFlag"].asBool());
    // With the layer off, key get reads the base layer, where B was never changed.
    EXPECT_EQ(CtlJson({"key", "get", "B"})["result"]["category"].asString(), "default");
}

TEST_F(CtlKeyboardTest, SettingsReachTheSettingsBlockAndTheProfile) {
    Start({DeviceKind::Keyboard});
    // The stored value is what the profile and the settings block hold, not what was typed. 500 Hz
    // is stored as 2 and 125 Hz as 0, while repeat-rate 40 is stored as 40.
    struct Case {
        std::vector<std::string> args;
        Json::Value value;
        std::string stage;  // in the profile's SystemStages
        int stored;
        int blockByte;  // -1: kept in the profile only
    } cases[] = {
        {{"polling-rate", "500"}, 500, "PollingRate", 2, 22},
        {{"win-lock", "on"}, true, "WinFlag", 1, 21},
        {{"settings", "set", "w-mode", "on"}, true, "WFlag", 1, 19},
        {{"settings", "set", "6-key", "on"}, true, "Key6Flag", 1, 20},
        {{"settings", "set", "report-rate", "125"}, 125, "PollingRate", 0, 22},
        {{"settings", "set", "repeat-delay", "750"}, 750, "RepeatDelay", 2, -1},
        {{"settings", "set", "repeat-rate", "40"}, 40, "Repeat", 40, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(CtlJson(c.args)["result"]["value"], c.value);
        EXPECT_EQ(Profile()["SystemStages"][c.stage].asInt(), c.stored);
        if (c.blockByte >= 0) {
            EXPECT_EQ(BlockByte(static_cast<std::size_t>(c.blockByte)), c.stored);
        }
    }
    // report-rate ran after polling-rate and writes the same PollingRate stage, so the final
    // polling rate reads 125.
    const Json::Value all = CtlJson({"settings", "get"})["result"]["settings"];
    EXPECT_EQ(all["polling-rate"], 125);
    EXPECT_EQ(all["win-lock"], true);
    EXPECT_EQ(all["repeat-delay"], 750);
    EXPECT_EQ(all["fn-layer"], false);
    // With no value given, win-lock prints its current state instead of changing it.
    EXPECT_EQ(Ctl({"win-lock"}).out, "win-lock: on\n");
}

// Firmware whose replies echo only the command code, as much as the protocol promises: the
// program reads the keyboard and its changes reach the keyboard all the same.
class CtlKeyboardCommandEchoTest : public CtlKeyboardTest {
  protected:
    // echo is set in the constructor so it is already in place when the test body calls Start.
    CtlKeyboardCommandEchoTest() { echo = devsim::EchoStyle::Command; }
};

TEST_F(CtlKeyboardCommandEchoTest, ALightAndAKeyReachTheKeyboard) {
    Start({DeviceKind::Keyboard});
    CtlJson({"light", "set", "--mode", "wave", "--brightness", "2", "--colour", "#12AB34"});
    // Offsets 2, 6 and 8 are the brightness, red and blue bytes of the light fields. With colour
    // #12AB34, red is 0x12 and blue is 0x34.
    EXPECT_EQ(BlockByte(2), 2);
    EXPECT_EQ(BlockByte(6), 0x12);
    EXPECT_EQ(BlockByte(8), 0x34);
    CtlJson({"key", "set", "F1", "media", "volume-up"});
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, "F1"), (Bytes{0x30, 0xE9, 0x00}));
    EXPECT_EQ(CtlJson({"key", "get", "F1"})["result"]["value"].asString(), "volume-up");
}

TEST_F(CtlKeyboardTest, AMacroAssignedGoesToTheMacroMemoryAndTheKeyMap) {
    WriteMacros({{"Combo", 2}, {"Burst", 3}});
    Start({DeviceKind::Keyboard});
    const Json::Value answer = CtlJson({"macro", "assign", "burst", "F1", "--repeat", "5"});
    EXPECT_EQ(answer["result"]["category"].asString(), "macro");
    EXPECT_EQ(answer["result"]["macro"].asString(), "Burst");
    EXPECT_EQ(answer["result"]["value"].asString(), "Burst repeat 5");
    // The library's macro 1 is the only one used: number 0 on the keyboard.
    EXPECT_EQ(KeyInProfile("F1")["Assignment"].asInt(), Packed({0x71, 1, 5}));
    // Only the middle byte differs from the profile's code: library index 1 there, keyboard number
    // 0 here. The 5 from --repeat is the last byte in both.
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, "F1"), (Bytes{0x71, 0, 5}));
    const Bytes image = Memory(MemoryArea::Macro);
    // This guards the slices below, which read up to byte 26.
    ASSERT_GE(image.size(), 34u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 6), (Bytes{0xAA, 0x55, 34, 0, 1, 0}));
    EXPECT_EQ(Bytes(image.begin() + 22, image.begin() + 26), (Bytes{20, 0, 0x8A, 4}));

    // Through key set, with a run mode.
    CtlJson({"key", "set", "F2", "macro", "combo", "mode", "2"});
    // Combo is library macro 0, yet its middle byte on the keyboard is 1, because Burst already
    // holds number 0. The profile keeps the library index 0.
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, "F2"), (Bytes{0x70, 1, 1}));
    EXPECT_EQ(KeyInProfile("F2")["Assignment"].asInt(), Packed({0x70, 0, 1}));
}

TEST_F(CtlKeyboardTest, RefusalsSayWhyAndChangeNothing) {
    // A single macro of 600 events, which the keyboard refuses below with "did not fit".
    WriteMacros({{"Huge", 600}});
    Start({DeviceKind::Keyboard});
    // One change is made first, so the snapshots hold a state the refusals could disturb.
    CtlJson({"key", "set", "F1", "media", "mute"});
    const Bytes map = Memory(MemoryArea::KeyMap);
    const Bytes config = Memory(MemoryArea::Config);
    const Bytes macros = Memory(MemoryArea::Macro);
    const std::string profile = ProfileText();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"key", "set", "Foo", "media", "mute"}, "unknown key 'Foo'"},
        {{"key", "set", "F1", "colour", "red"}, "unknown category 'colour'"},
        {{"key", "set", "F1", "media", "loud"}, "unknown value 'loud' for 'media'"},
        {{"key", "set", "F1", "wheel", "down", "300"}, "out of range"},
        {{"key", "set", "F1", "dpi"}, "the mouse's"},
        {{"key", "set", "Fn", "media", "mute"}, "the Fn key keeps its function"},
        {{"polling-rate", "300"}, "name 125, 250, 500 or 1000 Hz"},
        {{"win-lock", "maybe"}, "name on or off"},
        {{"settings", "set", "volume", "3"}, "unknown setting 'volume'"},
        {{"macro", "assign", "Nope", "F1"}, "no macro is named 'Nope'"},
        {{"macro", "assign", "Huge", "F1"}, "did not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CtlResult result = Ctl(c.args);
        EXPECT_EQ(result.exit, 1) << result.out;
        EXPECT_THAT(result.err, HasSubstr(c.message));
    }
    // After every refusal, each memory area and the profile text must match the snapshots byte for
    // byte.
    EXPECT_EQ(Memory(MemoryArea::KeyMap), map);
    EXPECT_EQ(Memory(MemoryArea::Config), config);
    EXPECT_EQ(Memory(MemoryArea::Macro), macros);
    EXPECT_EQ(ProfileText(), profile);
}

TEST_F(CtlKeyboardTest, AKeyboardPageNotOnScreenIsWorkedAllTheSame) {
    // The mouse came first and keeps the window: the keyboard's page is not shown.
    Start({DeviceKind::Mouse});
    // The keyboard is plugged in after the mouse, and the test waits until the program shows it
    // before addressing it with --device.
    ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, devsim::Route::Cable));
    ASSERT_TRUE(program->WaitForLine(ShownLine(DeviceKind::Keyboard), kDeadline));
    CtlJson({"--device", "keyboard", "key", "set", "F1", "media", "mute"});
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, "F1"), (Bytes{0x30, 0xE2, 0}));
    EXPECT_EQ(CtlJson({"--device", "keyboard", "polling-rate", "250"})["result"]["value"], 250);
    // 250 Hz is stored as 1, between 125's 0 and 500's 2 seen in the settings test.
    EXPECT_EQ(BlockByte(22), 1);
}

TEST_F(CtlKeyboardTest, KeyNamesListKeysAndCategories) {
    Start({DeviceKind::Keyboard});
    const Json::Value names = CtlJson({"key", "names"})["result"];
    std::vector<std::string> keys;
    for (const Json::Value& key : names["keys"]) keys.push_back(key["name"].asString());
    // Only these keys must be present; the full list may hold more.
    EXPECT_THAT(keys, ::testing::IsSupersetOf({"Esc", "F1", "A", "Caplk", "Space"}));
    std::vector<std::string> categories;
    for (const Json::Value& category : names["categories"])
        categories.push_back(category["name"].asString());
    // ElementsAre fixes both the set of categories and their order.
    EXPECT_THAT(categories,
                ::testing::ElementsAre("default", "mouse", "hwheel", "wheel", "fire", "key",
                                       "media", "system", "macro", "combination"));
}

}  // namespace
}  // namespace korvan::e2e
