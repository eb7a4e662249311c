#include "platform/hid/HotplugWatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvan::platform {
namespace {

using namespace std::chrono_literals;
using Woken = HotplugWatch::Woken;

class HotplugWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("hotplug-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "dev");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void Touch(const std::string& name) { std::ofstream(root_ / "dev" / name) << ""; }

    std::filesystem::path root_;
    Event stop{ResetMode::Manual};
};

// Events are queued when the entry changes: a wait without time sees them.
TEST_F(HotplugWatchTest, EntriesOfThePrefixComingGoingOrOpenedUpWakeAWait) {
    HotplugWatch watch({{root_ / "dev", "hidraw"}});
    ASSERT_TRUE(watch.Complete());
    EXPECT_EQ(watch.Wait(stop, 0ms), Woken::Timeout);
    Touch("tty5");
    EXPECT_EQ(watch.Wait(stop, 0ms), Woken::Timeout);  // not an interface's entry
    Touch("hidraw3");
    EXPECT_EQ(watch.Wait(stop, 0ms), Woken::Change);
    EXPECT_EQ(watch.Wait(stop, 0ms), Woken::Timeout);  // consumed
    std::filesystem::permissions(root_ / "dev" / "hidraw3", std::filesystem::perms::owner_read);
    EXPECT_EQ(watch.Wait(stop, 0ms), Woken::Change);
    std::filesystem::remove(root_ / "dev" / "hidraw3");
    EXPECT_EQ(watch.Wait(stop, 0ms), Woken::Change);
    Touch("hidraw4");
    stop.Set();
    EXPECT_EQ(watch.Wait(stop, 1h), Woken::Stop);
}

TEST_F(HotplugWatchTest, AFolderIsWatchedOnceItExists) {
    HotplugWatch watch({{root_ / "dev", "hidraw"}, {root_ / "bridge", "hid#"}});
    EXPECT_FALSE(watch.Complete());
    std::filesystem::create_directories(root_ / "bridge");
    EXPECT_EQ(watch.Wait(stop, 0ms), Woken::Timeout);
    EXPECT_TRUE(watch.Complete());
    std::ofstream(root_ / "bridge" / "hid#vid_320f") << "";
    EXPECT_EQ(watch.Wait(stop, 0ms), Woken::Change);
    // The folder going is a change too, and then it is no longer watched.
    std::filesystem::remove_all(root_ / "bridge");
    EXPECT_EQ(watch.Wait(stop, 0ms), Woken::Change);
    EXPECT_FALSE(watch.Complete());
    EXPECT_FALSE(HotplugWatch({}).Complete());  // nothing to watch: the owner lists on its timer
}

}  // namespace
}  // namespace korvan::platform
