#pragma once
// korvanctl's command line: global options, the command's words, its arguments and options,
// checked against the command table. Relative file arguments become absolute here, because the
// program that opens them runs in another folder.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ctl/CommandTable.h"
#include "ctl/ControlProtocol.h"

namespace korvan::ctl {

struct CommandLine {
    enum class Action { Run, Help, Version, ManPage, BashCompletion };
    Action action = Action::Run;
    Request request;
    const CommandSpec* command = nullptr;  // null for the general help
    std::string helpTopic;                 // Help: the words given before --help
    bool json = false;
    bool start = false;
};

struct UsageError {
    std::string message;
};

// `args` without the program's name. Either the command line or what is wrong with it.
std::variant<CommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& args,
                                                       const std::filesystem::path& workingFolder);

}  // namespace korvan::ctl
