#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include "PromptCall.h"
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

TEST_F(StateFileTest, WhatIsNotAPlainFileOfValuesReadsAsEmptyAtOnceAndIsReplacedByTheNextChange) {
    const std::filesystem::path target = folder_ / "planted.json";
    const std::string deepArray(1001, '[');
    std::string deepObject;
    for (int i = 0; i < 1001; ++i) deepObject += "{\"a\":";
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }},
        {"a link to a file of values",
         [&] {
             std::ofstream(target) << "{\"k\": 5}";
             std::filesystem::create_symlink(target, file());
         }},
        {"a file over 64 KiB",
         [&] { std::ofstream(file()) << "{\"k\": 5" << std::string(70000, ' ') << "}"; }},
        {"1001 nested arrays", [&] { std::ofstream(file()) << deepArray; }},
        {"1001 nested objects", [&] { std::ofstream(file()) << deepObject; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(file().parent_path());
        c.make();
        std::optional<StateFile> state;
        ASSERT_TRUE(test::ReturnsPromptly([&] { state.emplace(file()); }, file()));
        EXPECT_FALSE(state->Get("k"));
        EXPECT_FALSE(state->Get("a"));
        // The next change replaces whatever was there; a link's target is left alone.
        ASSERT_TRUE(state->Set("k", 1));
        EXPECT_EQ(StateFile(file()).Get("k"), 1);
        EXPECT_FALSE(std::filesystem::is_symlink(file()));
        if (std::filesystem::exists(target)) {
            EXPECT_EQ(StateFile(target).Get("k"), 5);
        }
    }
}

// Sets or unsets an environment variable for one scope.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(StateFilePlace, IsTheProgramsSettingsFolderWithTheHomeFromThePasswordDatabase) {
    {
        const ScopedVariable config("XDG_CONFIG_HOME", "/srv/config");
        EXPECT_EQ(DefaultStatePath(), "/srv/config/KORVAN K7/audiochip.json");
    }
    const ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    {
        const ScopedVariable home("HOME", "/home/someone");
        EXPECT_EQ(DefaultStatePath(), "/home/someone/.config/KORVAN K7/audiochip.json");
    }
    // Without HOME (su, sudo, services): never a folder in /tmp that anyone could make first.
    const ScopedVariable home("HOME", nullptr);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(DefaultStatePath(),
              std::filesystem::path(user->pw_dir) / ".config" / "KORVAN K7" / "audiochip.json");
}

}  // namespace
}  // namespace korvan::audiochip
