// korvanctl watch: a line per event while the program runs.
#include <gmock/gmock.h>

#include "CtlSession.h"

namespace korvan::e2e {
namespace {

using devsim::DeviceKind;
using namespace std::chrono_literals;

class CtlWatchTest : public CtlTest {
  protected:
    // Starts `korvanctl --json watch` and waits for its answer.
    void StartWatching() {
        watcher.emplace(kCtlProgram, home, std::vector<std::string>{"--json", "watch"});
        ASSERT_TRUE(watcher->Started());
        ASSERT_TRUE(watcher->WaitForMatch(
            [](const std::string& line) { return line.find("\"ok\":true") != std::string::npos; },
            kDeadline));
    }
    // The next event line with all of `parts`, after the last one found.
    bool Sees(std::initializer_list<std::string> parts) {
        const auto found = watcher->WaitForMatch(
            [&](const std::string& line) {
                return std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
                    return line.find(part) != std::string::npos;
                });
            },
            kDeadline, next_);
        if (found) next_ = *found + 1;
        return found.has_value();
    }
    void TearDown() override {
        if (watcher) {
            watcher->Signal(SIGINT);
            EXPECT_EQ(watcher->WaitForExit(kDeadline), 0);
        }
        CtlTest::TearDown();
    }

    std::optional<ProgramProcess> watcher;
    std::size_t next_ = 0;
};

TEST_F(CtlWatchTest, SeesAReplugARouteSwitchAndTheDevicesOwnChanges) {
    // The keyboard's receiver is there from the start: pulling the cable moves it over.
    ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, devsim::Route::Receiver));
    Start({DeviceKind::Keyboard, DeviceKind::Mouse});
    StartWatching();

    ASSERT_TRUE(sim.SwitchProfile(DeviceKind::Keyboard, 2));
    EXPECT_TRUE(Sees({"\"event\":\"profile\"", "\"device\":\"keyboard\"", "\"slot\":2"}));
    ASSERT_TRUE(sim.SetDpiStage(3));
    EXPECT_TRUE(Sees({"\"event\":\"dpiStage\"", "\"device\":\"mouse\"", "\"stage\":3"}))
        << ::testing::PrintToString(watcher->Lines());

    ASSERT_TRUE(sim.Unplug(DeviceKind::Mouse, devsim::Route::Cable));
    EXPECT_TRUE(Sees({"\"event\":\"lost\"", "\"device\":\"mouse\""}));
    ASSERT_TRUE(sim.Plug(DeviceKind::Mouse, devsim::Route::Cable));
    EXPECT_TRUE(Sees({"\"event\":\"attached\"", "\"device\":\"mouse\"", "\"route\":\"cable\""}));

    ASSERT_TRUE(sim.Unplug(DeviceKind::Keyboard, devsim::Route::Cable));
    EXPECT_TRUE(Sees({"\"event\":\"route\"", "\"device\":\"keyboard\"", "\"route\":\"receiver\""}))
        << ::testing::PrintToString(watcher->Lines());
}

TEST_F(CtlWatchTest, EndsWhenTheProgramEnds) {
    Start({DeviceKind::Keyboard});
    StartWatching();
    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(kDeadline), 0);
    program.reset();
    EXPECT_EQ(watcher->WaitForExit(kDeadline), 3);
    watcher.reset();
}

TEST_F(CtlWatchTest, AStoppedWatcherHoldsNothingUpAndIsDroppedAfterAWhile) {
    Start({DeviceKind::Mouse});
    StartWatching();
    watcher->Signal(SIGSTOP);  // Ctrl+Z: its queue fills after about ten events
    const std::string dropped = "ctl: watcher korvanctl-" + std::to_string(watcher->Pid()) +
                                " dropped: it took no event for 5 s";
    bool gone = false;
    for (int press = 0; press < 150 && !gone; ++press) {
        ASSERT_TRUE(sim.SetDpiStage(press % 2 + 1));
        gone = program->WaitForLine(dropped, 100ms);
    }
    EXPECT_TRUE(gone) << ::testing::PrintToString(program->Lines());
    EXPECT_EQ(Ctl({"list"}).exit, 0);

    // Continued (fg), it says what it missed and watches again.
    watcher->Signal(SIGCONT);
    ASSERT_TRUE(program->WaitForCount("ctl: watch", 2, kDeadline));
    ASSERT_TRUE(sim.Unplug(DeviceKind::Mouse, devsim::Route::Cable));
    EXPECT_TRUE(Sees({"\"event\":\"lost\"", "\"device\":\"mouse\""}));
    EXPECT_TRUE(watcher->Saw("korvanctl: events while korvanctl was stopped were missed"));
}

TEST_F(CtlTest, ListGivesRouteLinkAndProfileOfEachDevice) {
    Start({DeviceKind::Keyboard, DeviceKind::MousePad});
    const Json::Value answer = CtlJson({"list"});
    const Json::Value& devices = answer["result"]["devices"];
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]["device"].asString(), "keyboard");
    EXPECT_EQ(devices[1]["device"].asString(), "pad");
    for (const Json::Value& device : devices) {
        EXPECT_EQ(device["route"].asString(), "cable");
        EXPECT_TRUE(device["linked"].asBool());
        EXPECT_TRUE(device["shown"].asBool());
        EXPECT_FALSE(device["profile"].asString().empty());
        EXPECT_TRUE(device.isMember("battery"));
    }
    const CtlResult text = Ctl({"list"});
    EXPECT_THAT(text.out, ::testing::HasSubstr("keyboard  cable  linked"));
}

}  // namespace
}  // namespace korvan::e2e
