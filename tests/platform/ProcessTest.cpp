#include "platform/Process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/ipc/SingleInstance.h"

using namespace korvan::platform;

namespace {

class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvan-process-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(ProcessTest, ADetachedProgramRunsAndAMissingOneIsReported) {
    EXPECT_FALSE(StartDetachedProgram(folder_ / "no-such-program"));
    std::ofstream(folder_ / "not-executable") << "#!/bin/sh\n";
    EXPECT_FALSE(StartDetachedProgram(folder_ / "not-executable"));

    // The program runs on its own and sees none of our descriptors beyond the standard three,
    // not even one opened without close-on-exec (a lock a library took, say).
    const int opened = ::open("/dev/null", O_RDONLY);
    const int inherited = ::dup2(opened, 57);  // a number the shell and ls would not use
    ::close(opened);
    ASSERT_EQ(inherited, 57);
    const auto marker = folder_ / "ran";
    ASSERT_TRUE(
        StartDetachedProgram("/bin/sh", {"-c", "ls /proc/self/fd > '" + (folder_ / "fds").string() +
                                                   "'; touch '" + marker.string() + "'"}));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < end)
        ::poll(nullptr, 0, 10);
    ASSERT_TRUE(std::filesystem::exists(marker));
    std::ifstream fds(folder_ / "fds");
    std::vector<std::string> open;
    for (std::string fd; fds >> fd;) open.push_back(fd);
    ::close(inherited);
    EXPECT_EQ(std::count(open.begin(), open.end(), std::to_string(inherited)), 0);
    // 0-2 and the descriptor ls itself uses to read the folder.
    EXPECT_LE(open.size(), 4u);
}

TEST_F(ProcessTest, AHeldInstanceLockIsSeenWithoutTakingIt) {
    EXPECT_FALSE(SingleInstanceLock::IsHeld(folder_, "recorder"));  // never created
    {
        auto lock = SingleInstanceLock::TryAcquire(folder_, "recorder");
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(SingleInstanceLock::IsHeld(folder_, "recorder"));
        EXPECT_TRUE(SingleInstanceLock::IsHeld(folder_, "recorder"));
    }
    EXPECT_FALSE(SingleInstanceLock::IsHeld(folder_, "recorder"));  // the file stays, unlocked
    // Looking leaves the lock free for the next owner.
    EXPECT_NE(SingleInstanceLock::TryAcquire(folder_, "recorder"), nullptr);
}

}  // namespace
