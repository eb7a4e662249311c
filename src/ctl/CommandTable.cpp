#include "ctl/CommandTable.h"

#include <array>

namespace korvan::ctl {

namespace {

constexpr OptionSpec kGlobal[] = {
    {"json", "", "print the answer as one JSON object (events: one object a line)", ""},
    {"device", "KIND", "the device to act on: keyboard, mouse, pad or headset",
     "keyboard mouse pad headset"},
    {"start", "", "start the program hidden in the tray first when it does not run", ""},
    {"help", "", "show this help, or a command's help after its words", ""},
    {"version", "", "show the version", ""},
};

constexpr OptionSpec kLightSet[] = {
    {"mode", "MODE", "light mode by number or by its name (see light modes)", ""},
    {"brightness", "N", "brightness, 0 to the device's maximum", ""},
    {"speed", "N", "speed, 0 to the device's maximum", ""},
    {"direction", "DIR",
     "direction of the effect: left or right (the panel's first or second choice; light modes "
     "shows what they mean in each mode), or the choice's name",
     "left right"},
    {"colour", "RRGGBB", "colour as six hexadecimal digits (also #RRGGBB); turns multicolour off",
     ""},
    {"multicolour", "on|off", "cycle through the colours instead of one colour", "on off"},
    {"area", "N", "keyboard, area mode: which area lights up, 0 to the last of the panel's list",
     ""},
    {"custom-group", "N", "keyboard, custom mode: the custom colour group in use, from 0", ""},
    {"sensitivity", "N", "keyboard, sound-reactive modes: the audio sensitivity, 0 to 100", ""},
    {"audio-mode", "N", "keyboard, audio mode: the audio visualisation, 0 to 6", ""},
    {"audio-background", "RRGGBB", "keyboard, audio mode: the background colour", ""},
    {"audio-foreground", "RRGGBB",
     "keyboard, audio mode: the foreground colour; turns audio multicolour off", ""},
    {"audio-multicolour", "on|off",
     "keyboard, audio mode: the foreground cycles through the colours", "on off"},
};

constexpr OptionSpec kLightPaint[] = {
    {"colour", "RRGGBB|off",
     "the keys' colour (it also becomes the chosen colour), or off for black", ""},
};

constexpr OptionSpec kLightSync[] = {
    {"from", "KIND",
     "the device whose effect all take: keyboard, mouse, pad or headset (default: the device "
     "shown in the window)",
     "keyboard mouse pad headset"},
};

constexpr OptionSpec kMacroAssign[] = {
    {"repeat", "N",
     "run the macro N times (1-255) per key press; without it the macro runs in run mode 1", ""},
};

constexpr OptionSpec kDpiSet[] = {
    {"enabled", "on|off", "whether the stage is offered by the mouse's DPI button", "on off"},
    {"colour", "RRGGBB", "the stage's colour", ""},
};

constexpr OptionSpec kEqSet[] = {
    {"preset", "NAME",
     "a user equaliser by name, or a preset: \"Preset 1\" to \"Preset 12\" (or 1 to 12)", ""},
};

constexpr OptionSpec kLevelSet[] = {
    {"level", "N", "level, 0-100", ""},
    {"state", "on|off", "switched on or off", "on off"},
};

constexpr std::string_view kStageChoices = "0 1 2 3 4";
constexpr std::string_view kButtonChoices =
    "left right middle forward back dpi-up dpi-down dpi-cycle game-mode dpi-shift fire";

constexpr OptionSpec kVoiceSet[] = {
    {"state", "on|off", "switched on or off", "on off"},
    {"effect", "N", "voice effect 1-4 (the page's Voice 1 to Voice 4); needs the changer on",
     "1 2 3 4"},
};

// An empty span for rows without options of their own.
constexpr std::span<const OptionSpec> kNoOptions{};

constexpr CommandSpec kCommands[] = {
    {"list", "", kNoDevice,
     "attached devices: kind, route, link state, battery and current profile", kNoOptions},
    {"watch", "", kNoDevice,
     "print a line per event: device attached or lost, route switched, profile or settings "
     "changed on the device, until interrupted",
     kNoOptions},

    {"profile list", "", kAnyDevice, "the device's profiles; the current one is marked",
     kNoOptions},
    {"profile select", "<name>", kAnyDevice, "switch the device to a profile and write it",
     kNoOptions},
    {"profile new", "[<new-name>]", kAnyDevice,
     "create a profile with the default settings (named profileN unless a name is given)",
     kNoOptions},
    {"profile copy", "<name> [<new-name>]", kAnyDevice,
     "copy a profile (named '<name> copy' unless a new name is given)", kNoOptions},
    {"profile rename", "<name> <new-name>", kAnyDevice, "rename a profile", kNoOptions},
    {"profile delete", "<name>", kAnyDevice, "delete a profile (not the last one)", kNoOptions},
    {"profile reset", "[<name>]", kAnyDevice,
     "put a profile (the current one without a name) back to the default settings", kNoOptions},
    {"profile export", "<name> <file>", kAnyDevice, "write a profile to a file", kNoOptions},
    {"profile import", "<file>", kAnyDevice, "add a profile from a file", kNoOptions},

    {"light get", "", kAnyDevice, "the device's light settings", kNoOptions},
    {"light set", "", kAnyDevice, "change the device's light settings", kLightSet},
    {"light modes", "", kAnyDevice, "the light modes of the device, by number and name",
     kNoOptions},
    {"light paint", "<key>...", kKeyboard,
     "paint keys (or all) of the custom colour group in use, in mode 19", kLightPaint, "all"},
    {"light sync", "<state>", kNoDevice,
     "the same lighting on every attached device (on), or each its own (off)", kLightSync,
     "on off"},

    {"key get", "<key>", kKeyboard, "a key's assignment on the layer edited (see fn-layer)",
     kNoOptions},
    {"key set", "<key> <category> [<value>...]", kKeyboard,
     "assign a key: a category of the key assignment panel and its value (see key names)",
     kNoOptions},
    {"key reset", "<key>", kKeyboard, "give a key back its default function", kNoOptions},
    {"key names", "", kKeyboard, "the key names and assignment categories", kNoOptions},
    {"fn-layer", "[<state>]", kKeyboard,
     "show, or switch on or off, editing the Fn layer (what keys do while Fn is held)", kNoOptions,
     "on off"},
    {"polling-rate", "[<hz>]", kKeyboard | kMouse, "show or set the polling rate", kNoOptions,
     "125 250 500 1000"},
    {"win-lock", "[<state>]", kKeyboard, "show, or switch on or off, the Windows key lock",
     kNoOptions, "on off"},
    {"settings get", "[<name>]", kKeyboard, "the keyboard's settings the page shows", kNoOptions,
     "polling-rate win-lock w-mode 6-key repeat-rate repeat-delay fn-layer"},
    {"settings set", "<name> <value>", kKeyboard, "change one of the keyboard's settings",
     kNoOptions, "polling-rate win-lock w-mode 6-key repeat-rate repeat-delay fn-layer"},

    {"macro list", "", kNoDevice,
     "the macros of the keyboard's macro library: name, id, events, duration", kNoOptions},
    {"macro show", "<name>", kNoDevice,
     "a macro's events; name it as the macro page lists it, or by its id", kNoOptions},
    {"macro import", "<file>", kNoDevice, "add a macro from a .mac file, as the macro page does",
     kNoOptions},
    {"macro export", "<name> <file>", kNoDevice,
     "write a macro's file, as the macro page's export does", kNoOptions},
    {"macro assign", "<name> <key>", kKeyboard | kMouse, "put a macro on a key or button",
     kMacroAssign},

    {"dpi get", "", kMouse,
     "the DPI stages (value, colour, enabled, current) and the sensor's DPI steps", kNoOptions},
    {"dpi set", "<stage> [<dpi>]", kMouse,
     "change a DPI stage (0-4): DPI (rounded down to a step), switch or colour", kDpiSet,
     kStageChoices},
    {"dpi select", "<stage>", kMouse, "make a stage (0-4) the current one", kNoOptions,
     kStageChoices},
    {"button get", "[<button>]", kMouse, "a button's assignment (all buttons without one)",
     kNoOptions, kButtonChoices},
    {"button set", "<button> <category> [<value>...]", kMouse,
     "assign a mouse button: a category (default, mouse, wheel, key, macro, ...) and its values",
     kNoOptions, kButtonChoices},

    {"eq get", "", kHeadset, "the equaliser: preset, bands and user equalisers", kNoOptions},
    {"eq set", "[<band=gain>...]", kHeadset,
     "choose an equaliser or change bands (BAND=GAIN, e.g. 3=-4)", kEqSet},
    {"eq save", "[<name>]", kHeadset,
     "save the bands as a user equaliser (into the chosen one without a name)", kNoOptions},
    {"eq delete", "<name>", kHeadset, "delete a user equaliser", kNoOptions},
    {"mic get", "", kHeadset, "the microphone's level and switch", kNoOptions},
    {"mic set", "", kHeadset, "change the microphone's level or switch", kLevelSet},
    {"monitor get", "", kHeadset, "the monitoring (side tone) level and switch", kNoOptions},
    {"monitor set", "", kHeadset, "change the monitoring level or switch", kLevelSet},
    {"voice get", "", kHeadset, "the voice changer: switch and effect", kNoOptions},
    {"voice set", "", kHeadset, "switch the voice changer or choose its effect", kVoiceSet},
};

}  // namespace

std::span<const CommandSpec> Commands() {
    return kCommands;
}

std::span<const OptionSpec> GlobalOptions() {
    return kGlobal;
}

const CommandSpec* FindCommand(std::string_view name) {
    for (const CommandSpec& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

std::vector<ArgumentSpec> ArgumentsOf(const CommandSpec& command) {
    std::vector<ArgumentSpec> out;
    std::string_view rest = command.arguments;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        ArgumentSpec argument;
        if (word.starts_with('[')) {
            argument.optional = true;
            word = word.substr(1, word.size() - 2);
        }
        if (word.ends_with("...")) {
            argument.repeats = true;
            word.remove_suffix(3);
        }
        if (word.starts_with('<')) word = word.substr(1, word.size() - 2);
        argument.name = word;
        out.push_back(argument);
    }
    return out;
}

}  // namespace korvan::ctl
