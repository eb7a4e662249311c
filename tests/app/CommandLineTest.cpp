#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace korvan::app {
namespace {

CommandLine Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "korvan-k7");
    return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, ReadsItsOwnOptionsAndLeavesTheToolkitsAlone) {
    const CommandLine none = Parse({});
    EXPECT_FALSE(none.help || none.version || none.minimized);

    const CommandLine ours =
        Parse({"--minimized", "-platform", "offscreen", "--style", "fusion", "--version"});
    EXPECT_TRUE(ours.minimized);
    EXPECT_TRUE(ours.version);
    EXPECT_FALSE(ours.help);

    EXPECT_TRUE(Parse({"-h"}).help);
    EXPECT_TRUE(Parse({"--help"}).help);
    const CommandLine near = Parse({"--minimised", "--help=1", "minimized"});
    EXPECT_FALSE(near.help || near.minimized) << "only the exact spellings count";
}

TEST(CommandLine, HelpNamesEveryOptionAndVersionTheProgram) {
    const std::string usage = UsageText("korvan-k7");
    EXPECT_EQ(usage.rfind("Usage: korvan-k7 ", 0), 0U);
    for (const char* option : {"--help", "--version", "--minimized"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_EQ(VersionText().rfind("korvan-k7 ", 0), 0U);
    EXPECT_EQ(VersionText().back(), '\n');
}

}  // namespace
}  // namespace korvan::app
