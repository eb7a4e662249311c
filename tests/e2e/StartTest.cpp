// The program as a user starts it: one instance, a second start that hands over to the first,
// and an orderly end on SIGTERM.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramProcess.h"

namespace korvan::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;

const std::filesystem::path kProgram = std::filesystem::path(KORVAN_BINARY_DIR) / "bin/korvan-k7";
constexpr auto kDeadline = 20s;

// The lines of `lines` that are among `steps`, in order.
std::vector<std::string> Steps(const std::vector<std::string>& lines,
                               const std::vector<std::string>& steps) {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        if (std::find(steps.begin(), steps.end(), line) != steps.end()) out.push_back(line);
    }
    return out;
}

TEST(StartTest, ASecondStartBringsTheFirstForwardAndEnds) {
    TestHome home;
    ProgramProcess first(kProgram, home);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.WaitForLine("app: listening", kDeadline))
        << ::testing::PrintToString(first.Lines());
    ASSERT_TRUE(first.WaitForLine("notify: windowinit root", kDeadline));

    ProgramProcess second(kProgram, home);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitForExit(kDeadline), 0);
    EXPECT_THAT(second.Lines(), Contains("app: another instance runs"));
    EXPECT_THAT(second.Lines(), Contains("app: fonts removed"));
    EXPECT_FALSE(second.Saw("InitWindow"));  // never a window

    EXPECT_TRUE(first.WaitForLine("app: brought forward", kDeadline));

    first.Signal(SIGTERM);
    EXPECT_EQ(first.WaitForExit(kDeadline), 0);
    EXPECT_EQ(Steps(first.Lines(), {"退出测试", "app: message loop ended",
                                    "app: main window deleted", "app: skin resources released",
                                    "app: instance lock released", "app: fonts removed"}),
              (std::vector<std::string>{"退出测试", "app: message loop ended",
                                        "app: main window deleted", "app: skin resources released",
                                        "app: instance lock released", "app: fonts removed"}));
}

TEST(StartTest, StartsAgainAfterAnOrderlyEnd) {
    TestHome home;
    for (int run = 0; run < 2; ++run) {
        ProgramProcess program(kProgram, home);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.WaitForLine("app: listening", kDeadline)) << "run " << run;
        EXPECT_FALSE(program.Saw("app: another instance runs"));
        program.Signal(SIGINT);
        EXPECT_EQ(program.WaitForExit(kDeadline), 0) << "run " << run;
    }
}

}  // namespace
}  // namespace korvan::e2e
