#pragma once
// The commands of korvanctl as data: one row per command with its words, positional arguments,
// options and help. The parser, the help text, the man page, the shell completion and the
// program's dispatch all read this one table.
#include <span>
#include <string_view>
#include <vector>

namespace korvan::ctl {

// Which devices a command serves; the program refuses the others.
enum DeviceKinds : unsigned {
    kNoDevice = 0,
    kKeyboard = 1u << 0,
    kMouse = 1u << 1,
    kMousePad = 1u << 2,
    kHeadset = 1u << 3,
    kAnyDevice = kKeyboard | kMouse | kMousePad | kHeadset,
};

struct OptionSpec {
    std::string_view name;   // without the leading "--"
    std::string_view value;  // what the value is called in the help; empty for a flag
    std::string_view help;
    std::string_view choices;  // space-separated values offered by the completion; may be empty
};

struct CommandSpec {
    std::string_view name;       // "light set": the words that select the command
    std::string_view arguments;  // "<key> <category> [<value>]": required then optional ones
    unsigned devices = kNoDevice;
    std::string_view summary;  // one line for the command list
    std::span<const OptionSpec> options;
    // Words offered by the completion for the first argument; may be empty.
    std::string_view firstChoices = {};
};

// Every command, in the order the help lists them.
std::span<const CommandSpec> Commands();
// The row whose name is `name`; null when there is none.
const CommandSpec* FindCommand(std::string_view name);
// The options every command takes.
std::span<const OptionSpec> GlobalOptions();

// The argument words of a row's `arguments`: "<file>" and "[<value>]" give their bare names.
struct ArgumentSpec {
    std::string_view name;
    bool optional = false;
    bool repeats = false;  // "<word>..." takes every further word
};
std::vector<ArgumentSpec> ArgumentsOf(const CommandSpec& command);

// The device words of the command line, in catalogue order.
inline constexpr std::string_view kDeviceWords[] = {"keyboard", "mouse", "pad", "headset"};

}  // namespace korvan::ctl
