#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "audiochip/StateStore.h"

namespace korvan::audiochip {
namespace {

class StateFileTest : public testing::Test {
  protected:
    StateFileTest() {
        std::random_device rd;
        folder_ = std::filesystem::temp_directory_path() /
                  ("korvan-audiochip-" + std::to_string(rd()) + std::to_string(rd()));
    }
    ~StateFileTest() override {
        std::error_code ec;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(folder_, ec);
    }
    std::string Text() const {
        std::ifstream in(file());
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path file() const { return folder_ / "sub" / "audiochip.json"; }

    std::filesystem::path folder_;
};

TEST_F(StateFileTest, ValuesRoundTripThroughTheFile) {
    {
        StateFile state(file());  // the folder does not exist yet
        EXPECT_FALSE(state.Get("output.EQ_Slider1"));
        ASSERT_TRUE(state.Set("output.EQ_Slider1", -13));
        ASSERT_TRUE(state.Set("input.Enable_MAGICVOICE", 1));
        ASSERT_TRUE(state.Set("output.EQ_Slider1", 7));
    }
    StateFile again(file());
    EXPECT_EQ(again.Get("output.EQ_Slider1"), 7);
    EXPECT_EQ(again.Get("input.Enable_MAGICVOICE"), 1);
    // Only the file itself is left in the folder: no temporary files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1);
}

TEST_F(StateFileTest, AnUnreadableFileReadsAsEmptyAndStaysUntilTheNextChange) {
    for (const std::string bad : {"{ not json", "[1, 2]", "{\"a\": \"text\", \"b\": 2.5}"}) {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file()) << bad;
        StateFile state(file());
        EXPECT_FALSE(state.Get("a")) << bad;
        EXPECT_EQ(Text(), bad);
        ASSERT_TRUE(state.Set("c", 3));
        EXPECT_EQ(StateFile(file()).Get("c"), 3);
    }
}

TEST_F(StateFileTest, AFailedWriteKeepsTheOldValue) {
    StateFile state(file());
    ASSERT_TRUE(state.Set("k", 1));
    // A folder in the file's place: the rename fails, for root too.
    std::filesystem::remove(file());
    std::filesystem::create_directories(file() / "occupied");
    EXPECT_FALSE(state.Set("k", 2));
    EXPECT_EQ(state.Get("k"), 1);
    // The temporary file went too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1);

    StateFile nowhere(folder_ / "sub" / "audiochip.json" / "occupied" / "x" / "state.json");
    std::ofstream(folder_ / "sub" / "audiochip.json" / "occupied" / "x") << "a file";
    EXPECT_FALSE(nowhere.Set("k", 1));
}

}  // namespace
}  // namespace korvan::audiochip
