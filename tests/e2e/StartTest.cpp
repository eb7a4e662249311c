// The program as a user starts it: one instance, a second start that hands over to the first,
// and an orderly end on SIGTERM.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>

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

// Without a session's runtime folder the bus folder's name is one anyone can take first: a folder
// that is not this user's private one is refused with a message, even with a lock held in it,
// and never taken for another instance.
TEST(StartTest, ABusFolderThatIsNotThisUsersPrivateFolderIsRefusedWithAMessage) {
    const struct {
        const char* name;
        ::mode_t mode;
        ::uid_t owner;  // 0: our own
    } cases[] = {{"mode 0755", 0755, 0}, {"another user's", 0700, 65534}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != 0 && ::getuid() != 0) continue;  // only root can make another's folder
        TestHome home;
        const std::filesystem::path bus = home.Root() / "run" / "korvan-k7";
        std::filesystem::create_directory(bus);
        ASSERT_EQ(::chmod(bus.c_str(), c.mode), 0);
        const int lock =
            ::open((bus / "KORVAN K7.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        if (c.owner != 0) {
            ASSERT_EQ(::chown(bus.c_str(), c.owner, c.owner), 0);
        }

        ProgramProcess program(kProgram, home);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.WaitForExit(kDeadline), 1);
        EXPECT_THAT(program.Lines(),
                    Contains(::testing::StartsWith("korvan-k7: the folder " + bus.string())));
        EXPECT_FALSE(program.Saw("app: another instance runs"));
        EXPECT_FALSE(program.Saw("InitWindow"));
        EXPECT_FALSE(std::filesystem::exists(bus / "KORVAN K7.sock"));
        ::close(lock);
    }
}

}  // namespace
}  // namespace korvan::e2e
