/*
 * Turns one text line from the simulator's control socket into a call on the Simulator and a text
 * reply. ExecuteControlCommand splits the line on whitespace, looks up the first word in a fixed
 * table of handlers and passes all the words to it. The helpers below parse each argument and
 * throw CommandError on any missing or bad one, which becomes an "error: ..." reply. A successful
 * command answers "ok", followed on further lines by any text it shows, such as status, log or
 * dump output.
 */
#include "devsim/ControlCommands.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "devsim/Simulator.h"

namespace korvan::devsim {
namespace {

using Args = std::vector<std::string>;

// Thrown by the argument helpers and by Done; only ExecuteControlCommand catches it, and its text
// follows "error: " in the reply.
struct CommandError {
    std::string text;
};

// Any run of whitespace separates words, so "plug  mouse" and "plug mouse" give the same two
// words, and an all-blank line gives none.
std::vector<std::string> Split(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Base 0 lets strtol read prefixes: "0x1F" is 31, "017" is 15 (octal) and "17" is 17. The whole
// text must be used, so "12ab" fails at 'a'. errno, cleared first because strtol only sets it on
// failure, catches overflow, and the value must lie in [low, high] inclusive.
long Number(const std::string& text, long low, long high) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        throw CommandError{"bad number '" + text + "'"};
    return value;
}

// `what` names the argument in the error, e.g. "missing position" when press gets only a device.
const std::string& Arg(const Args& args, std::size_t index, const char* what) {
    if (index >= args.size()) throw CommandError{std::string("missing ") + what};
    return args[index];
}

DeviceKind Device(const Args& args, std::size_t index) {
    const auto device = ParseDevice(Arg(args, index, "device"));
    if (!device) throw CommandError{"unknown device '" + args[index] + "'"};
    return *device;
}

// A missing route means the cable; a word that is present but is not a route is an error, not the
// default.
Route RouteArg(const Args& args, std::size_t index) {
    if (index >= args.size()) return Route::Cable;
    const auto route = ParseRoute(args[index]);
    if (!route) throw CommandError{"unknown route '" + args[index] + "'"};
    return *route;
}

// Every word from `from` to the end is one byte in [0, 255], so "change mouse 4 1 0x20" yields {1,
// 32}; at least one byte is required.
std::vector<std::uint8_t> Bytes(const Args& args, std::size_t from) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = from; i < args.size(); ++i)
        bytes.push_back(static_cast<std::uint8_t>(Number(args[i], 0, 255)));
    if (bytes.empty()) throw CommandError{"missing bytes"};
    return bytes;
}

// Lets a handler return the simulator's bool: true answers "ok", and false throws `failure` as the
// error text.
std::string Done(bool ok, const std::string& failure) {
    if (!ok) throw CommandError{failure};
    return "ok";
}

// Words after the kind are key=value options. A repeated key overwrites its earlier value, and
// options not given keep Fault's defaults. "fault refuse status=5 count=2" sets the kind,
// refusalStatus 5 and count 2.
Fault ParseFault(const Args& args) {
    Fault fault;
    const auto kind = ParseFaultKind(Arg(args, 1, "fault kind"));
    if (!kind) throw CommandError{"unknown fault '" + args[1] + "'"};
    fault.kind = *kind;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const auto eq = args[i].find('=');
        if (eq == std::string::npos) throw CommandError{"expected key=value: " + args[i]};
        const std::string key = args[i].substr(0, eq), value = args[i].substr(eq + 1);
        if (key == "status") {
            fault.refusalStatus = static_cast<std::uint8_t>(Number(value, 0, 255));
        } else if (key == "device") {
            // Device and RouteArg take a one-word list, so the positional and key=value forms
            // share one parser and one error text.
            fault.device = Device({value}, 0);
        } else if (key == "route") {
            fault.route = RouteArg({value}, 0);
        } else if (key == "command") {
            fault.command = static_cast<std::uint8_t>(Number(value, 0, 255));
        } else if (key == "skip") {
            fault.skip = static_cast<int>(Number(value, 0, 1'000'000));
        } else if (key == "count") {
            fault.count = static_cast<int>(Number(value, 0, 1'000'000));
        } else {
            throw CommandError{"unknown fault option '" + key + "'"};
        }
    }
    return fault;
}

// Each device line lists only the routes it has, then its link state when it has a receiver, e.g.
// "<name>: cable=plugged receiver=unplugged link=up".
std::string Status(Simulator& sim) {
    std::string out = "ok\nfolder " + sim.Folder().string() + "\nlatency " +
                      std::to_string(sim.Latency().count()) + " ms\n";
    for (DeviceKind device : kAllDevices) {
        out += std::string(NameOf(device)) + ":";
        for (Route route : {Route::Cable, Route::Receiver}) {
            if (!HasRoute(device, route)) continue;
            out += std::string(" ") + std::string(NameOf(route)) + "=" +
                   (sim.IsPlugged(device, route) ? "plugged" : "unplugged");
        }
        if (HasRoute(device, Route::Receiver))
            out += sim.LinkDropped(device) ? " link=down" : " link=up";
        out += "\n";
    }
    return out;
}

using Handler = std::function<std::string(Simulator&, const Args&)>;

const std::map<std::string, Handler>& Handlers() {
    // Built once on first use; the command word must match a key exactly, case included.
    static const std::map<std::string, Handler> handlers{
        {"help", [](Simulator&, const Args&) { return "ok\n" + ControlHelp(); }},
        {"status", [](Simulator& sim, const Args&) { return Status(sim); }},
        {"plug",
         [](Simulator& sim, const Args& a) {
             return Done(sim.Plug(Device(a, 1), RouteArg(a, 2)), "cannot plug that route");
         }},
        {"unplug",
         [](Simulator& sim, const Args& a) {
             return Done(sim.Unplug(Device(a, 1), RouteArg(a, 2)), "no such route");
         }},
        {"drop-link",
         [](Simulator& sim, const Args& a) {
             // No third word, "on" or "1" drops the link; any other word, such as "off" or "0",
             // brings it up.
             const bool dropped = a.size() < 3 || a[2] == "on" || a[2] == "1";
             return Done(sim.DropLink(Device(a, 1), dropped), "device has no receiver");
         }},
        {"press",
         [](Simulator& sim, const Args& a) {
             KeyAction action = KeyAction::PressAndRelease;
             // The fourth word picks the action: "down" presses, "up" releases, and anything else,
             // including "both" or a misspelling, does both.
             if (a.size() > 3)
                 action = a[3] == "down" ? KeyAction::Press
                          : a[3] == "up" ? KeyAction::Release
                                         : KeyAction::PressAndRelease;
             return Done(
                 sim.PressKey(Device(a, 1), static_cast<int>(Number(Arg(a, 2, "position"), 0, 255)),
                              action),
                 "no such key or no live route");
         }},
        {"change",
         [](Simulator& sim, const Args& a) {
             const auto device = Device(a, 1);
             const auto offset = static_cast<std::size_t>(Number(Arg(a, 2, "offset"), 0, 65535));
             return Done(sim.ChangeSettingOnDevice(device, offset, Bytes(a, 3)),
                         "outside the settings or no live route");
         }},
        {"profile",
         [](Simulator& sim, const Args& a) {
             return Done(sim.SwitchProfile(Device(a, 1),
                                           static_cast<int>(Number(Arg(a, 2, "profile"), 0, 15))),
                         "no such profile or no live route");
         }},
        {"dpi",
         [](Simulator& sim, const Args& a) {
             return Done(sim.SetDpiStage(static_cast<int>(Number(Arg(a, 1, "stage"), 0, 15))),
                         "no such stage or no live route");
         }},
        {"event",
         [](Simulator& sim, const Args& a) {
             // Checked against [0, 0x7FFF] before narrowing to 16 bits, so no value is cut off.
             const auto code = static_cast<std::uint16_t>(Number(Arg(a, 2, "code"), 0, 0x7FFF));
             return Done(sim.SendEvent(Device(a, 1), code), "no live route");
         }},
        {"poke",
         [](Simulator& sim, const Args& a) {
             const auto area = ParseArea(Arg(a, 2, "area"));
             if (!area) throw CommandError{"unknown area '" + a[2] + "'"};
             const auto offset = static_cast<std::size_t>(Number(Arg(a, 3, "offset"), 0, 65535));
             return Done(sim.PokeMemory(Device(a, 1), *area, offset, Bytes(a, 4)),
                         "outside the area");
         }},
        {"fault",
         [](Simulator& sim, const Args& a) {
             // The word "clear" in the kind position calls ClearFaults instead of parsing a fault.
             if (Arg(a, 1, "fault kind") == "clear") {
                 sim.ClearFaults();
                 return std::string("ok");
             }
             sim.InjectFault(ParseFault(a));
             return std::string("ok");
         }},
        {"latency",
         [](Simulator& sim, const Args& a) {
             sim.SetLatency(std::chrono::milliseconds(Number(Arg(a, 1, "milliseconds"), 0, 60000)));
             return std::string("ok");
         }},
        {"log",
         [](Simulator& sim, const Args& a) {
             if (a.size() > 1 && a[1] == "clear") {
                 sim.ClearTraffic();
                 return std::string("ok");
             }
             // Without a count the last 100 records are shown; an explicit count must be 1 to
             // 1,000,000, so "log 0" is an error.
             const auto count = a.size() > 1 ? Number(a[1], 1, 1'000'000) : 100;
             return "ok\n" + sim.FormatTraffic(static_cast<std::size_t>(count));
         }},
        {"dump",
         [](Simulator& sim, const Args& a) {
             // Without an area word the area stays unset and DumpText chooses what to dump; an
             // empty result is reported as a missing area.
             std::optional<MemoryArea> area;
             if (a.size() > 2) {
                 area = ParseArea(a[2]);
                 if (!area) throw CommandError{"unknown area '" + a[2] + "'"};
             }
             const std::string text = sim.DumpText(Device(a, 1), area);
             if (text.empty()) throw CommandError{"the device has no such area"};
             return "ok\n" + text;
         }},
    };
    return handlers;
}

}  // namespace

// Empty lines and unknown words are answered without running a handler. Only CommandError becomes
// an "error: " reply; any other exception from a handler or the Simulator leaves this function.
std::string ExecuteControlCommand(Simulator& simulator, std::string_view line) {
    const Args args = Split(line);
    if (args.empty()) return "error: empty command";
    const auto it = Handlers().find(args[0]);
    if (it == Handlers().end()) return "error: unknown command '" + args[0] + "' (try help)";
    try {
        return it->second(simulator, args);
    } catch (const CommandError& e) {
        return "error: " + e.text;
    }
}

// One command per line with aligned notes; the "help" command sends this text after an "ok" line.
std::string ControlHelp() {
    return "plug <device> [cable|receiver]\n"
           "unplug <device> [cable|receiver]\n"
           "drop-link <device> [on|off]        receiver link down (on) or up (off)\n"
           "press <device> <position> [down|up|both]\n"
           "change <device> <offset> <byte>... settings changed on the device (event 1025)\n"
           "profile <device> <n>               switch the on-board profile\n"
           "dpi <stage>                        mouse: switch the active DPI stage\n"
           "event <device> <code>              raw event code\n"
           "poke <device> <area> <offset> <byte>...  change memory silently\n"
           "fault <kind> [status=N] [device=D] [route=R] [command=C] [skip=N] [count=N]\n"
           "      kinds: refuse unreachable no-reply garbled short wrong-echo; count=0: until "
           "cleared\n"
           "fault clear\n"
           "latency <ms>\n"
           "log [N] | log clear                last N records of the traffic log (default 100)\n"
           "dump <device> [area]               areas: info config identity keymap fnkeymap "
           "keymap3\n"
           "                                   ledmap colors macro shoot power light leds\n"
           "status\n"
           "devices: keyboard mouse mousepad headset\n";
}

}  // namespace korvan::devsim
