// korvanctl against the running program: the command line, the link, and the device list.
#include <gmock/gmock.h>

#include <fstream>
#include <thread>

#include "CtlSession.h"

namespace korvan::e2e {
namespace {

using devsim::DeviceKind;

TEST(CtlLinkTest, WithoutTheProgramItSaysSoAndExitsThree) {
    TestHome home;
    const CtlResult result = RunCtl(home, {"list"});
    EXPECT_EQ(result.exit, 3);
    EXPECT_THAT(result.err, ::testing::HasSubstr("KORVAN K7 does not run"));
}

TEST(CtlLinkTest, UsageErrorsExitTwoWithoutAskingTheProgram) {
    TestHome home;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"lite"},
                                                 {"light"},
                                                 {"light", "set", "--foo", "1"},
                                                 {"profile", "select"},
                                                 {"--device", "toaster", "light", "get"},
                                                 {"--device", "mouse", "macro", "list"}}) {
        const CtlResult result = RunCtl(home, args);
        EXPECT_EQ(result.exit, 2) << ::testing::PrintToString(args) << result.err;
        EXPECT_FALSE(result.err.empty());
    }
}

// The korvan-k7 processes that run in `home` (a program started by --start is nobody's child).
std::vector<pid_t> ProgramsIn(const TestHome& home) {
    std::vector<pid_t> pids;
    const std::string runtime = "XDG_RUNTIME_DIR=" + (home.Root() / "run").string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path() / "exe", linkError).filename() !=
            "korvan-k7")
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(environ, variable, '\0')) {
            if (variable == runtime) pids.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return pids;
}

TEST(CtlStartTest, StartBringsTheProgramUpInTheTrayWithTheDevicesAlreadyAttached) {
    TestHome home;
    devsim::Simulator sim;
    const std::filesystem::path bridge = home.Root() / "run" / "devsim";
    ASSERT_TRUE(sim.Start({bridge, std::chrono::milliseconds(1), false}));
    home.Set("KORVAN_DEVSIM", "1");
    home.Set("KORVAN_DEVSIM_DIR", bridge.string());
    for (const DeviceKind device : {DeviceKind::Keyboard, DeviceKind::Mouse})
        ASSERT_TRUE(sim.Plug(device, devsim::Route::Cable));

    // Its output is not korvanctl's: the answer ends although the program goes on.
    const CtlResult started = RunCtl(home, {"--start", "--json", "list"});
    EXPECT_EQ(started.exit, 0) << started.err;
    std::vector<std::string> kinds;
    for (const Json::Value& device : started.json["result"]["devices"])
        kinds.push_back(device["device"].asString());
    EXPECT_THAT(kinds, ::testing::ElementsAre("keyboard", "mouse"));
    // Running already: nothing more is started.
    EXPECT_EQ(RunCtl(home, {"--start", "list"}).exit, 0);
    const std::vector<pid_t> programs = ProgramsIn(home);
    EXPECT_EQ(programs.size(), 1u);

    for (const pid_t pid : programs) ::kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ProgramsIn(home).empty() && std::chrono::steady_clock::now() < end)
        ::poll(nullptr, 0, 20);
    EXPECT_TRUE(ProgramsIn(home).empty());
    sim.Stop();
}

TEST_F(CtlTest, ListNamesTheAttachedDevices) {
    Start({DeviceKind::Keyboard, DeviceKind::Mouse});
    const Json::Value answer = CtlJson({"list"});
    ASSERT_TRUE(answer["ok"].asBool());
    std::vector<std::string> kinds;
    for (const Json::Value& device : answer["result"]["devices"])
        kinds.push_back(device["device"].asString());
    EXPECT_THAT(kinds, ::testing::UnorderedElementsAre("keyboard", "mouse"));
}

TEST_F(CtlTest, ACommandForSeveralDevicesWantsOneNamed) {
    Start({DeviceKind::Keyboard, DeviceKind::Mouse});
    const CtlResult result = Ctl({"profile", "list"});
    EXPECT_EQ(result.exit, 1);
    EXPECT_THAT(result.err, ::testing::HasSubstr("name one with --device"));
}

TEST_F(CtlTest, ACommandThatWaitsWhenTheProgramEndsIsRefusedAndTheProgramEndsCleanly) {
    // The keyboard never tells its key tables, so "key get" waits for them.
    devsim::Fault silent;
    silent.device = DeviceKind::Keyboard;
    silent.command = devsim::command::kReadLedMap;
    silent.count = 0;
    sim.InjectFault(silent);
    Start({DeviceKind::Keyboard});

    CtlResult waited;
    std::thread ctl([&] { waited = RunCtl(home, {"key", "get", "Esc"}, kDeadline); });
    const bool asked = program->WaitForLine("ctl: key get", kDeadline);
    program->Signal(SIGTERM);
    const std::optional<int> status = program->WaitForExit(kDeadline);
    ctl.join();
    EXPECT_TRUE(asked) << ::testing::PrintToString(program->Lines());
    EXPECT_EQ(status, 0) << ::testing::PrintToString(program->Lines());
    EXPECT_EQ(waited.exit, 1) << waited.err;
    EXPECT_THAT(waited.err, ::testing::HasSubstr("the program ends"));
    program.reset();  // ended and collected
}

}  // namespace
}  // namespace korvan::e2e
