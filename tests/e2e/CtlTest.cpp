// korvanctl against the running program: the command line, the link, and the device list.
#include <gmock/gmock.h>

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

}  // namespace
}  // namespace korvan::e2e
