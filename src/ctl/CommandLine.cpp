#include "ctl/CommandLine.h"

#include <algorithm>

namespace korvan::ctl {

namespace {

const OptionSpec* FindOption(std::span<const OptionSpec> options, std::string_view name) {
    for (const OptionSpec& option : options) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

std::string Joined(const std::vector<std::string>& words, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count && i < words.size(); ++i) {
        if (i) out += ' ';
        out += words[i];
    }
    return out;
}

bool IsDeviceWord(std::string_view word) {
    return std::find(std::begin(kDeviceWords), std::end(kDeviceWords), word) !=
           std::end(kDeviceWords);
}

// The command named by the first one or two words; `used` tells how many it took.
const CommandSpec* MatchCommand(const std::vector<std::string>& words, std::size_t& used) {
    for (std::size_t count = std::min<std::size_t>(2, words.size()); count > 0; --count) {
        if (const CommandSpec* command = FindCommand(Joined(words, count))) {
            used = count;
            return command;
        }
    }
    return nullptr;
}

bool IsGroupWord(std::string_view word) {
    for (const CommandSpec& command : Commands()) {
        const std::string_view name = command.name;
        if (name.size() > word.size() && name.starts_with(word) && name[word.size()] == ' ')
            return true;
    }
    return false;
}

}  // namespace

std::variant<CommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& args,
                                                       const std::filesystem::path& workingFolder) {
    CommandLine line;
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::optional<std::string>>> options;
    bool help = false;
    bool onlyWords = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyWords || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyWords = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            help = true;
            continue;
        }
        if (arg == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        if (arg == "--man") {
            line.action = CommandLine::Action::ManPage;
            return line;
        }
        if (arg == "--bash-completion") {
            line.action = CommandLine::Action::BashCompletion;
            return line;
        }
        std::string name;
        std::optional<std::string> value;
        if (arg == "-d") {
            name = "device";
        } else if (arg.starts_with("--")) {
            name = arg.substr(2);
            if (const std::size_t eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
            }
        } else {
            return UsageError{"unknown option '" + arg + "': see korvanctl --help"};
        }
        options.emplace_back(name, value);
        // A valued option takes the next word unless it came with '='.
        const OptionSpec* global = FindOption(GlobalOptions(), name);
        const bool flag = global ? global->value.empty() : false;
        if (!value && !flag) {
            if (i + 1 >= args.size())
                return UsageError{"option --" + name + " needs a value: see korvanctl --help"};
            options.back().second = args[++i];
        }
    }

    std::size_t used = 0;
    if (help || words.empty() || words[0] == "help") {
        line.action = CommandLine::Action::Help;
        std::vector<std::string> topic = words;
        if (!topic.empty() && topic[0] == "help") topic.erase(topic.begin());
        line.command = MatchCommand(topic, used);
        if (!line.command && !topic.empty()) {
            if (!IsGroupWord(topic[0]))
                return UsageError{"unknown command '" + Joined(topic, 2) +
                                  "': see korvanctl --help"};
            line.helpTopic = topic[0];
        }
        return line;
    }
    line.command = MatchCommand(words, used);
    if (!line.command) {
        if (IsGroupWord(words[0]))
            return UsageError{"'" + words[0] + "' needs one more word: see korvanctl " + words[0] +
                              " --help"};
        return UsageError{"unknown command '" + Joined(words, 2) + "': see korvanctl --help"};
    }
    const CommandSpec& command = *line.command;
    line.request.command = std::string(command.name);

    for (auto& [name, value] : options) {
        if (const OptionSpec* global = FindOption(GlobalOptions(), name)) {
            if (name == "json") {
                line.json = true;
            } else if (name == "start") {
                line.start = true;
            } else if (name == "device") {
                if (!IsDeviceWord(*value))
                    return UsageError{"unknown device '" + *value +
                                      "': name keyboard, mouse, pad or headset"};
                if (command.devices == kNoDevice)
                    return UsageError{"'" + line.request.command +
                                      "' acts on no single device: leave out --device"};
                line.request.device = *value;
            }
            (void)global;
            continue;
        }
        const OptionSpec* own = FindOption(command.options, name);
        if (!own)
            return UsageError{"'" + line.request.command + "' has no option --" + name +
                              ": see korvanctl " + line.request.command + " --help"};
        line.request.options[name] = value.value_or("");
    }

    std::vector<std::string> given(words.begin() + static_cast<std::ptrdiff_t>(used), words.end());
    const std::vector<ArgumentSpec> wanted = ArgumentsOf(command);
    std::size_t required = 0;
    bool repeats = false;
    for (const ArgumentSpec& argument : wanted) {
        if (!argument.optional) ++required;
        repeats = repeats || argument.repeats;
    }
    if (given.size() < required || (!repeats && given.size() > wanted.size())) {
        std::string usage = "korvanctl " + line.request.command;
        if (!command.arguments.empty()) usage += " " + std::string(command.arguments);
        return UsageError{"usage: " + usage};
    }
    for (std::size_t i = 0; i < given.size(); ++i) {
        const ArgumentSpec& argument = wanted[std::min(i, wanted.size() - 1)];
        if (argument.name == "file" && !given[i].empty())
            given[i] = (workingFolder / given[i]).lexically_normal().string();
    }
    line.request.arguments = std::move(given);
    return line;
}

}  // namespace korvan::ctl
