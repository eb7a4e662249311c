// korvanctl's command line, its messages, and the texts made from its command table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ctl/CommandLine.h"
#include "ctl/ControlProtocol.h"
#include "ctl/HelpText.h"

namespace korvan::ctl {
namespace {

using ::testing::HasSubstr;

std::variant<CommandLine, UsageError> Parse(std::vector<std::string> args) {
    return ParseCommandLine(args, "/home/user/work");
}

TEST(CommandLineTest, CommandsTakeTheirWordsArgumentsAndOptions) {
    const auto parsed =
        Parse({"--json", "light", "set", "--mode", "3", "--colour=ff8000", "-d", "keyboard"});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    const CommandLine& line = std::get<CommandLine>(parsed);
    EXPECT_EQ(line.action, CommandLine::Action::Run);
    EXPECT_TRUE(line.json);
    EXPECT_EQ(line.request.command, "light set");
    EXPECT_EQ(line.request.device, "keyboard");
    EXPECT_EQ(line.request.options,
              (std::map<std::string, std::string>{{"colour", "ff8000"}, {"mode", "3"}}));

    const auto key = std::get<CommandLine>(Parse({"key", "set", "A", "media", "volume-up"}));
    EXPECT_EQ(key.request.arguments, (std::vector<std::string>{"A", "media", "volume-up"}));
    // A file is named for the program, which runs elsewhere.
    const auto file = std::get<CommandLine>(Parse({"profile", "export", "game", "out/p.json"}));
    EXPECT_EQ(file.request.arguments,
              (std::vector<std::string>{"game", "/home/user/work/out/p.json"}));
    const auto word = std::get<CommandLine>(Parse({"macro", "show", "--", "-dash-name"}));
    EXPECT_EQ(word.request.arguments, (std::vector<std::string>{"-dash-name"}));
}

TEST(CommandLineTest, UsageErrorsSayWhatIsWrong) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"lite"}, "unknown command 'lite'"},
        {{"light"}, "'light' needs one more word"},
        {{"light", "set", "--foo", "1"}, "has no option --foo"},
        {{"light", "set", "--mode"}, "needs a value"},
        {{"profile", "select"}, "usage: korvanctl profile select <name>"},
        {{"profile", "delete", "a", "b"}, "usage: korvanctl profile delete <name>"},
        {{"--device", "toaster", "light", "get"}, "unknown device 'toaster'"},
        {{"--device", "mouse", "macro", "list"}, "leave out --device"},
        {{"-x", "list"}, "unknown option '-x'"},
    };
    for (const auto& c : cases) {
        const auto parsed = Parse(c.args);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.says;
        EXPECT_THAT(std::get<UsageError>(parsed).message, HasSubstr(c.says));
    }
}

TEST(CommandLineTest, HelpForEverythingAGroupOrACommand) {
    EXPECT_EQ(std::get<CommandLine>(Parse({})).action, CommandLine::Action::Help);
    const auto group = std::get<CommandLine>(Parse({"profile", "--help"}));
    EXPECT_EQ(group.helpTopic, "profile");
    EXPECT_THAT(GroupHelp(group.helpTopic), HasSubstr("korvanctl profile rename"));
    const auto command = std::get<CommandLine>(Parse({"help", "light", "set"}));
    ASSERT_NE(command.command, nullptr);
    EXPECT_THAT(CommandHelp(*command.command), HasSubstr("--brightness N"));
    EXPECT_EQ(std::get<CommandLine>(Parse({"--version"})).action, CommandLine::Action::Version);
}

TEST(ControlProtocolTest, RequestsAndRepliesRoundTrip) {
    Request request{
        "korvanctl-42", "key set", "keyboard", {"A", "macro", "Combo 1"}, {{"repeat", "2"}}};
    const auto back = DecodeRequest(EncodeRequest(request));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->replyTo, "korvanctl-42");
    EXPECT_EQ(back->command, "key set");
    EXPECT_EQ(back->arguments, request.arguments);
    EXPECT_EQ(back->options, request.options);

    Json::Value result(Json::objectValue);
    result["dpi"] = 1600;
    const auto done = DecodeReply(EncodeReply({ExitCode::Done, result, "1600 dpi"}));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->result["dpi"].asInt(), 1600);
    const auto refused = DecodeReply(EncodeReply({ExitCode::Refused, {}, "no such profile"}));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, ExitCode::Refused);
    EXPECT_EQ(refused->text, "no such profile");
}

TEST(ControlProtocolTest, ARequestMustNameASafeEndpointToAnswer) {
    const std::string tooLong(65, 'a');
    for (const std::string& name : {std::string(), std::string("../x"), std::string("a/b"),
                                    std::string("korvan ctl"), std::string("."), tooLong}) {
        Request request{name, "list", "", {}, {}};
        std::string error;
        EXPECT_FALSE(DecodeRequest(EncodeRequest(request), &error)) << name;
    }
    EXPECT_TRUE(IsClientEndpointName("korvanctl-1234"));
    std::string error;
    EXPECT_FALSE(DecodeRequest("{\"version\": 99}", &error));
    EXPECT_THAT(error, HasSubstr("another version"));
    EXPECT_FALSE(DecodeRequest("not json"));
}

TEST(HelpTextTest, TheManPageAndCompletionCoverEveryCommand) {
    const std::string man = ManPage("1.0.0");
    const std::string completion = BashCompletion();
    for (const CommandSpec& command : Commands()) {
        const std::string name(command.name);
        std::string troff;
        for (const char c : name) troff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_THAT(man, HasSubstr(troff)) << name;
        const std::string second = name.substr(name.find(' ') + 1);
        EXPECT_THAT(completion, HasSubstr(second)) << name;
    }
    // The completion script is valid bash, and after a group's word it offers all its commands.
    const std::string path = ::testing::TempDir() + "korvanctl-completion.bash";
    std::ofstream(path) << completion;
    EXPECT_EQ(std::system(("bash -n '" + path + "'").c_str()), 0);
    const std::string offered = path + ".out";
    const std::string probe = path + ".probe";
    std::ofstream(probe) << "source '" << path << "'\n"
                         << "COMP_WORDS=(korvanctl light '')\nCOMP_CWORD=2\n_korvanctl\n"
                         << "echo \"${COMPREPLY[*]}\" > '" << offered << "'\n";
    ASSERT_EQ(std::system(("bash '" + probe + "'").c_str()), 0);
    std::string words;
    std::getline(std::ifstream(offered), words);
    EXPECT_EQ(words, "get set modes paint sync");
    std::remove(path.c_str());
    std::remove(offered.c_str());
    std::remove(probe.c_str());
}

}  // namespace
}  // namespace korvan::ctl
