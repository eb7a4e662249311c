// The bus folder and its lock files as another local user could leave them: a folder of the
// wrong mode, a link, another user's folder; a FIFO, a link or another user's file in a lock's
// place. Each is refused at once, and none is taken for a running instance.
#include "platform/ipc/PrivateFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "PromptCall.h"
#include "platform/ipc/MessageBus.h"
#include "platform/ipc/SingleInstance.h"

namespace korvan::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A uid that is not ours, for the cases only root can set up.
constexpr uid_t kOtherUser = 65534;

class PrivateFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvan-private-XXXXXX";
        root_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

struct FolderCase {
    const char* name;
    bool needsRoot;
    // Puts something in the folder's place.
    std::function<void(const fs::path& folder, const fs::path& root)> make;
};

TEST_F(PrivateFolderTest, AFolderThatIsNotThisUsersPrivateFolderIsRefusedForLocksAndEndpoints) {
    const FolderCase cases[] = {
        {"mode 0755", false,
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0755);
         }},
        {"mode 0777", false,
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0777);
         }},
        {"a link to a private folder", false,
         [](const fs::path& folder, const fs::path& root) {
             fs::create_directory(root / "elsewhere");
             ::chmod((root / "elsewhere").c_str(), 0700);
             fs::create_directory_symlink(root / "elsewhere", folder);
         }},
        {"a regular file", false,
         [](const fs::path& folder, const fs::path&) { std::ofstream(folder) << "x"; }},
        {"another user's folder", true,
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0700);
             ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
         }},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::getuid() != 0) continue;
        const fs::path folder = root_ / "bus";
        c.make(folder, root_);

        const FolderCheck check = PreparePrivateFolder(folder);
        EXPECT_FALSE(check);
        EXPECT_NE(check.problem.find(folder.string()), std::string::npos) << check.problem;
        const auto attempt = SingleInstanceLock::Acquire(folder, "KORVAN K7");
        EXPECT_FALSE(attempt.lock);
        EXPECT_FALSE(attempt.heldElsewhere);
        EXPECT_EQ(BusEndpoint::Open(folder, "KORVAN K7", [](BusMessage) {}), nullptr);
        // Nothing was made in it, nor where it leads.
        std::error_code ec;
        EXPECT_FALSE(fs::exists(folder / "KORVAN K7.lock", ec));
        EXPECT_FALSE(fs::exists(folder / "KORVAN K7.sock", ec));
        // Refused, never repaired.
        struct stat info {};
        if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            info.st_uid == ::getuid()) {
            EXPECT_NE(info.st_mode & 07777, 0700u);
        }
        fs::remove_all(root_ / "elsewhere");
        fs::remove_all(folder);
    }
}

TEST_F(PrivateFolderTest, AMissingFolderIsMadePrivateAndAPrivateOneIsUsed) {
    const fs::path folder = root_ / "bus";
    const mode_t old = ::umask(0);  // the folder is private whatever the umask
    const FolderCheck made = PreparePrivateFolder(folder);
    ::umask(old);
    ASSERT_TRUE(made) << made.problem;
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(PreparePrivateFolder(folder));
    EXPECT_TRUE(SingleInstanceLock::TryAcquire(folder, "KORVAN K7"));
}

TEST_F(PrivateFolderTest, ALockFileThatIsNotARegularFileOfThisUserIsRefusedWithoutWaiting) {
    const fs::path folder = root_ / "bus";
    ASSERT_TRUE(PreparePrivateFolder(folder));
    const fs::path lock = folder / "KORVAN K7AudioRecord.lock";
    const FolderCase cases[] = {
        {"a FIFO", false,
         [](const fs::path& path, const fs::path&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to a regular file", false,
         [](const fs::path& path, const fs::path& root) {
             std::ofstream(root / "target") << "";
             fs::create_symlink(root / "target", path);
         }},
        {"a link to nothing", false,
         [](const fs::path& path, const fs::path& root) {
             fs::create_symlink(root / "nothing", path);
         }},
        {"a folder", false,
         [](const fs::path& path, const fs::path&) { fs::create_directory(path); }},
        {"another user's file", true,
         [](const fs::path& path, const fs::path&) {
             std::ofstream(path) << "";
             ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
         }},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::getuid() != 0) continue;
        c.make(lock, root_);
        SingleInstanceLock::Attempt attempt;
        bool held = true;
        EXPECT_TRUE(test::ReturnsPromptly(
            [&] {
                held = SingleInstanceLock::IsHeld(folder, "KORVAN K7AudioRecord");
                attempt = SingleInstanceLock::Acquire(folder, "KORVAN K7AudioRecord");
            },
            lock));
        EXPECT_FALSE(held);
        EXPECT_FALSE(attempt.lock);
        EXPECT_FALSE(attempt.heldElsewhere);
        fs::remove_all(lock);
        fs::remove_all(root_ / "target");
    }
}

}  // namespace
}  // namespace korvan::platform
