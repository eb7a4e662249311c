// korvanctl's light commands against the running program and the simulator: each change ends in
// the simulated device's settings block and in the profile file, refusals change neither.
#include <gmock/gmock.h>
#include <json/reader.h>

#include <fstream>
#include <sstream>

#include "CtlSession.h"
#include "TestFiles.h"

namespace korvan::e2e {
namespace {

using devsim::DeviceKind;
using devsim::MemoryArea;
using korvan::test::ReadText;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// Offsets of the light fields in block 0 of every kind's settings block.
constexpr std::size_t kModeByte = 1, kBrightnessByte = 2, kSpeedByte = 3, kDirectionByte = 4,
                      kMultiByte = 5, kRedByte = 6;
// The length of the keyboard's block 0 that Block compares by default. The audio bytes at offsets
// 36 to 38 are its last three.
constexpr std::size_t kKeyboardBlock = 39;

// Parse errors are dropped. Text that fails to parse gives a null value whose members read as
// null, so checks on it fail rather than throw.
Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    std::istringstream in(text);
    Json::CharReaderBuilder builder;
    std::string errors;
    Json::parseFromStream(builder, in, &value, &errors);
    return value;
}

class CtlLightTest : public CtlTest {
  protected:
    // The device's settings block 0 (the first `size` bytes).
    Bytes Block(DeviceKind kind, std::size_t size = kKeyboardBlock) {
        const Bytes all = sim.DumpMemory(kind, MemoryArea::Config).value_or(Bytes{});
        // A dump shorter than size gives an empty vector, so a short block shows up as a size
        // mismatch instead of a read past the end.
        return all.size() >= size ? Bytes(all.begin(), all.begin() + size) : Bytes{};
    }
    // The current profile file of the device: the one korvanctl list names, else the only one.
    std::filesystem::path ProfileFile(std::string_view device, std::string_view folder) {
        std::string id;
        // Asks korvanctl list for the device's profile id, matching on the device word such as
        // "keyboard".
        for (const Json::Value& entry : CtlJson({"list"})["result"]["devices"])
            if (entry["device"].asString() == device) id = entry["profile"].asString();
        const auto dir = home.Root() / "data" / "KORVAN K7" / std::string(folder);
        // The id is the file stem, so the profile is <id>.Json in the device's folder.
        if (!id.empty()) return dir / (id + ".Json");
        std::vector<std::filesystem::path> profiles;
        // Fallback when list names no profile: only .Json files with a Device member count, and
        // exactly one is expected. An empty path comes back when none is found.
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".Json" &&
                ParseJson(ReadText(entry.path())).isMember("Device"))
                profiles.push_back(entry.path());
        EXPECT_EQ(profiles.size(), 1u) << dir;
        return profiles.empty() ? std::filesystem::path() : profiles.front();
    }
    static Json::Value LightInfo(const std::filesystem::path& profile) {
        return ParseJson(ReadText(profile))["Device"][0]["LightInfo"];
    }
    Json::Value Get(std::vector<std::string> args = {}) {
        // Prepends the subcommand, so callers pass only options, e.g. {"--mode", "wave"} becomes
        // "light set --mode wave".
        args.insert(args.begin(), {"light", "get"});
        return CtlJson(args)["result"];
    }
    Json::Value Set(std::vector<std::string> args) {
        args.insert(args.begin(), {"light", "set"});
        return CtlJson(args)["result"];
    }
};

TEST_F(CtlLightTest, SetOnTheKeyboardEndsInItsSettingsBlockAndProfileAndGetReadsItBack) {
    Start({DeviceKind::Keyboard});
    // Starts from the block as the program left it, so every byte the command should not touch
    // must keep its value.
    Bytes expected = Block(DeviceKind::Keyboard);
    ASSERT_EQ(expected.size(), kKeyboardBlock);

    const Json::Value set = Set({"--mode", "wave", "--brightness", "2", "--speed", "1",
                                 "--direction", "left", "--colour", "#12AB34"});
    expected[kModeByte] = 1;
    expected[kBrightnessByte] = 2;
    expected[kSpeedByte] = 3;  // 4 - speed
    // "left" is stored as 1 here; "Left to right" below is stored as 0.
    expected[kDirectionByte] = 1;
    expected[kMultiByte] = 0;  // a chosen colour ends multicolour
    expected[kRedByte] = 0x12;
    expected[kRedByte + 1] = 0xab;
    expected[kRedByte + 2] = 0x34;
    EXPECT_EQ(Block(DeviceKind::Keyboard), expected);
    EXPECT_EQ(set["mode"].asInt(), 1);

    // Multicolour back on, and the direction its second choice by the choice's name.
    Set({"--multicolour", "on", "--direction", "Left to right"});
    expected[kMultiByte] = 1;
    // Naming the choice by its display name reaches the same value as its word: 0, which get
    // reports as "right".
    expected[kDirectionByte] = 0;
    EXPECT_EQ(Block(DeviceKind::Keyboard), expected);

    const Json::Value light = LightInfo(ProfileFile("keyboard", "keyboard"));
    EXPECT_EQ(light["SelectItem"].asInt(), 1);
    EXPECT_EQ(light["Light"].asInt(), 2);
    // The profile keeps the speed as given (1) while the block holds 4 - 1 = 3. Fx holds the
    // direction, now 0.
    EXPECT_EQ(light["Speed"].asInt(), 1);
    EXPECT_EQ(light["Fx"].asInt(), 0);
    EXPECT_EQ(light["MultiColor"].asInt(), 1);
    EXPECT_EQ(light["Red"].asInt(), 0x12);
    EXPECT_EQ(light["Green"].asInt(), 0xab);
    EXPECT_EQ(light["Blue"].asInt(), 0x34);

    const Json::Value get = Get();
    EXPECT_EQ(get["device"].asString(), "keyboard");
    EXPECT_EQ(get["mode"].asInt(), 1);
    EXPECT_EQ(get["modeKey"].asString(), "light_mode_wave");
    EXPECT_EQ(get["modeName"].asString(), "Wave");
    EXPECT_EQ(get["brightness"].asInt(), 2);
    EXPECT_EQ(get["speed"].asInt(), 1);
    EXPECT_EQ(get["direction"].asString(), "right");
    EXPECT_EQ(get["directionName"].asString(), "Left to right");
    EXPECT_EQ(get["colour"].asString(), "12ab34");
    EXPECT_TRUE(get["multicolour"].asBool());
    // No sync has been turned on, so synced is false.
    EXPECT_FALSE(get["synced"].asBool());

    const CtlResult human = Ctl({"light", "get"});
    EXPECT_EQ(human.exit, 0);
    // The human form lines up the field name, its number and its name.
    EXPECT_THAT(human.out, HasSubstr("mode          1  Wave"));
}

// The keyboard's own settings, each in the mode whose panel offers it.
TEST_F(CtlLightTest, KeyboardAreaGroupSensitivityAndAudioEndInItsBlockAndProfile) {
    Start({DeviceKind::Keyboard});
    // Offsets beyond the shared light fields, inside the keyboard's 39-byte block.
    constexpr std::size_t kAreaByte = 18, kGroupByte = 25, kVoiceSwitchByte = 36;

    // Each option is accepted only in a mode that offers it, so each set also names its mode: 17
    // for area, 19 for custom group, 22 for sensitivity.
    EXPECT_EQ(Set({"--mode", "17", "--area", "2"})["area"].asInt(), 2);
    EXPECT_EQ(Block(DeviceKind::Keyboard)[kAreaByte], 2);
    Set({"--mode", "19", "--custom-group", "1"});
    EXPECT_EQ(Block(DeviceKind::Keyboard)[kGroupByte], 1);
    Set({"--mode", "22", "--sensitivity", "35"});
    const Bytes block = Block(DeviceKind::Keyboard);
    // The block's last three bytes: sensitivity 35 is the final one, and the two before it read 1.
    EXPECT_EQ(Bytes(block.begin() + kVoiceSwitchByte, block.end()), (Bytes{1, 1, 35}));
    // The area and the group stay what they were set to.
    EXPECT_EQ(block[kAreaByte], 2);
    EXPECT_EQ(block[kGroupByte], 1);

    // The audio style and colours stay on the host: the profile and light get.
    const Json::Value audio =
        Set({"--mode", "29", "--audio-mode", "3", "--audio-background", "102030",
             "--audio-foreground", "a0b0c0", "--audio-multicolour", "on"});
    EXPECT_EQ(audio["audioMode"].asInt(), 3);
    EXPECT_EQ(audio["audioBackground"].asString(), "102030");
    EXPECT_EQ(audio["audioForeground"].asString(), "a0b0c0");
    EXPECT_TRUE(audio["audioMulticolour"].asBool());

    const Json::Value device =
        ParseJson(ReadText(ProfileFile("keyboard", "keyboard")))["Device"][0];
    const Json::Value& light = device["LightInfo"];
    EXPECT_EQ(light["ZZCCLedMode"].asInt(), 2);
    EXPECT_EQ(light["CustomGroup"].asInt(), 1);
    EXPECT_EQ(light["byVoiceSensitivity"].asInt(), 35);
    const Json::Value& stored = device["AudioLightInfo"];
    EXPECT_EQ(stored["AudioMode"].asInt(), 3);
    // "102030" splits into 0x10, 0x20 and 0x30, so its green part is 0x20. Foreground "a0b0c0"
    // gives red 0xa0.
    EXPECT_EQ(stored["BkColorG"].asInt(), 0x20);
    EXPECT_EQ(stored["FgColorR"].asInt(), 0xa0);
    EXPECT_TRUE(stored["7ColorFlags"].asBool());

    // A new foreground colour ends the cycling, as on the panel.
    EXPECT_FALSE(Set({"--audio-foreground", "00ff00"})["audioMulticolour"].asBool());

    const Json::Value get = Get();
    EXPECT_EQ(get["area"].asInt(), 2);
    EXPECT_EQ(get["customGroup"].asInt(), 1);
    EXPECT_EQ(get["sensitivity"].asInt(), 35);
    EXPECT_EQ(get["audioForeground"].asString(), "00ff00");
    EXPECT_THAT(Ctl({"light", "get"}).out,
                HasSubstr("audio colours background 102030, foreground 00ff00, multicolour off"));

    const Json::Value modes = CtlJson({"light", "modes"})["result"];
    // These maxima match the ranges the refusal test quotes: area 0 to 3 and audio mode up to 6.
    EXPECT_EQ(modes["areaMax"].asInt(), 3);
    EXPECT_EQ(modes["audioModeMax"].asInt(), 6);
    EXPECT_EQ(modes["sensitivityMax"].asInt(), 100);
    EXPECT_TRUE(modes["modes"][17]["area"].asBool());
    EXPECT_TRUE(modes["modes"][19]["customGroup"].asBool());
    EXPECT_TRUE(modes["modes"][21]["sensitivity"].asBool());
    EXPECT_TRUE(modes["modes"][29]["audio"].asBool());
    EXPECT_FALSE(modes["modes"][29]["sensitivity"].asBool());
}

// How many keys of a custom group show the colour: on the keyboard (three bytes an LED, group g
// at g x 512) and in the profile.
std::size_t KeysOnKeyboard(const Bytes& colours, int group, const Bytes& rgb) {
    std::size_t count = 0;
    // Group g starts at byte g × 512. Stepping by 3 inside 512 bytes gives 170 triplets, so group
    // 1 covers bytes 512 to 1021 and its last two bytes are never read. A short dump ends the
    // count early.
    const std::size_t begin = static_cast<std::size_t>(group) * 512;
    for (std::size_t at = begin; at + 3 <= begin + 512 && at + 3 <= colours.size(); at += 3)
        if (Bytes(colours.begin() + at, colours.begin() + at + 3) == rgb) ++count;
    return count;
}

std::size_t KeysInProfile(const Json::Value& device, int group, const Bytes& rgb) {
    std::size_t count = 0;
    // Each key entry of the group's list is compared as red, green and blue; missing members read
    // as 0.
    for (const Json::Value& key : device["CustomLightMode"]["LightColorInfo"][group])
        if (Bytes{static_cast<std::uint8_t>(key["Red"].asInt()),
                  static_cast<std::uint8_t>(key["Green"].asInt()),
                  static_cast<std::uint8_t>(key["Blue"].asInt())} == rgb)
            ++count;
    return count;
}

TEST_F(CtlLightTest, PaintColoursKeysOfTheGroupInUseOnTheKeyboardAndInTheProfile) {
    Start({DeviceKind::Keyboard});
    // Paint is refused while the mode has no custom groups, and nothing is painted yet.
    const CtlResult outside = Ctl({"light", "paint", "esc", "--colour", "ff0000"});
    EXPECT_EQ(outside.exit, 1);
    EXPECT_THAT(outside.err, HasSubstr("has no custom colour groups: choose mode 19 first"));

    // Mode 19 with group 1 makes group 1 the one that paint writes to.
    Set({"--mode", "19", "--custom-group", "1"});
    const Bytes rgb = {0x10, 0x20, 0x30};
    const Json::Value painted =
        CtlJson({"light", "paint", "esc", "a", "--colour", "102030"})["result"];
    EXPECT_EQ(painted["customGroup"].asInt(), 1);
    EXPECT_EQ(painted["colour"].asString(), "102030");
    ASSERT_EQ(painted["keys"].size(), 2u);
    // Keys are answered by their names in the order given, so "esc" comes back first as "Esc".
    EXPECT_EQ(painted["keys"][0].asString(), "Esc");
    const auto colours = [&] {
        return sim.DumpMemory(DeviceKind::Keyboard, MemoryArea::KeyColors).value_or(Bytes{});
    };
    const auto device = [&] {
        return ParseJson(ReadText(ProfileFile("keyboard", "keyboard")))["Device"][0];
    };
    EXPECT_EQ(KeysOnKeyboard(colours(), 1, rgb), 2u);
    EXPECT_EQ(KeysInProfile(device(), 1, rgb), 2u);
    // Group 0's area is untouched: paint writes only the group in use.
    EXPECT_EQ(KeysOnKeyboard(colours(), 0, rgb), 0u);

    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
        {{"nokey", "--colour", "ff0000"}, "unknown key 'nokey': see korvanctl key names"},
        {{"esc"}, "give --colour RRGGBB or --colour off"},
        {{"esc", "--colour", "red"}, "colour 'red' is not RRGGBB or off"},
        {{"all", "esc", "--colour", "off"}, "all paints every key: give it alone"},
    };
    for (const auto& [words, message] : refusals) {
        std::vector<std::string> args = {"light", "paint"};
        args.insert(args.end(), words.begin(), words.end());
        const CtlResult result = Ctl(args);
        EXPECT_EQ(result.exit, 1) << ::testing::PrintToString(words);
        EXPECT_THAT(result.err, HasSubstr(message)) << ::testing::PrintToString(words);
    }
    // The refused paints left group 1 exactly as painted.
    EXPECT_EQ(KeysOnKeyboard(colours(), 1, rgb), 2u);

    // Every key off with the panel's all-keys button.
    EXPECT_TRUE(CtlJson({"light", "paint", "all", "--colour", "off"})["result"]["all"].asBool());
    // "all" with colour off clears the painted keys on the keyboard and in the profile alike.
    EXPECT_EQ(KeysOnKeyboard(colours(), 1, rgb), 0u);
    EXPECT_EQ(KeysInProfile(device(), 1, rgb), 0u);
}

TEST_F(CtlLightTest, ModesAreNamedInEveryShippedLanguageAndShownInTheCurrentOne) {
    // LC_ALL is set before Start so the program comes up in that locale and shows its mode names
    // in it.
    home.Set("LC_ALL", "zh_CN.UTF-8");
    Start({DeviceKind::Keyboard});
    const std::vector<std::pair<std::string, int>> names = {
        {"Breathing", 5}, {"常亮", 6}, {"LIGHT_MODE_OFF", 20}, {"rainbow rows", 12}, {"34", 34}};
    for (const auto& [name, mode] : names) {
        EXPECT_EQ(Set({"--mode", name})["mode"].asInt(), mode) << name;
        EXPECT_EQ(Block(DeviceKind::Keyboard)[kModeByte], mode) << name;
    }
    Set({"--mode", "static"});
    // "static" selects mode 6, and modeName gives its name in the current language.
    EXPECT_EQ(Get()["modeName"].asString(), "常亮");

    const Json::Value modes = CtlJson({"light", "modes"})["result"];
    EXPECT_EQ(modes["language"].asString(), "简体中文");
    EXPECT_EQ(modes["mode"].asInt(), 6);
    EXPECT_EQ(modes["brightnessMax"].asInt(), 4);
    // There are 35 entries, for modes 0 to 34, so an index into "modes" equals the mode number:
    // [20] is Off and [28] is the mode that is not offered.
    ASSERT_EQ(modes["modes"].size(), 35u);
    const Json::Value& off = modes["modes"][20];
    EXPECT_EQ(off["key"].asString(), "light_mode_off");
    EXPECT_EQ(off["englishName"].asString(), "Off");
    EXPECT_EQ(off["name"].asString(), "关闭");
    EXPECT_FALSE(off["speed"].asBool());
    EXPECT_FALSE(off["colour"].asBool());
    const Json::Value& snake = modes["modes"][3];
    EXPECT_TRUE(snake["speed"].asBool() && snake["direction"].asBool() && snake["colour"].asBool());
    // Mode 28 is listed but not offered, which the refusal test relies on.
    EXPECT_FALSE(modes["modes"][28]["offered"].asBool());
}

TEST_F(CtlLightTest, RefusalsSayWhyAndChangeNothing) {
    Start({DeviceKind::Keyboard});
    // Mode 1 (Wave) is set before the snapshots; the direction and area refusals below name it.
    Set({"--mode", "1", "--brightness", "3"});
    const Bytes block = Block(DeviceKind::Keyboard);
    const std::filesystem::path profile = ProfileFile("keyboard", "keyboard");
    const std::string stored = ReadText(profile);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--mode", "disco"}, "unknown light mode 'disco' for the keyboard: see korvanctl light"},
        {{"--mode", "99"}, "unknown light mode '99'"},
        {{"--mode", "28"}, "mode 28 (Reserved 28) is not offered"},
        {{"--brightness", "5"}, "brightness 5 is out of range: the keyboard takes 0 to 4"},
        {{"--speed", "fast"}, "speed 'fast' is not a number: give 0 to 4"},
        {{"--colour", "ff80"}, "colour 'ff80' is not RRGGBB"},
        {{"--colour", "orange"}, "colour 'orange' is not RRGGBB"},
        {{"--mode", "20", "--speed", "2"}, "mode 20 (Off) has no speed: see korvanctl light modes"},
        {{"--mode", "off", "--colour", "ff0000"}, "mode 20 (Off) has no colour"},
        {{"--mode", "breathing", "--direction", "left"}, "mode 5 (Breathing) has no direction"},
        {{"--mode", "6", "--brightness", "9"}, "brightness 9 is out of range"},
        {{"--direction", "up"}, "direction 'up' is not known in mode 1 (Wave)"},
        {{"--multicolour", "maybe"}, "multicolour 'maybe' is not on or off"},
        {{"--area", "1"}, "mode 1 (Wave) has no area: see korvanctl light modes"},
        {{"--mode", "17", "--area", "4"}, "area 4 is out of range: the keyboard takes 0 to 3"},
        {{"--mode", "19", "--custom-group", "one"}, "custom group 'one' is not a number"},
        {{"--mode", "21", "--sensitivity", "101"}, "sensitivity 101 is out of range"},
        {{"--mode", "29", "--sensitivity", "5"}, "has no sensitivity"},
        {{"--mode", "22", "--audio-mode", "1"}, "has no audio mode"},
        {{"--mode", "29", "--audio-mode", "7"}, "audio mode 7 is out of range"},
        {{"--mode", "29", "--audio-background", "red"}, "audio-background 'red' is not RRGGBB"},
        {{"--audio-foreground", "00ff00"}, "mode 1 (Wave) has no audio colours"},
        {{"--mode", "29", "--audio-multicolour", "yes"}, "audio-multicolour 'yes' is not on or"},
        // A valid change before a refused one is not made either.
        {{"--mode", "17", "--area", "1", "--sensitivity", "5"},
         "mode 17 (Areas) has no sensitivity"},
        {{}, "give --mode, --brightness"},
    };
    // Each case must fail as a whole with exit 1 and the quoted message.
    for (const auto& [options, message] : cases) {
        std::vector<std::string> args = {"light", "set"};
        args.insert(args.end(), options.begin(), options.end());
        const CtlResult result = Ctl(args);
        EXPECT_EQ(result.exit, 1) << ::testing::PrintToString(options);
        EXPECT_THAT(result.err, HasSubstr(message)) << ::testing::PrintToString(options);
    }
    // Nothing changed, including in the case where a valid area came before a refused sensitivity.
    EXPECT_EQ(Block(DeviceKind::Keyboard), block);
    EXPECT_EQ(ReadText(profile), stored);
    EXPECT_EQ(Get()["mode"].asInt(), 1);

    // With --json, a refusal still exits 1, and the JSON answer carries ok false and status 1.
    const CtlResult json = Ctl({"--json", "light", "set", "--mode", "disco"});
    EXPECT_EQ(json.exit, 1);
    EXPECT_FALSE(json.json["ok"].asBool());
    EXPECT_EQ(json.json["status"].asInt(), 1);
}

TEST_F(CtlLightTest, SyncOnMarksEveryAttachedDeviceAndOffClearsIt) {
    // The mouse first: its tab is the one shown, the keyboard's page is off screen.
    Start({DeviceKind::Mouse});
    ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, devsim::Route::Cable));
    ASSERT_TRUE(program->WaitForLine(ShownLine(DeviceKind::Keyboard), kDeadline));
    // The mouse's effect by default: it has none the others share (or no panel yet).
    EXPECT_EQ(Ctl({"light", "sync", "on"}).exit, 1);

    // Wave on the keyboard, so that syncing from it is refused below.
    Set({"--device", "keyboard", "--mode", "wave"});
    const CtlResult unshared = Ctl({"light", "sync", "on", "--from", "keyboard"});
    EXPECT_EQ(unshared.exit, 1);
    EXPECT_THAT(unshared.err, HasSubstr("light mode 1 (Wave) has no effect the other devices "
                                        "share: choose one of the modes 4 (Spectrum), 5"));
    EXPECT_FALSE(Get({"--device", "keyboard"})["synced"].asBool());

    // Breathing is among the effects the other devices share, so sync from the keyboard now
    // succeeds.
    Set({"--device", "keyboard", "--mode", "breathing", "--colour", "00ff00"});
    const Json::Value on = CtlJson({"light", "sync", "on", "--from", "keyboard"})["result"];
    EXPECT_EQ(on["effect"].asString(), "breathing");
    EXPECT_EQ(on["from"].asString(), "keyboard");
    std::vector<std::string> synced;
    for (const Json::Value& word : on["synced"]) synced.push_back(word.asString());
    // Unordered, since the test does not fix the order of attached devices.
    EXPECT_THAT(synced, ::testing::UnorderedElementsAre("keyboard", "mouse"));
    EXPECT_TRUE(Get({"--device", "keyboard"})["synced"].asBool());
    // The mouse's own answer once its page has a lighting panel.
    const CtlResult mouse = Ctl({"--json", "light", "get", "--device", "mouse"});
    // The mouse is checked only when its page answers light get with exit 0.
    if (mouse.exit == 0) {
        EXPECT_TRUE(mouse.json["result"]["synced"].asBool());
    }

    const Json::Value off = CtlJson({"light", "sync", "off"})["result"];
    EXPECT_EQ(off["synced"].size(), 0u);
    EXPECT_FALSE(Get({"--device", "keyboard"})["synced"].asBool());
    const CtlResult mouseAfter = Ctl({"--json", "light", "get", "--device", "mouse"});
    if (mouseAfter.exit == 0) {
        EXPECT_FALSE(mouseAfter.json["result"]["synced"].asBool());
    }
    // What the keyboard was given stays.
    EXPECT_EQ(Block(DeviceKind::Keyboard)[kModeByte], 5);
}

TEST_F(CtlLightTest, SyncWantsTwoDevices) {
    Start({DeviceKind::Keyboard});
    Set({"--mode", "breathing"});
    // Only the keyboard is attached, so sync has no second device.
    const CtlResult result = Ctl({"light", "sync", "on"});
    EXPECT_EQ(result.exit, 1);
    EXPECT_THAT(result.err, HasSubstr("needs two attached devices or more"));
    EXPECT_FALSE(Get()["synced"].asBool());
}

// The other kinds: the same commands over the lighting panel of their pages. A page without the
// panel refuses, and the test waits for the panel.
struct OtherKind {
    // word is the --device name and the device field in korvanctl list; folder is the data
    // subfolder that holds the kind's profiles.
    DeviceKind kind;
    std::string word;
    std::string folder;
};

// Lets gtest print a parameter by its word instead of its raw bytes.
void PrintTo(const OtherKind& kind, std::ostream* out) {
    *out << kind.word;
}

class CtlLightKindTest : public CtlLightTest, public ::testing::WithParamInterface<OtherKind> {};

TEST_P(CtlLightKindTest, SetEndsInTheDeviceAndItsProfile) {
    const OtherKind& k = GetParam();
    Start({k.kind});
    // The probe tells a page with no lighting panel apart from a real failure: the first skips the
    // test, anything else besides exit 0 fails it.
    const CtlResult probe = Ctl({"--json", "light", "get"});
    if (probe.exit == 1 &&
        probe.json["error"].asString().find("has no lighting panel") != std::string::npos)
        GTEST_SKIP() << "the " << k.word << "'s page has no lighting panel yet";
    ASSERT_EQ(probe.exit, 0) << probe.out << probe.err;

    // A mode that takes a brightness and a colour, by its English name.
    const Json::Value modes = CtlJson({"light", "modes"})["result"];
    Json::Value chosen;
    // Picks the first offered mode that takes both brightness and colour and differs from the
    // current mode, so the change shows in the block.
    for (const Json::Value& mode : modes["modes"])
        if (mode["offered"].asBool() && mode["brightness"].asBool() && mode["colour"].asBool() &&
            mode["mode"].asInt() != probe.json["result"]["mode"].asInt()) {
            chosen = mode;
            break;
        }
    ASSERT_FALSE(chosen.isNull());
    // One below the maximum, e.g. 3 when brightnessMax is 4.
    const int brightness = modes["brightnessMax"].asInt() - 1;
    Set({"--mode", chosen["englishName"].asString(), "--brightness", std::to_string(brightness),
         "--colour", "3366cc"});

    const Json::Value get = Get();
    EXPECT_EQ(get["mode"].asInt(), chosen["mode"].asInt());
    EXPECT_EQ(get["brightness"].asInt(), brightness);
    EXPECT_EQ(get["colour"].asString(), "3366cc");
    // Reads only the first nine bytes, up to blue at offset 8, rather than the keyboard's 39.
    const Bytes block = Block(k.kind, kRedByte + 3);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(block[kModeByte], chosen["mode"].asInt());
    EXPECT_EQ(block[kBrightnessByte], brightness);
    EXPECT_EQ(Bytes(block.begin() + kRedByte, block.end()), (Bytes{0x33, 0x66, 0xcc}));
    const Json::Value light = LightInfo(ProfileFile(k.word, k.folder));
    EXPECT_EQ(light["SelectItem"].asInt(), chosen["mode"].asInt());
    EXPECT_EQ(light["Light"].asInt(), brightness);
    EXPECT_EQ(light["Blue"].asInt(), 0xcc);
}

// The name generator uses word, so the instances end in mouse, pad and headset.
INSTANTIATE_TEST_SUITE_P(Kinds, CtlLightKindTest,
                         ::testing::Values(OtherKind{DeviceKind::Mouse, "mouse", "mouse"},
                                           OtherKind{DeviceKind::MousePad, "pad", "MousePad"},
                                           OtherKind{DeviceKind::Headset, "headset", "HD"}),
                         [](const auto& info) { return info.param.word; });

}  // namespace
}  // namespace korvan::e2e
