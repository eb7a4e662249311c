// korvanctl's mouse and headset commands against the running program, the simulator and (for
// the headset) a private sound server.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "CtlSession.h"
#include "PrivateSoundServer.h"
#include "TestFiles.h"

// ---- the mouse: DPI stages, polling rate, buttons ----

namespace korvan::e2e {
namespace {

using devsim::DeviceKind;
using devsim::MemoryArea;
using korvan::test::ReadJson;
using ::testing::HasSubstr;

// The simulated mouse: block 0 of its settings, a stage record every 9 bytes from 14.
constexpr std::size_t kPollingByte = 11;
// The active-stage byte holds the stage number itself, e.g. 4 after `dpi select 4`. The polling
// byte at 11 holds a rate code, 2 for 500 Hz.
constexpr std::size_t kActiveStageByte = 12;
constexpr std::size_t kFirstStage = 14;
// Stage n starts at 14 + 9n, e.g. stage 3 at 41. Within a record, byte 0 is the enabled flag,
// bytes 2 and 3 the little-endian sensor position, and bytes 6 to 8 the red, green and blue of the
// colour, as the checks below read them.
constexpr std::size_t kStageSize = 9;
// The simulated mouse's buttons by position: left, right, middle, back, forward, ...
constexpr std::size_t kForwardPosition = 4;

class CtlMouseTest : public CtlTest {
  protected:
    void SetUp() override {
        CtlTest::SetUp();
        Start({DeviceKind::Mouse});
        // The page has read the mouse once the answer shows its sensor's range.
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < deadline &&
               CtlJson({"dpi", "get"})["result"]["steps"][0]["step"].asInt() == 0) {
        }
    }

    std::vector<std::uint8_t> Memory(MemoryArea area) const {
        // An area the simulator cannot dump gives an empty vector, so before-and-after comparisons
        // still run.
        return sim.DumpMemory(DeviceKind::Mouse, area).value_or(std::vector<std::uint8_t>{});
    }
    std::vector<std::uint8_t> Stage(int n) const {
        const std::vector<std::uint8_t> block = Memory(MemoryArea::Config);
        // For example, stage 2 starts at 14 + 2 × 9 = 32 and spans bytes 32 to 40.
        const std::size_t at = kFirstStage + static_cast<std::size_t>(n) * kStageSize;
        return {block.begin() + static_cast<std::ptrdiff_t>(at),
                block.begin() + static_cast<std::ptrdiff_t>(at + kStageSize)};
    }
    // The mouse's device entry in its profile file.
    Json::Value Profile() const {
        // Takes the first ".Json" file that parses and returns its first Device entry. Files that
        // fail to parse are passed over; a missing folder only sets `error`, and the result is
        // then null.
        const std::filesystem::path folder = home.Root() / "data" / "KORVAN K7" / "mouse";
        std::error_code error;
        for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
            if (file.path().extension() != ".Json") continue;
            std::ifstream in(file.path());
            Json::Value document;
            Json::CharReaderBuilder builder;
            std::string errors;
            if (Json::parseFromStream(builder, in, &document, &errors))
                return document["Device"][0];
        }
        // Returns a null value when no profile parsed.
        return {};
    }
    Json::Value ProfileStage(int n) const { return Profile()["DPIStages"]["StageDPIs"][n]; }

    std::string Text(const std::filesystem::path& path) const {
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }
    // Joins all profile files in directory order. It is only compared before and after, so any
    // write to a profile shows as a difference.
    std::string ProfileText() const {
        std::string all;
        for (const auto& file :
             std::filesystem::directory_iterator(home.Root() / "data" / "KORVAN K7" / "mouse"))
            if (file.path().extension() == ".Json") all += Text(file.path());
        return all;
    }
};

TEST_F(CtlMouseTest, DpiSetRoundsAsThePageDoesAndEndsInTheMouseAndTheProfile) {
    // Sensor 0x3325, 100 DPI from 100 to position 48 (4900), then 200 DPI a position.
    struct Case {
        int stage;
        int dpi;
        int shown;
        int position;
    };
    // The position is (dpi − 100) / 100 up to 48, then 48 + (dpi − 4900) / 200. So 1650 falls to
    // 1600 at 15, 5000 lies between steps and falls to 4900 at 48, 5300 is 50, 25900 is 48 + 105 =
    // 153, and 100 is 0.
    for (const Case c : {Case{2, 1650, 1600, 15}, Case{3, 5000, 4900, 48}, Case{3, 5300, 5300, 50},
                         Case{4, 25900, 25900, 153}, Case{0, 100, 100, 0}}) {
        const Json::Value answer =
            CtlJson({"dpi", "set", std::to_string(c.stage), std::to_string(c.dpi)});
        // The stage shows the rounded DPI, while "requested" echoes what was asked.
        EXPECT_EQ(answer["result"]["stages"][c.stage]["dpi"].asInt(), c.shown) << c.dpi;
        EXPECT_EQ(answer["result"]["requested"].asInt(), c.dpi);
        const std::vector<std::uint8_t> stage = Stage(c.stage);
        // The mouse and the profile both hold the sensor position, not the DPI.
        EXPECT_EQ(stage[2] | stage[3] << 8, c.position) << c.dpi;
        EXPECT_EQ(ProfileStage(c.stage)["StageDPIX"].asInt(), c.position) << c.dpi;
    }
    const CtlResult human = Ctl({"dpi", "set", "2", "1650"});
    // The human form explains the rounding and states the sensor's whole range.
    EXPECT_THAT(human.out, HasSubstr("stage 2: 1600 DPI (1650 lies between the sensor's steps)"));
    EXPECT_THAT(human.out, HasSubstr("100 to 4900 in steps of 100, then 5100 to 25900 in steps "
                                     "of 200"));
}

TEST_F(CtlMouseTest, DpiSetColourAndEnableEndInTheMouseAndTheProfile) {
    const Json::Value answer =
        CtlJson({"dpi", "set", "3", "--colour", "#12ab80", "--enabled", "off"});
    // The colour is given with a leading "#", and the answer drops it.
    EXPECT_EQ(answer["result"]["stages"][3]["colour"].asString(), "12ab80");
    EXPECT_FALSE(answer["result"]["stages"][3]["enabled"].asBool());
    const std::vector<std::uint8_t> stage = Stage(3);
    // Byte 0 of the record is the enabled flag, now 0.
    EXPECT_EQ(stage[0], 0);
    EXPECT_THAT(std::vector<std::uint8_t>(stage.begin() + 6, stage.end()),
                ::testing::ElementsAre(0x12, 0xab, 0x80));
    // The profile mirrors the change: StageActive is 0 and the green part is 0xab.
    EXPECT_EQ(ProfileStage(3)["StageActive"].asInt(), 0);
    EXPECT_EQ(ProfileStage(3)["StageColorG"].asInt(), 0xab);
    // Switching back on sets the flag to 1 again.
    CtlJson({"dpi", "set", "3", "--enabled", "on"});
    EXPECT_EQ(Stage(3)[0], 1);
    // The current stage's switch is locked, but asking for what it is already is no change.
    CtlJson({"dpi", "set", "1", "--enabled", "on"});
}

TEST_F(CtlMouseTest, DpiSelectAndTheMousesOwnSwitchShowInDpiGet) {
    const Json::Value answer = CtlJson({"dpi", "select", "4"});
    EXPECT_EQ(answer["result"]["current"].asInt(), 4);
    EXPECT_EQ(Memory(MemoryArea::Config)[kActiveStageByte], 4);
    EXPECT_EQ(Profile()["DPIStages"]["StageActive"].asInt(), 4);

    // Changes the stage on the simulated mouse itself; the loop polls until the program reports
    // it, bounded by kDeadline.
    ASSERT_TRUE(sim.SetDpiStage(2));
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    int current = -1;
    while (std::chrono::steady_clock::now() < deadline && current != 2)
        current = CtlJson({"dpi", "get"})["result"]["current"].asInt();
    EXPECT_EQ(current, 2);
    // The human form marks the current stage with "*".
    EXPECT_THAT(Ctl({"dpi", "get"}).out, HasSubstr("* stage 2"));
}

TEST_F(CtlMouseTest, PollingRateEndsInTheMouseAndTheProfile) {
    const Json::Value answer = CtlJson({"polling-rate", "500"});
    EXPECT_EQ(answer["result"]["hz"].asInt(), 500);
    // 500 Hz is code 2, both in the mouse's memory and in the profile's ReportStages.
    EXPECT_EQ(Memory(MemoryArea::Config)[kPollingByte], 2);
    EXPECT_EQ(Profile()["ReportStages"]["StageActive"].asInt(), 2);
    // `polling-rate` with no value reads the rate back.
    EXPECT_EQ(CtlJson({"polling-rate"})["result"]["hz"].asInt(), 500);
}

TEST_F(CtlMouseTest, ButtonSetEndsInTheKeyMapAndTheProfile) {
    struct Case {
        std::vector<std::string> words;
        std::array<std::uint8_t, 3> code;
    };
    // Each code is three bytes in the key map. The profile stores it as one number, code[0] << 16
    // | code[1] << 8 | code[2], so ctrl+c becomes 0x200106.
    for (const Case& c :
         {Case{{"key", "ctrl+c"}, {0x20, 0x01, 0x06}},
          Case{{"wheel", "down", "3", "2", "5"}, {0x12, 0x25, 0xFD}},
          Case{{"combo", "copy"}, {0x20, 0x10, 0x06}},
          Case{{"media", "volume-up"}, {0x30, 0xE9, 0x00}},
          Case{{"dpi", "cycle"}, {0x13, 0x03, 0x00}}, Case{{"default"}, {0x10, 0x10, 0x00}}}) {
        std::vector<std::string> args{"button", "set", "forward"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        const Json::Value answer = CtlJson(args);
        // "default" is reported under the category "mouse".
        const std::string category = c.words[0] == "default" ? "mouse" : c.words[0];
        EXPECT_EQ(answer["result"]["buttons"][0]["category"].asString(), category);
        const std::vector<std::uint8_t> map = Memory(MemoryArea::KeyMap);
        // Keeps the slice below inside the dumped map.
        ASSERT_GE(map.size(), kForwardPosition * 3 + 3);
        EXPECT_THAT(std::vector<std::uint8_t>(map.begin() + kForwardPosition * 3,
                                              map.begin() + kForwardPosition * 3 + 3),
                    ::testing::ElementsAreArray(c.code))
            << c.words[0];
        // Forward is position 4 in the key map, but the test reads it as entry 3 of the profile's
        // KeyList.
        EXPECT_EQ(Profile()["KeyList"][3]["Assignment"].asInt(),
                  c.code[0] << 16 | c.code[1] << 8 | c.code[2])
            << c.words[0];
    }
    // Sets a key again, so get shows a non-default assignment with its value.
    CtlJson({"button", "set", "forward", "key", "ctrl+c"});
    const Json::Value shown = CtlJson({"button", "get", "forward"})["result"]["buttons"][0];
    EXPECT_EQ(shown["category"].asString(), "key");
    EXPECT_EQ(shown["values"][0].asString(), "ctrl+c");
    EXPECT_FALSE(shown["default"].asBool());
    // Without a name, get lists all eleven buttons.
    EXPECT_EQ(CtlJson({"button", "get"})["result"]["buttons"].size(), 11u);
}

TEST_F(CtlMouseTest, RefusalsSayWhyAndChangeNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // Each case must be refused before any write. The cases cover an out-of-range stage or DPI (99
    // and 26000 lie outside 100 to 25900), a word for a number, disabling the current stage 1, a
    // colour not in hex, no change at all, and unknown buttons, categories, modifiers and macros.
    // "--" makes -1 reach select as a value.
    const std::vector<Case> cases = {
        {{"dpi", "set", "5", "800"}, "the mouse has stages 0 to 4"},
        {{"dpi", "set", "2", "99"}, "give 100 to 25900"},
        {{"dpi", "set", "2", "26000"}, "give 100 to 25900"},
        {{"dpi", "set", "2", "fast"}, "cannot take fast DPI"},
        {{"dpi", "set", "1", "--enabled", "off"}, "stage 1 is the current stage"},
        {{"dpi", "set", "2", "--colour", "red"}, "six hexadecimal digits"},
        {{"dpi", "set", "2"}, "nothing to change"},
        {{"dpi", "select", "--", "-1"}, "the mouse has stages 0 to 4"},
        {{"polling-rate", "300"}, "choose 125, 250, 500, 1000 or 2000"},
        {{"button", "set", "thumb", "mouse", "left"}, "there is no button 'thumb'"},
        {{"button", "set", "left", "mouse", "nose"}, "'mouse' takes one of: left, middle"},
        {{"button", "set", "left", "teleport"}, "there is no category 'teleport'"},
        {{"button", "set", "left", "key", "hyper+x"}, "'hyper' is not a modifier"},
        {{"button", "set", "left", "wheel", "down", "200"}, "out of range"},
        {{"button", "set", "left", "macro", "nothing-here"}, "there is no macro 'nothing-here'"},
        {{"macro", "assign", "nothing-here", "left"}, "there is no macro 'nothing-here'"},
    };
    // The key map, config and profile text are taken before the cases and compared after them.
    const std::vector<std::uint8_t> config = Memory(MemoryArea::Config);
    const std::vector<std::uint8_t> keys = Memory(MemoryArea::KeyMap);
    const std::string profile = ProfileText();
    for (const Case& c : cases) {
        const CtlResult result = Ctl(c.args);
        EXPECT_EQ(result.exit, 1) << ::testing::PrintToString(c.args) << result.out << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.reason)) << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(Memory(MemoryArea::Config), config);
    EXPECT_EQ(Memory(MemoryArea::KeyMap), keys);
    EXPECT_EQ(ProfileText(), profile);
}

TEST_F(CtlMouseTest, TheLastEnabledStageStaysEnabled) {
    // With stage 1 current, disabling 2, 3, 4 and then 0 leaves stage 1 as the only enabled stage.
    for (const char* stage : {"2", "3", "4"}) CtlJson({"dpi", "set", stage, "--enabled", "off"});
    CtlJson({"dpi", "set", "0", "--enabled", "off"});
    // The page lets a disabled stage be the current one; stage 1 is then the only one enabled.
    CtlJson({"dpi", "select", "2"});
    // Stage 1 is no longer current, so the refusal now names it as the only enabled stage.
    const CtlResult result = Ctl({"dpi", "set", "1", "--enabled", "off"});
    EXPECT_EQ(result.exit, 1);
    EXPECT_THAT(result.err, HasSubstr("stage 1 is the only enabled stage"));
    // The flag stays at 1.
    EXPECT_EQ(Stage(1)[0], 1);
}

TEST_F(CtlMouseTest, MacroAssignRenumbersTheMacroAndRefusesOneTooLarge) {
    const std::filesystem::path folder = home.Root() / "data" / "KORVAN K7" / "mouse";
    // Writes a library straight into the mouse folder, with "big" listed first and "small" second.
    // Each .mac holds only an Events array.
    std::ofstream(folder / "macro.config")
        << R"({"MacroInfo":[{"MacroName":"big","Guid":"2024_01_01_00_00_00_001"},)"
        << R"({"MacroName":"small","Guid":"2024_01_01_00_00_00_000"}]})";
    std::ofstream(folder / "2024_01_01_00_00_00_000.mac")
        << R"({"Events":[{"Action":"down","Button":4,"Type":1,"Delay":"10"}]})";
    std::ostringstream events;
    // 300 events of 1 ms each make "big" too large for the mouse.
    for (int i = 0; i < 300; ++i)
        events << (i ? "," : "") << R"({"Action":"down","Button":4,"Type":1,"Delay":"1"})";
    std::ofstream(folder / "2024_01_01_00_00_00_001.mac")
        << R"({"Events":[)" << events.str() << "]}";
    // Reads forward's three-byte code from the key map on each call, so it sees the state after
    // every command.
    const auto forwardCode = [&] {
        const std::vector<std::uint8_t> map = Memory(MemoryArea::KeyMap);
        return std::vector<std::uint8_t>(map.begin() + kForwardPosition * 3,
                                         map.begin() + kForwardPosition * 3 + 3);
    };

    // The library's second macro is the only one the buttons use: it goes out as number 0.
    const Json::Value answer = CtlJson({"macro", "assign", "small", "forward", "--repeat", "3"});
    EXPECT_EQ(answer["result"]["buttons"][0]["values"][1].asString(), "3");
    // In memory the code is 0x71, macro number 0 and repeat 3. The profile's 0x710103 keeps 1, the
    // place of "small" in the list.
    EXPECT_THAT(forwardCode(), ::testing::ElementsAre(0x71, 0, 3));
    EXPECT_EQ(Profile()["KeyList"][3]["Assignment"].asInt(), 0x710103);
    // A non-zero first byte in the macro area shows that the events were written.
    EXPECT_NE(Memory(MemoryArea::Macro)[0], 0);

    const std::string profile = ProfileText();
    const CtlResult result = Ctl({"macro", "assign", "big", "forward"});
    EXPECT_EQ(result.exit, 1);
    EXPECT_THAT(result.err, HasSubstr("do not fit in its memory"));
    // After the refusal, forward still runs "small".
    EXPECT_THAT(forwardCode(), ::testing::ElementsAre(0x71, 0, 3));
    EXPECT_EQ(ProfileText(), profile);
}

TEST_F(CtlMouseTest, AWriteTheMouseRefusesFailsTheCommand) {
    // Makes the simulated mouse refuse the given write command. The first part calls ClearFaults
    // before the second part sets its own fault.
    const auto refuse = [&](std::uint8_t command) {
        devsim::Fault fault;
        fault.device = DeviceKind::Mouse;
        fault.command = command;
        fault.count = 0;
        sim.InjectFault(fault);
    };
    refuse(devsim::command::kWriteConfig);
    const CtlResult rate = Ctl({"polling-rate", "250"});
    EXPECT_EQ(rate.exit, 1);
    // A refused config write fails the command with a message.
    EXPECT_THAT(rate.err, HasSubstr("The mouse did not take the setting"));
    sim.ClearFaults();

    // The key map and the profile entry are kept before the refused write.
    const std::vector<std::uint8_t> keys = Memory(MemoryArea::KeyMap);
    const int assignment = Profile()["KeyList"][3]["Assignment"].asInt();
    refuse(devsim::command::kWriteKeyMap);
    const CtlResult button = Ctl({"button", "set", "forward", "dpi", "up"});
    EXPECT_EQ(button.exit, 1);
    EXPECT_THAT(button.err, HasSubstr("the button keeps its old one"));
    // The failed write leaves both the mouse and the profile as they were.
    EXPECT_EQ(Memory(MemoryArea::KeyMap), keys);
    EXPECT_EQ(Profile()["KeyList"][3]["Assignment"].asInt(), assignment);
}

// The mouse's page is not the one shown: korvanctl works it all the same.
class CtlMouseBesideKeyboardTest : public CtlTest {};

TEST_F(CtlMouseBesideKeyboardTest, ThePageNotShownIsWorkedAllTheSame) {
    // Both devices are plugged, and --device picks the page korvanctl works on.
    Start({DeviceKind::Keyboard, DeviceKind::Mouse});
    const Json::Value answer = CtlJson({"--device", "mouse", "dpi", "select", "3"});
    EXPECT_EQ(answer["result"]["current"].asInt(), 3);
    // The mouse is plugged, so its dump is expected to exist, and value() reads it directly.
    EXPECT_EQ(sim.DumpMemory(DeviceKind::Mouse, MemoryArea::Config).value()[kActiveStageByte], 3);
    const CtlResult keyboard = Ctl({"--device", "keyboard", "dpi", "get"});
    EXPECT_EQ(keyboard.exit, 1);
    // DPI commands are refused for the keyboard.
    EXPECT_THAT(keyboard.err, HasSubstr("does not serve the keyboard"));
}

}  // namespace
}  // namespace korvan::e2e

namespace korvan::e2e {

// ---- headset: equaliser, microphone, monitoring ----
namespace {

using devsim::DeviceKind;
using test::PrivateSoundServer;
using ::testing::HasSubstr;

// The first object under `value` that has `member`.
const Json::Value* FindMember(const Json::Value& value, const char* member) {
    // The node itself is checked before its children, so the search goes depth first and the first
    // match on a branch wins.
    if (value.isObject() && value.isMember(member)) return &value;
    // Scalars have no children to search.
    if (!value.isObject() && !value.isArray()) return nullptr;
    // Iterating a jsoncpp object visits its member values, so objects and arrays are searched
    // alike.
    for (const Json::Value& child : value)
        if (const Json::Value* found = FindMember(child, member)) return found;
    return nullptr;
}

std::vector<int> Gains(const Json::Value& eq) {
    std::vector<int> gains;
    // One gain per band, in the answer's order.
    for (const Json::Value& band : eq["bands"]) gains.push_back(band["gain"].asInt());
    return gains;
}

// The headset with a private sound server whose null sink and source carry its USB ids (a
// null source is no sound card: there is no side tone for monitoring).
class CtlHeadsetTest : public CtlTest {
  protected:
    void SetUp() override {
        // Skips the whole fixture before CtlTest::SetUp when the private server is not running.
        if (!sound.Running()) GTEST_SKIP() << "no private sound server: " << sound.Failure();
        CtlTest::SetUp();
        // PULSE_SERVER in the private home points the program and korvanctl at the private server.
        home.Set("PULSE_SERVER", sound.Address());
    }

    // How many of the headset's profile files have the audio word `word` at `value`.
    int ProfilesWith(const char* word, int value) const {
        // Counts every regular file under data that holds a SystemSetStages object whose `word`
        // equals `value`; the tests expect 1, so the change went to exactly one profile.
        int found = 0;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(home.Root() / "data")) {
            if (!entry.is_regular_file()) continue;
            const Json::Value profile = ReadJson(entry.path());
            const Json::Value* owner = FindMember(profile, "SystemSetStages");
            if (owner && (*owner)["SystemSetStages"][word].asInt() == value) ++found;
        }
        return found;
    }
    // The audio library's stored values.
    Json::Value LibraryState() const {
        // The audio library keeps its values in this file under config, apart from the profiles.
        return ReadJson(home.Root() / "config" / "KORVAN K7" / "audiochip.json");
    }
    std::vector<long> SourceVolumes() const {
        // Channel volumes of the private server's source, in the server's own units.
        return sound.Volumes(false, PrivateSoundServer::kSourceName);
    }

    PrivateSoundServer sound{{.headsetIds = true}};
};

TEST_F(CtlHeadsetTest, MicrophoneLevelAndSwitchAreTheSourcesWhileAnotherPageIsShown) {
    // Set before the program starts, so the level read at discovery is 40.
    ASSERT_EQ(sound.Pactl({"set-source-volume", PrivateSoundServer::kSourceName, "40%"}).status, 0);
    // The keyboard's page is shown: the headset comes after it.
    Start({DeviceKind::Keyboard});
    // The headset is plugged after the keyboard's page is up, and the test waits for the program's
    // line for it before asking.
    ASSERT_TRUE(sim.Plug(DeviceKind::Headset, devsim::Route::Cable));
    ASSERT_TRUE(program->WaitForLine(ShownLine(DeviceKind::Headset), kDeadline));
    // The level the server had when the headset was found.
    Json::Value mic = CtlJson({"mic", "get"});
    Json::Value expected(Json::objectValue);
    expected["device"] = "headset";
    expected["level"] = 40;
    expected["on"] = true;
    EXPECT_EQ(mic["result"], expected) << mic.toStyledString();

    // Level and switch change in one call.
    mic = CtlJson({"mic", "set", "--level", "25", "--state", "off"});
    EXPECT_EQ(mic["result"]["level"], 25);
    EXPECT_EQ(mic["result"]["on"], false);
    // 25% of the server's full volume, 65536, is 16384 on each of the two channels.
    EXPECT_EQ(SourceVolumes(), (std::vector<long>{16384, 16384}));
    EXPECT_EQ(sound.Muted(false, PrivateSoundServer::kSourceName), true);
    // The profile records the level as MicInValue 25 and the switch as MicInSelect 0.
    EXPECT_EQ(ProfilesWith("MicInValue", 25), 1);
    EXPECT_EQ(ProfilesWith("MicInSelect", 0), 1);

    const CtlResult on = Ctl({"mic", "set", "--state", "on"});
    EXPECT_EQ(on.exit, 0) << on.err;
    // The human form reports the switch and the level that was kept.
    EXPECT_EQ(on.out, "microphone: on, level 25\n");
    EXPECT_EQ(sound.Muted(false, PrivateSoundServer::kSourceName), false);
    EXPECT_EQ(CtlJson({"mic", "get"})["result"]["level"], 25);
}

TEST_F(CtlHeadsetTest, EqualiserPresetsBandsAndUserEqualisers) {
    Start({DeviceKind::Headset});
    // The preset name matches without regard to case: "preset 3" answers "Preset 3".
    Json::Value eq = CtlJson({"eq", "set", "--preset", "preset 3"})["result"];
    EXPECT_EQ(eq["preset"], "Preset 3");
    EXPECT_EQ(eq["kind"], "preset");
    EXPECT_EQ(Gains(eq), (std::vector<int>{10, 4, 0, -3, -4, -3, -2, -1, 0, 0}));
    EXPECT_EQ(eq["bands"][0]["hz"], 31);
    EXPECT_EQ(eq["bands"][9]["band"], 10);
    // The profile records EqType 3, and library slider 1 equals band 1's gain, 10.
    EXPECT_EQ(ProfilesWith("EqType", 3), 1);
    EXPECT_EQ(LibraryState()["output.EQ_Slider1"], 10);

    // A band moved leaves the preset for unsaved custom bands, as on the page.
    eq = CtlJson({"eq", "set", "2=-5", "10=+6"})["result"];
    // Bands are numbered from 1 and take signed gains; the other bands keep preset 3's values.
    EXPECT_EQ(eq["kind"], "custom");
    EXPECT_EQ(Gains(eq), (std::vector<int>{10, -5, 0, -3, -4, -3, -2, -1, 0, 6}));
    EXPECT_EQ(LibraryState()["output.EQ_Slider2"], -5);
    EXPECT_EQ(LibraryState()["output.EQ_Slider10"], 6);

    // Saving the changed bands makes a user equaliser and chooses it, recorded as EqType 13.
    eq = CtlJson({"eq", "save", "Bass Cut"})["result"];
    EXPECT_EQ(eq["preset"], "Bass Cut");
    EXPECT_EQ(eq["kind"], "user");
    ASSERT_EQ(eq["user"].size(), 1u);
    EXPECT_EQ(eq["user"][0], "Bass Cut");
    EXPECT_EQ(ProfilesWith("EqType", 13), 1);

    // The page's own refusal is the command's.
    const CtlResult duplicate = Ctl({"eq", "save", "BASS cut"});
    // A name that differs only in case counts as taken.
    EXPECT_EQ(duplicate.exit, 1);
    EXPECT_THAT(duplicate.err, HasSubstr("That name is already in use"));

    // Preset 1 puts 11 on band 2, so returning to the saved equaliser visibly sets it back to -5.
    CtlJson({"eq", "set", "--preset", "1"});
    EXPECT_EQ(LibraryState()["output.EQ_Slider2"], 11);
    eq = CtlJson({"eq", "set", "--preset", "bass CUT"})["result"];
    EXPECT_EQ(eq["preset"], "Bass Cut");
    EXPECT_EQ(Gains(eq), (std::vector<int>{10, -5, 0, -3, -4, -3, -2, -1, 0, 6}));
    EXPECT_EQ(LibraryState()["output.EQ_Slider2"], -5);

    // Deleting while a preset is chosen leaves the preset.
    CtlJson({"eq", "set", "--preset", "Preset 7"});
    // The user list is now empty, and the chosen Preset 7 keeps its gains.
    eq = CtlJson({"eq", "delete", "Bass Cut"})["result"];
    EXPECT_EQ(eq["user"], Json::Value(Json::arrayValue));
    EXPECT_EQ(eq["preset"], "Preset 7");
    EXPECT_EQ(Gains(eq), (std::vector<int>{14, 10, 4, 0, -4, -3, -1, 1, 2, 3}));
    EXPECT_EQ(LibraryState()["output.EQ_Slider1"], 14);
    // `eq get` returns the same state as the delete's answer.
    EXPECT_EQ(CtlJson({"eq", "get"})["result"], eq);
}

TEST_F(CtlHeadsetTest, VoiceChangerSwitchAndEffect) {
    Start({DeviceKind::Headset});
    CtlJson({"voice", "set", "--state", "off"});
    // An effect cannot be chosen while the changer is off.
    const CtlResult off = Ctl({"voice", "set", "--effect", "2"});
    EXPECT_EQ(off.exit, 1);
    EXPECT_THAT(off.err, HasSubstr("the voice changer is off: switch it on with --state on"));

    // Effect 3 is stored in the library as MagicVoice_Selection 2 and in the profile as MagicType
    // 3.
    const Json::Value voice = CtlJson({"voice", "set", "--state", "on", "--effect", "3"});
    EXPECT_EQ(voice["result"]["on"], true);
    EXPECT_EQ(voice["result"]["effect"], 3);
    EXPECT_EQ(LibraryState()["input.Enable_MAGICVOICE"], 1);
    EXPECT_EQ(LibraryState()["input.MagicVoice_Selection"], 2);
    EXPECT_EQ(ProfilesWith("MagicType", 3), 1);
    // `voice get` returns the same state as the set's answer.
    EXPECT_EQ(CtlJson({"voice", "get"})["result"], voice["result"]);
}

TEST_F(CtlHeadsetTest, WithoutTheHeadsetsOutputItsAudioIsRefused) {
    // Unloading both modules removes the headset's output and source before the program starts.
    for (const char* module : {"module-null-sink", "module-remap-source"})
        ASSERT_EQ(sound.Pactl({"unload-module", module}).status, 0) << module;
    Start({DeviceKind::Headset});
    // Every audio command is refused with the same reason.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"eq", "get"},
                                                 {"mic", "set", "--level", "10"},
                                                 {"monitor", "get"},
                                                 {"voice", "get"}}) {
        const CtlResult result = Ctl(args);
        EXPECT_EQ(result.exit, 1) << result.out;
        EXPECT_THAT(result.err, HasSubstr("the headset's audio is not available: the sound "
                                          "server lists no output of the headset"));
    }
}

TEST_F(CtlHeadsetTest, RefusalsSayWhyAndChangeNothing) {
    Start({DeviceKind::Headset});
    // Level 60 is set first, so any refused level change would show at the end.
    CtlJson({"mic", "set", "--level", "60"});
    // The equaliser, library state and source volumes are kept for the checks at the end.
    const Json::Value eqBefore = CtlJson({"eq", "get"})["result"];
    const Json::Value stateBefore = LibraryState();
    const std::vector<long> volumeBefore = SourceVolumes();

    // The cases include "5x", which is refused as out of range, band numbers outside 1 to 10, a
    // repeated band, a preset together with a gain of 21 (both refused), and monitoring, which the
    // null source cannot give.
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"mic", "set", "--level", "101"}, "out of range: give a whole number from 0 to 100"},
        {{"mic", "set", "--level", "-1"}, "out of range"},
        {{"mic", "set", "--level", "5x"}, "out of range"},
        {{"mic", "set", "--level", "20", "--state", "maybe"}, "--state takes on or off"},
        {{"mic", "set"}, "nothing to change"},
        {{"eq", "set", "--preset", "Loudness"}, "no equaliser is called 'Loudness'"},
        {{"eq", "set", "--preset", "13"}, "no equaliser is called '13'"},
        {{"eq", "set", "11=3"}, "band 11 does not exist: the bands are 1 to 10"},
        {{"eq", "set", "0=3"}, "band 0 does not exist"},
        {{"eq", "set", "--preset", "2", "3=21"}, "out of range: give a whole number from -20"},
        {{"eq", "set", "3"}, "'3' is not a band change"},
        {{"eq", "set", "2=1", "2=3"}, "band 2 is given twice"},
        {{"eq", "set"}, "nothing to change"},
        {{"eq", "save"}, "a user equaliser is saved from changed bands"},
        {{"eq", "delete", "Nothing"}, "no user equaliser is called 'Nothing'"},
        {{"voice", "set", "--effect", "5"}, "there is no voice effect '5': give 1 to 4"},
        {{"monitor", "get"}, "the headset's monitoring is not available"},
        {{"monitor", "set", "--level", "10"}, "the headset's monitoring is not available"},
    };
    for (const auto& c : cases) {
        const CtlResult result = Ctl(c.args);
        EXPECT_EQ(result.exit, 1) << ::testing::PrintToString(c.args) << result.out;
        EXPECT_THAT(result.err, HasSubstr(c.reason)) << ::testing::PrintToString(c.args);
    }
    // Nothing changed, not even the preset named in the case whose band was out of range, and the
    // level is still 60.
    EXPECT_EQ(CtlJson({"eq", "get"})["result"], eqBefore);
    EXPECT_EQ(LibraryState(), stateBefore);
    EXPECT_EQ(SourceVolumes(), volumeBefore);
    EXPECT_EQ(CtlJson({"mic", "get"})["result"]["level"], 60);
}

TEST_F(CtlHeadsetTest, WithoutTheHeadsetsSourceTheMicrophoneIsRefused) {
    // Only the source is removed; the headset's output stays, so the equaliser still works.
    ASSERT_EQ(sound.Pactl({"unload-module", "module-remap-source"}).status, 0);
    Start({DeviceKind::Headset});
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"mic", "get"}, {"mic", "set", "--level", "10"}}) {
        const CtlResult result = Ctl(args);
        EXPECT_EQ(result.exit, 1) << result.out;
        EXPECT_THAT(result.err, HasSubstr("the headset's microphone is not available: the sound "
                                          "server has no such source"));
    }
    // The equaliser is the output's.
    EXPECT_EQ(CtlJson({"eq", "set", "--preset", "5"})["result"]["preset"], "Preset 5");
}

}  // namespace
}  // namespace korvan::e2e
