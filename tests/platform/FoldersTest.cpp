#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/Folders.h"

namespace korvan::platform {
namespace {

namespace fs = std::filesystem;

class ProgramDataTest : public ::testing::Test {
  protected:
    ProgramDataTest() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("korvan-folders-" + std::to_string(rd()));
        fs::create_directories(root / "bin");
    }
    ~ProgramDataTest() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Ship(const fs::path& data) { fs::create_directories(data / "skin"); }

    fs::path root;
};

TEST_F(ProgramDataTest, BuildTreeAndInstallBothFindTheirData) {
    EXPECT_EQ(ProgramDataFor(root / "bin"), root / "bin" / "data") << "nothing shipped";

    Ship(root / "share" / "korvan-k7");  // cmake --install: <prefix>/bin, <prefix>/share/korvan-k7
    EXPECT_EQ(ProgramDataFor(root / "bin"), root / "share" / "korvan-k7");

    Ship(root / "data");  // build tree: build/bin beside build/data wins
    EXPECT_EQ(ProgramDataFor(root / "bin"), root / "data");

    Ship(root / "bin" / "data");  // data right beside the program
    EXPECT_EQ(ProgramDataFor(root / "bin"), root / "bin" / "data");
}

TEST_F(ProgramDataTest, AFolderWithoutTheSkinIsNotTheData) {
    fs::create_directories(root / "data");  // e.g. some other program's data folder
    Ship(root / "share" / "korvan-k7");
    EXPECT_EQ(ProgramDataFor(root / "bin"), root / "share" / "korvan-k7");
}

}  // namespace
}  // namespace korvan::platform
