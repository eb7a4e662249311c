#include "app/CommandLine.h"

#include <array>

namespace korvan::app {
namespace {

struct Option {
    std::string_view name;
    bool CommandLine::*flag;
    std::string_view help;
};

constexpr std::array<Option, 4> kOptions = {{
    {"--help", &CommandLine::help, "show this help and exit"},
    {"--version", &CommandLine::version, "show the version and exit"},
    {"--minimized", &CommandLine::minimized,
     "start hidden in the tray (for login autostart); shown at once when there is no tray"},
    {"--devsim", &CommandLine::devsim, "also find the virtual devices of korvan-devsim"},
}};

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h") line.help = true;
        for (const Option& option : kOptions) {
            if (argument == option.name) line.*option.flag = true;
        }
    }
    return line;
}

std::string UsageText(std::string_view program) {
    std::string text = "Usage: ";
    text.append(program).append(" [OPTION]...\n");
    text.append(
        "Configuration utility of the KORVAN K7 keyboard, mouse, mouse pad and headset.\n\n");
    for (const Option& option : kOptions) {
        std::string name(option.name);
        name.resize(14, ' ');
        text.append("  ").append(name).append(option.help).append("\n");
    }
    text.append(
        "\nSet KORVAN_DEBUG=1 to see diagnostic lines on standard error, KORVAN_DEVSIM=1 to\n"
        "find the virtual devices as --devsim does.\n");
    return text;
}

std::string VersionText() {
    return std::string("korvan-k7 ") + KORVAN_VERSION + "\n";
}

}  // namespace korvan::app
