/*
 * Renders the command table as text for a person: the general help, one command's help, a group's
 * commands, a troff man page and a bash completion script. Synopsis gives the usage line every
 * form shares, while Row, Padded and Folded lay out the two-column lists at kWidth columns. The
 * man page escapes all table text through Troff. The completion is generated as bash case branches
 * keyed by command names, followed by a fixed driver function that looks them up.
 */
#include "ctl/HelpText.h"

#include <map>
#include <set>

namespace korvan::ctl {

namespace {

constexpr std::string_view kIntro =
    "korvanctl drives the running KORVAN K7 program: it lists the attached devices, switches and "
    "manages profiles, sets lighting, key assignments, macros and settings, and watches what "
    "happens on the devices. The program carries out each command as its pages do, so the page, "
    "the profile file and the device stay in step.";

constexpr std::string_view kDevices =
    "Commands that act on a device take --device keyboard|mouse|pad|headset. Without it the "
    "command acts on the only attached device it serves; when several are attached it is "
    "refused and names them.";

constexpr std::string_view kExit =
    "0 done, 1 refused (the reason is printed), 2 usage error, 3 the program does not run.";

// Builds a usage line from the command's words, then --device when the row serves any device, then
// every option in brackets with its value name, then the positional arguments. A row "x" with
// option "mode" valued "N" and arguments "<key>", serving a device, gives "x [--device KIND]
// [--mode N] <key>".
std::string Synopsis(const CommandSpec& command) {
    std::string out(command.name);
    if (command.devices != kNoDevice) out += " [--device KIND]";
    for (const OptionSpec& option : command.options) {
        out += " [--" + std::string(option.name);
        if (!option.value.empty()) out += " " + std::string(option.value);
        out += "]";
    }
    if (!command.arguments.empty()) out += " " + std::string(command.arguments);
    return out;
}

constexpr std::size_t kWidth = 100;

// Never truncates: a text already at least `width` long comes back unchanged.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// `text` folded at blanks to lines of at most kWidth columns; lines after the first start with
// `indent` blanks (the first is taken to start at column `first`).
std::string Folded(std::string_view text, std::size_t indent, std::size_t first = 0) {
    // Words are split at single blanks. A word starts a new line only when the current line
    // already holds one, so a word longer than the room left is never split and may pass kWidth.
    // With first 98, "ab cd" puts "ab" at columns 98-100, then 100+1+2 > 100 sends "cd" to a new
    // line after `indent` blanks.
    std::string out;
    std::size_t column = first;
    bool lineEmpty = true;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (!lineEmpty && column + 1 + word.size() > kWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out;
}

// A row of a two-column list: the head padded to `width`, the help folded beside it.
std::string Row(std::string head, std::string_view help, std::size_t width) {
    // The blank added after padding makes the help begin at column width+1, and later lines are
    // indented by width+1 to line up beneath it; a head longer than `width` pushes only the first
    // line to the right.
    head = Padded(std::move(head), width) + " ";
    return head + Folded(help, width + 1, head.size()) + "\n";
}

std::string DeviceList(unsigned devices) {
    std::string out;
    // Bit i of the mask stands for kDeviceWords[i], so the word array must keep the order of the
    // DeviceKinds bits: kMouse|kHeadset gives "mouse, headset".
    for (std::size_t i = 0; i < std::size(kDeviceWords); ++i) {
        if (devices & (1u << i)) {
            if (!out.empty()) out += ", ";
            out += kDeviceWords[i];
        }
    }
    return out;
}

// Escapes a text for troff: backslashes, and a leading dot or quote.
std::string Troff(std::string_view text) {
    std::string out;
    // Every '-' is also written as \-, troff's minus sign, so option dashes print as typed; the \&
    // before a leading dot or quote stops troff reading the line as a request.
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

}  // namespace

// Lays out the usage line, the folded intro, the commands and the global options as rows whose
// help starts at column 41, then the device rule, the exit status and a pointer to a command's own
// help.
std::string GeneralHelp() {
    std::string out = "usage: korvanctl [--json] [--start] COMMAND [ARGUMENTS] [OPTIONS]\n\n";
    out += Folded(kIntro, 0) + "\n\nCommands:\n";
    for (const CommandSpec& command : Commands()) {
        std::string head = "  " + std::string(command.name);
        if (!command.arguments.empty()) head += " " + std::string(command.arguments);
        out += Row(head, command.summary, 40);
    }
    out += "\nOptions:\n";
    for (const OptionSpec& option : GlobalOptions()) {
        std::string head = "  --" + std::string(option.name);
        if (!option.value.empty()) head += " " + std::string(option.value);
        out += Row(head, option.help, 40);
    }
    out += "\n" + Folded(kDevices, 0) + "\n\n" + Folded("Exit status: " + std::string(kExit), 0) +
           "\n";
    out += "A command's own help: korvanctl COMMAND --help\n";
    return out;
}

std::string CommandHelp(const CommandSpec& command) {
    std::string out =
        "usage: korvanctl " + Synopsis(command) + "\n\n" + std::string(command.summary) + "\n";
    // The device line lists only the kinds in the row's mask; a kNoDevice row has neither this
    // line nor --device in its synopsis.
    if (command.devices != kNoDevice) out += "Devices: " + DeviceList(command.devices) + "\n";
    if (!command.options.empty()) {
        out += "\nOptions:\n";
        for (const OptionSpec& option : command.options) {
            std::string head = "  --" + std::string(option.name);
            if (!option.value.empty()) head += " " + std::string(option.value);
            // Heads here are padded to 28 columns, so option help starts at column 29.
            out += Row(head, option.help, 28);
        }
    }
    return out;
}

std::string GroupHelp(std::string_view group) {
    std::string out;
    for (const CommandSpec& command : Commands()) {
        const std::string_view name = command.name;
        // The name must be `group` itself or continue with a blank after it: group "light" matches
        // "light" and "light set" but not "lighting".
        if (name.starts_with(group) && (name.size() == group.size() || name[group.size()] == ' '))
            out += "  korvanctl " + Synopsis(command) + "\n      " + std::string(command.summary) +
                   "\n";
    }
    return out;
}

std::string ManPage(std::string_view version) {
    // The date field of .TH is left empty; the fourth field carries "korvanctl" and the version.
    std::string out =
        ".TH KORVANCTL 1 \"\" \"korvanctl " + std::string(version) + "\" \"User Commands\"\n";
    out += ".SH NAME\nkorvanctl \\- drive the KORVAN K7 configurator from the command line\n";
    out +=
        ".SH SYNOPSIS\n.B korvanctl\n[\\fB\\-\\-json\\fR] [\\fB\\-\\-start\\fR] "
        "\\fICOMMAND\\fR [\\fIARGUMENTS\\fR] [\\fIOPTIONS\\fR]\n";
    out += ".SH DESCRIPTION\n" + Troff(kIntro) + "\n.PP\n" + Troff(kDevices) + "\n";
    out += ".SH COMMANDS\n";
    for (const CommandSpec& command : Commands()) {
        // Each command is a tagged paragraph with its synopsis in bold; its options follow as
        // nested tagged paragraphs inside .RS/.RE so they are indented under it.
        out += ".TP\n.B " + Troff(Synopsis(command)) + "\n" + Troff(command.summary);
        if (command.devices != kNoDevice) out += " (" + DeviceList(command.devices) + ")";
        out += "\n";
        for (const OptionSpec& option : command.options) {
            out += ".RS\n.TP\n.B \\-\\-" + Troff(option.name);
            if (!option.value.empty()) out += " " + Troff(option.value);
            out += "\n" + Troff(option.help) + "\n.RE\n";
        }
    }
    out += ".SH OPTIONS\n";
    for (const OptionSpec& option : GlobalOptions()) {
        out += ".TP\n.B \\-\\-" + Troff(option.name);
        if (!option.value.empty()) out += " " + Troff(option.value);
        out += "\n" + Troff(option.help) + "\n";
    }
    out += ".SH EXIT STATUS\n" + Troff(kExit) + "\n";
    out +=
        ".SH FILES\nThe program and korvanctl meet in \\fI$XDG_RUNTIME_DIR/korvan\\-k7/\\fR; "
        "only the same user reaches the program there.\n";
    return out;
}

std::string BashCompletion() {
    // The first words, the second words per first word, the options per command and the
    // values offered per option and per first argument, written out as bash data.
    std::set<std::string> first;
    // Each value gathers " word", one per second word, each with a leading blank that substr(1)
    // removes when the branch is written.
    std::map<std::string, std::string> secondWords;  // the second words of each first word
    std::string optionsOf;
    std::string argumentsOf;
    for (const CommandSpec& command : Commands()) {
        const std::string name(command.name);
        const std::size_t space = name.find(' ');
        // The set keeps first words sorted and once each, whether a command has one word or two.
        first.insert(name.substr(0, space));
        if (space != std::string::npos)
            secondWords[name.substr(0, space)] += " " + name.substr(space + 1);
        // Each command offers the global flags, plus --device when it serves a device. The case
        // label is the full name, such as "light set", which the script rebuilds from the first
        // two typed words.
        std::string options = "--help --json --start";
        if (command.devices != kNoDevice) options += " --device";
        for (const OptionSpec& option : command.options)
            options += " --" + std::string(option.name);
        optionsOf += "        \"" + name + "\") echo \"" + options + "\" ;;\n";
        const std::string arguments(command.arguments);
        if (!command.firstChoices.empty())
            argumentsOf +=
                "        \"" + name + "\") echo \"" + std::string(command.firstChoices) + "\" ;;\n";
        else if (arguments.starts_with("<file>"))
            argumentsOf += "        \"" + name + "\") echo \"@file\" ;;\n";
    }
    std::string choices;
    // Global options are written first, then each command option that has choices; `seen` keeps
    // one branch per option name, taken from the first command in table order that lists it.
    for (const OptionSpec& option : GlobalOptions()) {
        if (!option.choices.empty())
            choices += "        --" + std::string(option.name) + ") echo \"" +
                       std::string(option.choices) + "\" ;;\n";
    }
    std::set<std::string> seen;
    for (const CommandSpec& command : Commands()) {
        for (const OptionSpec& option : command.options) {
            if (option.choices.empty() || !seen.insert(std::string(option.name)).second) continue;
            choices += "        --" + std::string(option.name) + ") echo \"" +
                       std::string(option.choices) + "\" ;;\n";
        }
    }
    std::string firstWords;
    for (const std::string& word : first) firstWords += (firstWords.empty() ? "" : " ") + word;
    // One case branch per first word: bash takes only the first branch that matches.
    std::string seconds;
    // A first word without two-word commands gets no branch, so `words` stays empty and the script
    // falls through to argument completion.
    for (const auto& [word, words] : secondWords)
        seconds += "        " + word + ") words=\"" + words.substr(1) + "\" ;;\n";

    std::string out = "# bash completion for korvanctl (made by korvanctl --bash-completion)\n";
    // The script compares its lookup against this exact default string to spot a miss and retry
    // with the first word alone, so the two copies must stay identical.
    out += "_korvanctl_options() {\n    case \"$1\" in\n" + optionsOf +
           "        *) echo \"--help --json --start --version\" ;;\n    esac\n}\n";
    out += "_korvanctl_values() {\n    case \"$1\" in\n" + choices + "    esac\n}\n";
    out += "_korvanctl_arguments() {\n    case \"$1\" in\n" + argumentsOf + "    esac\n}\n";
    // The script first offers values for an option just typed. It then collects the non-option
    // words typed so far: the four global flags are skipped alone, and any other option also skips
    // its next word as its value. A word starting with '-' gets options; otherwise it offers first
    // words, then second words, then the first argument's choices.
    out += R"(_korvanctl() {
    local cur prev words="" command="" i
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    local values
    values=$(_korvanctl_values "$prev")
    if [[ -n $values ]]; then
        COMPREPLY=($(compgen -W "$values" -- "$cur"))
        return
    fi
    # The command's words typed so far, skipping options and their values.
    local typed=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --json|--start|--help|--version) ;;
            -*) ((i++)) ;;
            *) typed+=("${COMP_WORDS[i]}") ;;
        esac
    done
    if [[ $cur == -* ]]; then
        command="${typed[*]:0:2}"
        local options
        options=$(_korvanctl_options "$command")
        [[ $options == "--help --json --start --version" ]] && options=$(_korvanctl_options "${typed[0]}")
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    if ((${#typed[@]} == 0)); then
        COMPREPLY=($(compgen -W ")" +
           firstWords + R"(" -- "$cur"))
        return
    fi
    if ((${#typed[@]} == 1)); then
        case ${typed[0]} in
)" + seconds +
           R"(        esac
        if [[ -n $words ]]; then
            COMPREPLY=($(compgen -W "$words" -- "$cur"))
            return
        fi
    fi
    local offered
    offered=$(_korvanctl_arguments "${typed[*]:0:2}")
    [[ -z $offered ]] && offered=$(_korvanctl_arguments "${typed[0]}")
    if [[ $offered == @file ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    elif [[ -n $offered ]]; then
        COMPREPLY=($(compgen -W "$offered" -- "$cur"))
    fi
}
complete -F _korvanctl korvanctl
)";
    return out;
}

}  // namespace korvan::ctl
