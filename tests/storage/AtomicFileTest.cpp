#include "storage/AtomicFile.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace korvan::storage {
namespace {

TEST(AtomicFileTest, ReplacesContentAndLeavesNoTemporaryFiles) {
    test::TempFolder folder;
    const auto file = folder.Path() / "a.json";
    ASSERT_TRUE(WriteFileAtomically(file, "old"));
    ASSERT_TRUE(WriteFileAtomically(file, "new content"));
    EXPECT_EQ(ReadFileBytes(file), "new content");
    EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"a.json"});
}

TEST(AtomicFileTest, FailedWriteKeepsOldFile) {
    test::TempFolder folder;
    const auto file = folder.Path() / "a.json";
    ASSERT_TRUE(WriteFileAtomically(file, "old"));
    // A folder where the target should be: the rename cannot replace it.
    const auto blocked = folder.Path() / "blocked";
    std::filesystem::create_directory(blocked);
    std::filesystem::create_directory(blocked / "inner");
    EXPECT_FALSE(WriteFileAtomically(blocked, "x"));
    EXPECT_FALSE(WriteFileAtomically(folder.Path() / "missing" / "a.json", "x"));
    EXPECT_EQ(ReadFileBytes(file), "old");
    EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"a.json", "blocked"}));
}

TEST(AtomicFileTest, ReadingMissingOrFolderGivesNothing) {
    test::TempFolder folder;
    EXPECT_FALSE(ReadFileBytes(folder.Path() / "none"));
    EXPECT_FALSE(ReadFileBytes(folder.Path()));
    EXPECT_FALSE(CopyFileAtomically(folder.Path() / "none", folder.Path() / "b"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "b"));
}

}  // namespace
}  // namespace korvan::storage
