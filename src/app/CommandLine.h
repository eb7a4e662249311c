#pragma once
// The program's own command-line options. Parsed before the toolkit starts, so --help and
// --version work without a display; arguments it does not know are left for the toolkit, which
// takes its own options with one dash or two (-platform, --platform).
#include <string>
#include <string_view>

namespace korvan::app {

struct CommandLine {
    bool help = false;
    bool version = false;
    // Start hidden in the tray (login autostart).
    bool minimized = false;
    // Also find the virtual devices of korvan-devsim (KORVAN_DEVSIM=1 does the same).
    bool devsim = false;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The text --help prints.
std::string UsageText(std::string_view program);
// The text --version prints.
std::string VersionText();

}  // namespace korvan::app
