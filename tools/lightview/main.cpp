// korvan-lightview: shows what a light effect does. Renders a mode's frames for one device kind
// as a contact-sheet PNG, or prints them as text, one line per frame. Runs without a display.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <QGuiApplication>

#include "ContactSheet.h"
#include "Scenario.h"

namespace lv = korvan::lightview;

namespace {

void Usage() {
    std::cerr
        << "usage: korvan-lightview [--device keyboard|mouse|pad|headset] [--mode N]\n"
           "         [--multicolour 0|1] [--brightness 0-4] [--speed 0-4] [--direction 0|1]\n"
           "         [--colour RRGGBB] [--area N] [--audio-style 0-6] [--seven-colour 0|1]\n"
           "         [--key-effects] [--frames N] [--columns N] [--seed N]\n"
           "         [--from-mode N --to-mode N --step N]\n"
           "         (--out FILE.png | --overview FILE.png | --text | --all DIR | --golden)\n";
}

struct Options {
    lv::Scenario scenario;
    std::string out;
    std::string allDir;
    std::string overview;
    int fromMode = 0;
    int toMode = -1;
    int frameStep = 1;
    bool text = false;
    bool golden = false;
    int columns = 4;
};

// Fills in default light and audio records first so that any later flag overwrites just its own
// field. Flags are read left to right, so a repeated flag keeps its last value. Any unknown
// argument makes the whole parse fail.
bool Parse(int argc, char** argv, Options& o) {
    lv::Scenario& s = o.scenario;
    s.light = {1, 4, 4, 1, 1, 255, 96, 0};
    s.audio = {0, 0, 0, 40, 255, 200, 0, 1, 0};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument, or yields an empty string when the flag is last on the line.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        auto byte = [&]() {
            // Base 0 accepts decimal, 0x hex and leading-zero octal. The cast keeps only the low 8
            // bits, so "300" becomes 44, and empty or non-numeric text becomes 0.
            return static_cast<std::uint8_t>(std::strtoul(value().c_str(), nullptr, 0));
        };
        if (arg == "--device") {
            if (!lv::ParseDevice(value(), s.device)) return false;
        } else if (arg == "--mode") {
            s.light.lightMode = byte();
        } else if (arg == "--multicolour") {
            s.light.colourful = byte();
        } else if (arg == "--brightness") {
            s.light.brightness = byte();
        } else if (arg == "--speed") {
            s.light.speed = byte();
        } else if (arg == "--direction") {
            s.light.direction = byte();
        } else if (arg == "--area") {
            s.light.zzccLedMode = byte();
        } else if (arg == "--colour") {
            // Read as hexadecimal without a prefix. For "FF8000" this gives red 0xFF, green 0x80
            // and blue 0x00, each cast keeping the low byte of its shift.
            const unsigned long rgb = std::strtoul(value().c_str(), nullptr, 16);
            s.light.red = static_cast<std::uint8_t>(rgb >> 16);
            s.light.green = static_cast<std::uint8_t>(rgb >> 8);
            s.light.blue = static_cast<std::uint8_t>(rgb);
        } else if (arg == "--audio-style") {
            s.audio.audioMode = byte();
        } else if (arg == "--seven-colour") {
            s.audio.sevenColour = byte();
        } else if (arg == "--key-effects") {
            s.keyEffects = true;
        } else if (arg == "--frames") {
            // Zero, negative or unreadable counts fall back to a single frame.
            s.frames = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--columns") {
            o.columns = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--seed") {
            s.seed = std::strtoull(value().c_str(), nullptr, 0);
        } else if (arg == "--out") {
            o.out = value();
        } else if (arg == "--overview") {
            o.overview = value();
        } else if (arg == "--from-mode") {
            o.fromMode = std::atoi(value().c_str());
        } else if (arg == "--to-mode") {
            o.toMode = std::atoi(value().c_str());
        } else if (arg == "--step") {
            o.frameStep = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--all") {
            o.allDir = value();
        } else if (arg == "--text") {
            o.text = true;
        } else if (arg == "--golden") {
            o.golden = true;
        } else {
            return false;
        }
    }
    // Succeeds only when an output was chosen, so "--mode 3" alone shows the usage text and exits
    // with status 2.
    return o.text || o.golden || !o.out.empty() || !o.allDir.empty() || !o.overview.empty();
}

std::string Title(const lv::Scenario& s) {
    std::string title =
        std::string(lv::DeviceName(s.device)) + "  mode " + std::to_string(s.light.lightMode) +
        "  multicolour " + std::to_string(s.light.colourful) + "  brightness " +
        std::to_string(s.light.brightness) + "  speed " + std::to_string(s.light.speed) +
        "  direction " + std::to_string(s.light.direction);
    // The audio style is added to the title only for keyboard mode 29.
    if (s.device == lv::DeviceKind::Keyboard && s.light.lightMode == 29) {
        title += "  audio style " + std::to_string(s.audio.audioMode);
    }
    return title + "  (" + std::to_string(lv::kFrameMs) + " ms a frame)";
}

bool Save(const lv::Scenario& s, const std::string& path, int columns) {
    // Renders the scenario's frames here, so each call repeats the whole render.
    const QImage sheet = lv::DrawContactSheet(s.device, lv::RenderFrames(s), Title(s), columns);
    if (!sheet.save(QString::fromStdString(path), "PNG")) {
        std::cerr << "cannot write " << path << "\n";
        return false;
    }
    return true;
}

// One sheet per mode of every device kind, with and without colour cycling.
bool SaveAll(const Options& o) {
    // Creates missing parent directories as well.
    std::filesystem::create_directories(o.allDir);
    // Stops at the first file that cannot be written, leaving earlier sheets on disk.
    for (const lv::NamedScenario& named : lv::GoldenScenarios()) {
        std::string file = named.name;
        for (char& ch : file) {
            if (ch == ' ') ch = '_';
        }
        if (!Save(named.scenario, o.allDir + "/" + file + ".png", o.columns)) return false;
    }
    return true;
}

// Every mode from --from-mode to --to-mode as one row of every --step-th frame.
bool SaveOverview(const Options& o) {
    std::vector<lv::SheetRow> rows;
    // A negative --to-mode means the device's LastMode. If --from-mode is above the last mode, no
    // rows are drawn.
    const int last = o.toMode < 0 ? lv::LastMode(o.scenario.device) : o.toMode;
    for (int mode = o.fromMode; mode <= last; ++mode) {
        lv::Scenario s = o.scenario;
        s.light.lightMode = static_cast<std::uint8_t>(mode);
        const auto frames = lv::RenderFrames(s);
        lv::SheetRow row{Title(s), {}};
        // With 48 frames and --step 3 this keeps frames 0, 3, …, 45, which is 16 per row.
        for (std::size_t f = 0; f < frames.size(); f += static_cast<std::size_t>(o.frameStep))
            row.frames.push_back(frames[f]);
        rows.push_back(std::move(row));
    }
    const QImage image = lv::DrawOverview(o.scenario.device, rows);
    if (!image.save(QString::fromStdString(o.overview), "PNG")) {
        std::cerr << "cannot write " << o.overview << "\n";
        return false;
    }
    return true;
}

}  // namespace

// Only one output is made per run, picked in this order: golden, text, all, overview, then out.
// Exit status is 2 for bad arguments and 1 when a picture cannot be written.
int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        Usage();
        return 2;
    }
    if (options.golden) {
        // Each line holds the 16-digit hex hash of a pinned scenario's frames, then its name, in
        // the same form the tests compare.
        for (const lv::NamedScenario& named : lv::GoldenScenarios()) {
            std::printf(
                "%016llx %s\n",
                static_cast<unsigned long long>(lv::FramesHash(lv::RenderFrames(named.scenario))),
                named.name.c_str());
        }
        return 0;
    }
    if (options.text) {
        // The text and hash outputs return before any Qt object exists, so they need no fonts or
        // platform plugin.
        std::fputs(lv::FramesAsText(lv::RenderFrames(options.scenario)).c_str(), stdout);
        return 0;
    }
    // Pictures need fonts but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must be built after the platform variable is set, since the platform is chosen during
    // construction. Only the picture outputs reach this point.
    QGuiApplication app(argc, argv);
    if (!options.allDir.empty()) return SaveAll(options) ? 0 : 1;
    if (!options.overview.empty()) return SaveOverview(options) ? 0 : 1;
    // Reaching here means --out was given, because Parse rejects a run with no output.
    return Save(options.scenario, options.out, options.columns) ? 0 : 1;
}
