#include "RecorderState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Wire.h"

namespace korvan::audiorecord {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

struct Step {
    std::uint64_t command;
    std::int64_t param = 0;
    std::string payload = {};
};

TEST(RecorderStateTest, CaptureRunsOnlyWhileAttachedArmedAndSending) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool capturing;
        bool quit;
    };
    const std::vector<Case> cases = {
        {"start sequence", {{0, 1, "link"}, {3}, {1}}, true, false},
        {"attached and armed only", {{0, 1, "link"}, {3}}, false, false},
        {"sending before attach", {{1}, {3}}, false, false},
        {"command 2 stops capture", {{0, 1, "link"}, {3}, {1}, {2}}, false, false},
        {"command 4 stops capture", {{0, 1, "link"}, {3}, {1}, {4}}, false, false},
        {"command 5 ends", {{0, 1, "link"}, {3}, {1}, {5}}, false, true},
        {"stop sequence", {{0, 1, "link"}, {3}, {1}, {2}, {4}, {5}}, false, true},
        {"sending again", {{0, 1, "link"}, {3}, {1}, {2}, {1}}, true, false},
        {"attach without a name", {{0, 1, ""}, {3}, {1}}, false, false},
        {"unknown commands change nothing", {{0, 1, "link"}, {3}, {1}, {9}, {1000}}, true, false},
    };
    for (const Case& c : cases) {
        RecorderState state;
        for (const Step& s : c.steps) state.ApplyCommand(s.command, s.param, Bytes(s.payload));
        EXPECT_EQ(state.Capturing(), c.capturing) << c.name;
        EXPECT_EQ(state.QuitRequested(), c.quit) << c.name;
    }
}

TEST(RecorderStateTest, ALostLinkStopsCaptureUntilItAttachesAgain) {
    RecorderState state;
    for (const Step& s : std::vector<Step>{{0, 1, "a"}, {3}, {1}})
        state.ApplyCommand(s.command, s.param, Bytes(s.payload));
    state.LinkLost();
    EXPECT_FALSE(state.Capturing());
    state.ApplyCommand(0, 2, Bytes("b"));
    EXPECT_TRUE(state.Capturing());
    EXPECT_EQ(state.Peer(), "b");
}

TEST(RecorderStateTest, ColourLevelsFromCommandsAndTheStyleColourAreKeptWithinZeroToNine) {
    RecorderState state;
    state.ApplyCommand(6, 4, {});
    state.ApplyCommand(7, 12, {});
    state.ApplyCommand(8, -3, {});
    EXPECT_EQ(state.Levels(), (std::array<int, 3>{4, 9, 0}));
    std::vector<std::int32_t> style(10, 0);
    style[0] = 2;
    style[1] = 1;
    style[2] = 9;
    state.ApplyStyleColour(PackInts(style));
    EXPECT_EQ(state.Levels(), (std::array<int, 3>{2, 1, 9}));
    state.ApplyStyleColour(PackInts(std::vector<std::int32_t>{5, 5}));  // too short: ignored
    EXPECT_EQ(state.Levels(), (std::array<int, 3>{2, 1, 9}));
}

TEST(RecorderStateTest, TheLinksNameMustStayInTheBusFolder) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"KORVAN K7AudioLink", true},
        {"peer-1", true},
        {"", false},
        {"../elsewhere", false},
        {"a/b", false},
        {"..", false},
        {".", false},
        {std::string(97, 'x'), false},
        {std::string("a\0b", 3), false},
        {"tab\tname", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PeerEndpointName(Bytes(c.name)).has_value(), c.accepted) << c.name;
}

}  // namespace
}  // namespace korvan::audiorecord
