// korvanctl's mouseheadset commands against the running program and the simulator.
#include <gmock/gmock.h>

#include <fstream>

#include "CtlSession.h"
#include "PrivateSoundServer.h"

namespace korvan::e2e {
namespace {}  // namespace

// ---- headset: equaliser, microphone, monitoring ----
namespace {

using devsim::DeviceKind;
using test::PrivateSoundServer;
using ::testing::HasSubstr;

Json::Value ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    if (!in || !Json::parseFromStream(builder, in, &value, &errors)) return Json::Value();
    return value;
}

// The first object under `value` that has `member`.
const Json::Value* FindMember(const Json::Value& value, const char* member) {
    if (value.isObject() && value.isMember(member)) return &value;
    if (!value.isObject() && !value.isArray()) return nullptr;
    for (const Json::Value& child : value)
        if (const Json::Value* found = FindMember(child, member)) return found;
    return nullptr;
}

std::vector<int> Gains(const Json::Value& eq) {
    std::vector<int> gains;
    for (const Json::Value& band : eq["bands"]) gains.push_back(band["gain"].asInt());
    return gains;
}

// The headset with a private sound server whose null sink and source carry its USB ids (a
// null source is no sound card: there is no side tone for monitoring).
class CtlHeadsetTest : public CtlTest {
  protected:
    void SetUp() override {
        if (!sound.Running()) GTEST_SKIP() << "no private sound server: " << sound.Failure();
        CtlTest::SetUp();
        home.Set("PULSE_SERVER", sound.Address());
    }

    // How many of the headset's profile files have the audio word `word` at `value`.
    int ProfilesWith(const char* word, int value) const {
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
        return ReadJson(home.Root() / "config" / "KORVAN K7" / "audiochip.json");
    }
    std::vector<long> SourceVolumes() const {
        return sound.Volumes(false, PrivateSoundServer::kSourceName);
    }

    PrivateSoundServer sound{{.headsetIds = true}};
};

TEST_F(CtlHeadsetTest, MicrophoneLevelAndSwitchAreTheSourcesWhileAnotherPageIsShown) {
    ASSERT_EQ(sound.Pactl({"set-source-volume", PrivateSoundServer::kSourceName, "40%"}).status, 0);
    // The keyboard's page is shown: the headset comes after it.
    Start({DeviceKind::Keyboard});
    ASSERT_TRUE(sim.Plug(DeviceKind::Headset, devsim::Route::Cable));
    ASSERT_TRUE(program->WaitForLine(ShownLine(DeviceKind::Headset), kDeadline));
    // The level the server had when the headset was found.
    Json::Value mic = CtlJson({"mic", "get"});
    Json::Value expected(Json::objectValue);
    expected["device"] = "headset";
    expected["level"] = 40;
    expected["on"] = true;
    EXPECT_EQ(mic["result"], expected) << mic.toStyledString();

    mic = CtlJson({"mic", "set", "--level", "25", "--state", "off"});
    EXPECT_EQ(mic["result"]["level"], 25);
    EXPECT_EQ(mic["result"]["on"], false);
    EXPECT_EQ(SourceVolumes(), (std::vector<long>{16384, 16384}));
    EXPECT_EQ(sound.Muted(false, PrivateSoundServer::kSourceName), true);
    EXPECT_EQ(ProfilesWith("MicInValue", 25), 1);
    EXPECT_EQ(ProfilesWith("MicInSelect", 0), 1);

    const CtlResult on = Ctl({"mic", "set", "--state", "on"});
    EXPECT_EQ(on.exit, 0) << on.err;
    EXPECT_EQ(on.out, "microphone: on, level 25\n");
    EXPECT_EQ(sound.Muted(false, PrivateSoundServer::kSourceName), false);
    EXPECT_EQ(CtlJson({"mic", "get"})["result"]["level"], 25);
}

TEST_F(CtlHeadsetTest, EqualiserPresetsBandsAndUserEqualisers) {
    Start({DeviceKind::Headset});
    Json::Value eq = CtlJson({"eq", "set", "--preset", "preset 3"})["result"];
    EXPECT_EQ(eq["preset"], "Preset 3");
    EXPECT_EQ(eq["kind"], "preset");
    EXPECT_EQ(Gains(eq), (std::vector<int>{10, 4, 0, -3, -4, -3, -2, -1, 0, 0}));
    EXPECT_EQ(eq["bands"][0]["hz"], 31);
    EXPECT_EQ(eq["bands"][9]["band"], 10);
    EXPECT_EQ(ProfilesWith("EqType", 3), 1);
    EXPECT_EQ(LibraryState()["output.EQ_Slider1"], 10);

    // A band moved leaves the preset for unsaved custom bands, as on the page.
    eq = CtlJson({"eq", "set", "2=-5", "10=+6"})["result"];
    EXPECT_EQ(eq["kind"], "custom");
    EXPECT_EQ(Gains(eq), (std::vector<int>{10, -5, 0, -3, -4, -3, -2, -1, 0, 6}));
    EXPECT_EQ(LibraryState()["output.EQ_Slider2"], -5);
    EXPECT_EQ(LibraryState()["output.EQ_Slider10"], 6);

    eq = CtlJson({"eq", "save", "Bass Cut"})["result"];
    EXPECT_EQ(eq["preset"], "Bass Cut");
    EXPECT_EQ(eq["kind"], "user");
    ASSERT_EQ(eq["user"].size(), 1u);
    EXPECT_EQ(eq["user"][0], "Bass Cut");
    EXPECT_EQ(ProfilesWith("EqType", 13), 1);

    // The page's own refusal is the command's.
    const CtlResult duplicate = Ctl({"eq", "save", "BASS cut"});
    EXPECT_EQ(duplicate.exit, 1);
    EXPECT_THAT(duplicate.err, HasSubstr("That name is already in use"));

    CtlJson({"eq", "set", "--preset", "1"});
    EXPECT_EQ(LibraryState()["output.EQ_Slider2"], 11);
    eq = CtlJson({"eq", "set", "--preset", "bass CUT"})["result"];
    EXPECT_EQ(eq["preset"], "Bass Cut");
    EXPECT_EQ(Gains(eq), (std::vector<int>{10, -5, 0, -3, -4, -3, -2, -1, 0, 6}));
    EXPECT_EQ(LibraryState()["output.EQ_Slider2"], -5);

    // Deleting while a preset is chosen leaves the preset.
    CtlJson({"eq", "set", "--preset", "Preset 7"});
    eq = CtlJson({"eq", "delete", "Bass Cut"})["result"];
    EXPECT_EQ(eq["user"], Json::Value(Json::arrayValue));
    EXPECT_EQ(eq["preset"], "Preset 7");
    EXPECT_EQ(Gains(eq), (std::vector<int>{14, 10, 4, 0, -4, -3, -1, 1, 2, 3}));
    EXPECT_EQ(LibraryState()["output.EQ_Slider1"], 14);
    EXPECT_EQ(CtlJson({"eq", "get"})["result"], eq);
}

TEST_F(CtlHeadsetTest, VoiceChangerSwitchAndEffect) {
    Start({DeviceKind::Headset});
    CtlJson({"voice", "set", "--state", "off"});
    const CtlResult off = Ctl({"voice", "set", "--effect", "2"});
    EXPECT_EQ(off.exit, 1);
    EXPECT_THAT(off.err, HasSubstr("the voice changer is off: switch it on with --state on"));

    const Json::Value voice = CtlJson({"voice", "set", "--state", "on", "--effect", "3"});
    EXPECT_EQ(voice["result"]["on"], true);
    EXPECT_EQ(voice["result"]["effect"], 3);
    EXPECT_EQ(LibraryState()["input.Enable_MAGICVOICE"], 1);
    EXPECT_EQ(LibraryState()["input.MagicVoice_Selection"], 2);
    EXPECT_EQ(ProfilesWith("MagicType", 3), 1);
    EXPECT_EQ(CtlJson({"voice", "get"})["result"], voice["result"]);
}

TEST_F(CtlHeadsetTest, WithoutTheHeadsetsOutputItsAudioIsRefused) {
    for (const char* module : {"module-null-sink", "module-remap-source"})
        ASSERT_EQ(sound.Pactl({"unload-module", module}).status, 0) << module;
    Start({DeviceKind::Headset});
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
    CtlJson({"mic", "set", "--level", "60"});
    const Json::Value eqBefore = CtlJson({"eq", "get"})["result"];
    const Json::Value stateBefore = LibraryState();
    const std::vector<long> volumeBefore = SourceVolumes();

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
    EXPECT_EQ(CtlJson({"eq", "get"})["result"], eqBefore);
    EXPECT_EQ(LibraryState(), stateBefore);
    EXPECT_EQ(SourceVolumes(), volumeBefore);
    EXPECT_EQ(CtlJson({"mic", "get"})["result"]["level"], 60);
}

TEST_F(CtlHeadsetTest, WithoutTheHeadsetsSourceTheMicrophoneIsRefused) {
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
