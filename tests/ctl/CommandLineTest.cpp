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

// What comes off the bus may be anything: nothing of it may throw or pass as valid.
TEST(ControlProtocolTest, MalformedRequestsRepliesAndEventsAreRefusedWithoutThrowing) {
    const auto nested = [](int depth, const std::string& inside = {}) {
        return std::string(static_cast<std::size_t>(depth), '[') + inside +
               std::string(static_cast<std::size_t>(depth), ']');
    };
    const std::string request = "{\"version\":1,\"reply\":\"korvanctl-1\",\"command\":\"list\"";
    const struct {
        std::string payload;
        const char* why;
    } requests[] = {
        {nested(1001), "not a JSON object"},
        {"{\"a\":" + nested(1001) + "}", "not a JSON object"},
        {"{\"a\":" + nested(300) + "}", "not a JSON object"},
        {nested(20000), "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {"\"text\"", "not a JSON object"},
        {"{\"version\":\"1\"}", "another version"},
        {"{\"version\":1.5}", "another version"},
        {"{\"version\":1,\"reply\":7,\"command\":\"list\"}", "no endpoint"},
        {"{\"version\":1,\"reply\":[\"korvanctl-1\"],\"command\":\"list\"}", "no endpoint"},
        {"{\"version\":1,\"reply\":\"korvanctl-1\",\"command\":{}}", "no command"},
        {request + ",\"device\":3}", "device is not a word"},
        {request + ",\"arguments\":\"A\"}", "arguments are not a list"},
        {request + ",\"arguments\":[\"A\",1]}", "an argument is not a string"},
        {request + ",\"arguments\":[" + nested(400) + "]}", "not a JSON object"},
        {request + ",\"options\":[\"mode\"]}", "options are not an object"},
        {request + ",\"options\":{\"mode\":3}}", "an option's value is not a string"},
        {request + ",\"options\":{\"mode\":{\"x\":\"3\"}}}", "an option's value is not a string"},
    };
    for (const auto& c : requests) {
        std::string error;
        EXPECT_FALSE(DecodeRequest(c.payload, &error)) << c.payload.substr(0, 80);
        EXPECT_THAT(error, HasSubstr(c.why)) << c.payload.substr(0, 80);
    }
    // Nesting up to the stored files' limit is still JSON.
    EXPECT_TRUE(DecodeRequest(request + ",\"x\":" + nested(200) + "}"));

    for (const std::string& payload :
         {nested(1001), "{\"ok\":true,\"result\":" + nested(1001) + "}", std::string("{\"ok\":1}"),
          std::string("{\"ok\":\"true\"}"), std::string("[]"), std::string()})
        EXPECT_FALSE(DecodeReply(payload)) << payload.substr(0, 80);
    // Fields of the wrong kind are left out, never converted or thrown on.
    const struct {
        std::string payload;
        ExitCode status;
        std::string text;
    } replies[] = {
        {"{\"ok\":true,\"text\":{\"a\":1}}", ExitCode::Done, ""},
        {"{\"ok\":true,\"text\":[1,2]}", ExitCode::Done, ""},
        {"{\"ok\":true,\"text\":12}", ExitCode::Done, ""},
        {"{\"ok\":true,\"result\":" + nested(200) + ",\"text\":\"x\"}", ExitCode::Done, "x"},
        {"{\"ok\":false,\"status\":\"2\",\"error\":[\"x\"]}", ExitCode::Refused, ""},
        {"{\"ok\":false,\"status\":2,\"error\":\"usage\"}", ExitCode::Usage, "usage"},
        {"{\"ok\":false,\"status\":0,\"error\":\"odd\"}", ExitCode::Refused, "odd"},
        {"{\"ok\":false,\"status\":1e300}", ExitCode::Refused, ""},
    };
    for (const auto& c : replies) {
        const std::optional<Reply> reply = DecodeReply(c.payload);
        ASSERT_TRUE(reply) << c.payload;
        EXPECT_EQ(reply->status, c.status) << c.payload;
        EXPECT_EQ(reply->text, c.text) << c.payload;
    }

    EXPECT_FALSE(DecodeEvent(nested(1001)));
    EXPECT_FALSE(DecodeEvent("{\"event\":" + nested(1001) + "}"));
    EXPECT_FALSE(DecodeEvent("\"attached\""));
    const auto event = DecodeEvent("{\"event\":\"lost\",\"text\":5}");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["event"], "lost");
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
