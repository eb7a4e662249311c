#pragma once
// What korvanctl tells a person about itself, made from the command table: the help, a command's
// or a group's help, the man page (troff) and the bash completion script.
#include <string>
#include <string_view>

#include "ctl/CommandTable.h"

namespace korvan::ctl {

std::string GeneralHelp();
std::string CommandHelp(const CommandSpec& command);
// Every command whose first word is `group`.
std::string GroupHelp(std::string_view group);
std::string ManPage(std::string_view version);
std::string BashCompletion();

}  // namespace korvan::ctl
