#include "storage/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "TempFolder.h"

namespace korvan::storage {
namespace {

namespace fs = std::filesystem;

// Far above any kernel's pid_max: no process has this id.
constexpr const char* kDeadWriter = "999999999";

fs::perms Permissions(const fs::path& file) {
    return fs::status(file).permissions() & fs::perms::mask;
}

// As if the file had been saved long enough ago to have reached the disk.
void Settle(const fs::path& file) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(2));
}

TEST(AtomicFileTest, ReplacesContentAndKeepsAVersionThatReachedTheDisk) {
    test::TempFolder folder;
    const auto file = folder.Path() / "a.json";
    ASSERT_TRUE(WriteFileAtomically(file, "old", FileRole::Stored));
    EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"a.json"});
    ASSERT_TRUE(WriteFileAtomically(file, "new content", FileRole::Stored));
    EXPECT_EQ(ReadFileBytes(file), "new content");
    EXPECT_EQ(ReadFileBytes(BackupPath(file)), "old");
    // Quick saves keep the older copy: the version they replace may not be on the disk yet.
    ASSERT_TRUE(WriteFileAtomically(file, "newer", FileRole::Stored));
    EXPECT_EQ(ReadFileBytes(BackupPath(file)), "old");
    Settle(file);
    ASSERT_TRUE(WriteFileAtomically(file, "newest", FileRole::Stored));
    EXPECT_EQ(ReadFileBytes(file), "newest");
    EXPECT_EQ(ReadFileBytes(BackupPath(file)), "newer");
    EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"a.json", "a.json.bak"}));
    // Files the user chose get nothing beside them.
    const auto exported = folder.Path() / "export.json";
    ASSERT_TRUE(WriteFileAtomically(exported, "1", FileRole::External));
    ASSERT_TRUE(WriteFileAtomically(exported, "2", FileRole::External));
    EXPECT_FALSE(fs::exists(BackupPath(exported)));
}

TEST(AtomicFileTest, FailedWriteKeepsOldFile) {
    test::TempFolder folder;
    const auto file = folder.Path() / "a.json";
    ASSERT_TRUE(WriteFileAtomically(file, "old", FileRole::Stored));
    // A folder where the target should be: the rename cannot replace it.
    const auto blocked = folder.Path() / "blocked";
    fs::create_directory(blocked);
    fs::create_directory(blocked / "inner");
    EXPECT_EQ(WriteFileAtomically(blocked, "x", FileRole::Stored).Status(),
              StoreStatus::WriteFailed);
    EXPECT_EQ(
        WriteFileAtomically(folder.Path() / "missing" / "a.json", "x", FileRole::Stored).Status(),
        StoreStatus::WriteFailed);
    EXPECT_EQ(ReadFileBytes(file), "old");
    EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"a.json", "blocked"}));
}

TEST(AtomicFileTest, ReadingMissingOrFolderGivesNothing) {
    test::TempFolder folder;
    EXPECT_EQ(ReadFile(folder.Path() / "none", FileRole::Stored).result.Status(),
              StoreStatus::Missing);
    EXPECT_EQ(ReadFile(folder.Path(), FileRole::Stored).result.Status(), StoreStatus::Refused);
    EXPECT_EQ(CopyFileAtomically(folder.Path() / "none", FileRole::External, folder.Path() / "b",
                                 FileRole::Stored)
                  .Status(),
              StoreStatus::Missing);
    EXPECT_FALSE(fs::exists(folder.Path() / "b"));
}

TEST(AtomicFileTest, TemporariesOfDeadWritersAreRemovedAndLiveOnesSkipped) {
    test::TempFolder folder;
    const std::string self = std::to_string(::getpid());
    const std::vector<std::string> kept = {
        ".a.json.tmp" + self + "_0",  // a writer that is alive: its name is taken, not reused
        ".a.json.tmp" + self + "_1",
        ".b.json.tmp" + std::string(kDeadWriter) + "_0",  // another file's
        ".a.json.tmpx_0",                                 // not our pattern
    };
    for (const std::string& name : kept) folder.Write(name, "leftover");
    folder.Write(".a.json.tmp" + std::string(kDeadWriter) + "_0", "crash");
    folder.Write(".a.json.tmp" + std::string(kDeadWriter) + "_7", "crash");

    ASSERT_TRUE(WriteFileAtomically(folder.Path() / "a.json", "content", FileRole::Stored));
    EXPECT_EQ(ReadFileBytes(folder.Path() / "a.json"), "content");
    std::vector<std::string> expected = kept;
    expected.push_back("a.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.FileNames(), expected);
    for (const std::string& name : kept) EXPECT_EQ(ReadFileBytes(folder.Path() / name), "leftover");
}

TEST(AtomicFileTest, WriteKeepsTheFileMode) {
    test::TempFolder folder;
    const auto file = folder.Path() / "settings.config";
    ASSERT_TRUE(WriteFileAtomically(file, "1", FileRole::Stored));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteFileAtomically(file, "2", FileRole::Stored));
    EXPECT_EQ(Permissions(file), fs::perms::owner_read | fs::perms::owner_write);
}

// A user may keep a fixed-name file elsewhere through a link; a file named by an identifier
// from file content must never lead outside its folder.
TEST(AtomicFileTest, LinksAreFollowedOnlyForFixedNames) {
    test::TempFolder device;
    test::TempFolder elsewhere;
    const auto target = elsewhere.Write("real.ini", "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    const auto fixed = device.Path() / "ProfileList.ini";
    fs::create_symlink(target, fixed);
    ASSERT_TRUE(WriteFileAtomically(fixed, "new", FileRole::Stored));
    EXPECT_TRUE(fs::is_symlink(fixed));
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(ReadFileBytes(BackupPath(target)), "old");
    EXPECT_EQ(Permissions(target), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFile(fixed, FileRole::Stored).bytes, "new");

    const auto named = device.Path() / "2024_01_01_00_00_00_000.Json";
    fs::create_symlink(target, named);
    const FileBytes read = ReadFile(named, FileRole::Named);
    EXPECT_EQ(read.result.Status(), StoreStatus::Refused);
    EXPECT_TRUE(read.bytes.empty());
    ASSERT_TRUE(WriteFileAtomically(named, "profile", FileRole::Named));
    EXPECT_FALSE(fs::is_symlink(named));
    EXPECT_EQ(ReadFileBytes(named, FileRole::Named), "profile");
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(
        CopyFileAtomically(device.Path() / "x", FileRole::Named, named, FileRole::Named).Status(),
        StoreStatus::Missing);
}

// Nothing in a file's place makes a reader wait, and a link loop is refused, not followed on.
TEST(AtomicFileTest, FifosAndLinkLoopsAreRefused) {
    test::TempFolder folder;
    const auto fifo = folder.Path() / "a.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadFile(fifo, FileRole::Stored).result.Status(), StoreStatus::Refused);

    const auto loop = folder.Path() / "loop.ini";
    fs::create_symlink("loop.ini", loop);
    EXPECT_EQ(ResolvedPath(loop, FileRole::Stored), std::nullopt);
    EXPECT_EQ(ReadFile(loop, FileRole::Stored).result.Status(), StoreStatus::Missing);
    EXPECT_EQ(ReadFile(loop, FileRole::Named).result.Status(), StoreStatus::Refused);
    EXPECT_EQ(WriteFileAtomically(loop, "x", FileRole::Stored).Status(), StoreStatus::WriteFailed);
    EXPECT_TRUE(fs::is_symlink(loop));
    EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"a.json", "loop.ini"}));
}

TEST(AtomicFileTest, ChosenFilesAreCappedInSize) {
    test::TempFolder folder;
    const auto limit = folder.Write("limit", std::string(kMaxImportBytes, 'x'));
    const auto over = folder.Write("over", std::string(kMaxImportBytes + 1, 'x'));
    EXPECT_TRUE(ReadFile(limit, FileRole::External).result);
    const FileBytes refused = ReadFile(over, FileRole::External);
    EXPECT_EQ(refused.result.Status(), StoreStatus::Refused);
    EXPECT_NE(refused.result.Reason().find("larger than 4 MiB"), std::string::npos)
        << refused.result.Reason();
    EXPECT_TRUE(refused.bytes.empty());
    EXPECT_TRUE(ReadFile(over, FileRole::Stored).result);
}

TEST(AtomicFileTest, RemovingAStoredFileTakesItsCopies) {
    test::TempFolder folder;
    const auto file = folder.Path() / "m.mac";
    ASSERT_TRUE(WriteFileAtomically(file, "1", FileRole::Named));
    ASSERT_TRUE(WriteFileAtomically(file, "2", FileRole::Named));
    folder.Write("m.mac.bad", "x");
    EXPECT_TRUE(RemoveStoredFile(file));
    EXPECT_TRUE(folder.FileNames().empty());
    EXPECT_TRUE(RemoveStoredFile(file));
}

}  // namespace
}  // namespace korvan::storage
