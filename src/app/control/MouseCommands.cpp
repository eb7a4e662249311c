// dpi get/set/select, polling-rate, button get/set and macro assign for the mouse. The DPI
// stages and the polling rate are changed by working the mouse page's controls, so the page's
// handlers store, save and write them as for a person; a button takes its new code through the
// mouse's own store and the writes of the key assignment panel's "apply to device".
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "app/AnswerRouter.h"
#include "app/MainWnd.h"
#include "app/control/CommandRegistry.h"
#include "app/control/MouseButtonWords.h"
#include "app/control/Numbers.h"
#include "app/control/PageDriver.h"
#include "devices/mouse/MouseDevice.h"
#include "devices/mouse/MousePageHandlers.h"
#include "storage/MacroLibrary.h"

namespace korvan::app::control {
namespace {

using devices::CTarnisMouseDevice;
using storage::KeyAssignmentCode;
namespace ms = devices::mouse;

using Call = std::shared_ptr<CommandCall>;

// The rates the page's polling rate options stand for, by option index.
constexpr int kPollingRatesHz[ms::kPollingRates] = {125, 250, 500, 1000, 2000};
// Above this position the coarse sensor moves in 200-DPI steps.
constexpr int kCoarseFrom = 48;

// Builds the name of an indexed page control, e.g. ("DPI_edit_", 2) gives "DPI_edit_2".
std::string Indexed(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

// Six lowercase hex digits of the low 24 bits.
std::string Hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06x", rgb & 0xFFFFFFu);
    return text;
}

// "RRGGBB" or "#RRGGBB".
std::optional<std::uint32_t> ParseColour(std::string_view text) {
    // An optional leading # is dropped; exactly six characters must remain.
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::uint32_t value = 0;
    // Base 16 takes upper or lower case. The end check refuses text where parsing stops early,
    // such as "ff80zz".
    const auto [end, error] = std::from_chars(text.data(), text.data() + 6, value, 16);
    if (error != std::errc() || end != text.data() + 6) return std::nullopt;
    return value;
}

// Only lowercase on and off are accepted.
std::optional<bool> ParseSwitch(std::string_view text) {
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
}

// Refuses the call when the chosen device is not the mouse. Callers then just return on null,
// without refusing again.
CTarnisMouseDevice* MouseOf(const Call& call) {
    auto* mouse = dynamic_cast<CTarnisMouseDevice*>(call->Device());
    if (!mouse) call->Refuse("this command serves the mouse: name it with --device mouse");
    return mouse;
}

// A stage past the end of the stored list reads as a default record, so the listings always show
// kStageCount stages.
storage::DpiStageRecord StageOf(CTarnisMouseDevice& mouse, int n) {
    const std::vector<storage::DpiStageRecord>& stages = mouse.Stages();
    return n < static_cast<int>(stages.size()) ? stages[static_cast<std::size_t>(n)]
                                               : storage::DpiStageRecord{};
}

// Packs red, green and blue into 0xRRGGBB.
std::uint32_t ColourOf(const storage::DpiStageRecord& stage) {
    return static_cast<std::uint32_t>(stage.red) << 16 |
           static_cast<std::uint32_t>(stage.green) << 8 | stage.blue;
}

// Stages missing from the stored list count as disabled.
int EnabledStages(CTarnisMouseDevice& mouse) {
    int count = 0;
    for (int n = 0; n < ms::kStageCount; ++n) count += StageOf(mouse, n).active ? 1 : 0;
    return count;
}

// ---- DPI ----

// The DPI values the sensor takes: runs of equal steps.
struct DpiRun {
    // DPI of the run's first position.
    int from = 0;
    // DPI of the run's last position, inclusive.
    int to = 0;
    // DPI difference between neighbouring positions in the run.
    int step = 0;
};

// Sensor positions 0 to highestPosition map to DPI through DpiOf. A single run covers them, unless
// the coarse sensor reaches past kCoarseFrom. Then the first run ends at position kCoarseFrom and
// a second runs from the next position to the highest, with the DPI gap at that boundary as its
// step.
std::vector<DpiRun> DpiRuns(CTarnisMouseDevice& mouse) {
    const ms::MouseInfo info = mouse.Info();
    // A negative highest position is treated as 0, giving a run of one value.
    const int highest = std::max(info.highestPosition, 0);
    std::vector<DpiRun> runs;
    const bool coarse = info.sensor == ms::kCoarseSensor && highest > kCoarseFrom;
    const int fineEnd = coarse ? kCoarseFrom : highest;
    runs.push_back({mouse.DpiOf(0), mouse.DpiOf(fineEnd), info.dpiStep});
    if (coarse)
        runs.push_back({mouse.DpiOf(kCoarseFrom + 1), mouse.DpiOf(highest),
                        mouse.DpiOf(kCoarseFrom + 1) - mouse.DpiOf(kCoarseFrom)});
    return runs;
}

// Gives text such as "100 to 9600 in steps of 50", with ", then " between runs.
std::string RunsText(const std::vector<DpiRun>& runs) {
    std::string text;
    for (const DpiRun& run : runs) {
        if (!text.empty()) text += ", then ";
        text += std::to_string(run.from) + " to " + std::to_string(run.to) + " in steps of " +
                std::to_string(run.step);
    }
    return text;
}

// Each stage's dpi is taken from its dpiX position only.
Json::Value StagesJson(CTarnisMouseDevice& mouse) {
    Json::Value result(Json::objectValue);
    result["device"] = "mouse";
    result["current"] = mouse.ActiveStage();
    Json::Value stages(Json::arrayValue);
    for (int n = 0; n < ms::kStageCount; ++n) {
        const storage::DpiStageRecord stage = StageOf(mouse, n);
        Json::Value entry(Json::objectValue);
        entry["stage"] = n;
        entry["dpi"] = mouse.DpiOf(stage.dpiX);
        entry["enabled"] = stage.active != 0;
        entry["colour"] = Hex(ColourOf(stage));
        stages.append(entry);
    }
    result["stages"] = stages;
    Json::Value steps(Json::arrayValue);
    for (const DpiRun& run : DpiRuns(mouse)) {
        Json::Value entry(Json::objectValue);
        entry["from"] = run.from;
        entry["to"] = run.to;
        entry["step"] = run.step;
        steps.append(entry);
    }
    result["steps"] = steps;
    return result;
}

// The current stage is marked with *, and the text ends with the DPI runs the sensor takes.
std::string StagesText(CTarnisMouseDevice& mouse) {
    std::string text;
    for (int n = 0; n < ms::kStageCount; ++n) {
        const storage::DpiStageRecord stage = StageOf(mouse, n);
        char line[96];
        std::snprintf(line, sizeof line, "%s stage %d  %6d DPI  %-8s  colour %s\n",
                      n == mouse.ActiveStage() ? "*" : " ", n, mouse.DpiOf(stage.dpiX),
                      stage.active ? "enabled" : "disabled", Hex(ColourOf(stage)).c_str());
        text += line;
    }
    return text + "the sensor takes " + RunsText(DpiRuns(mouse)) + " DPI\n";
}

// A stage number given on the command line, or a refusal.
std::optional<int> StageArgument(const Call& call) {
    // Argument 0 must be 0 to kStageCount - 1; otherwise the call is refused here.
    const std::optional<int> stage = WholeNumber(call->Argument(0));
    if (stage && *stage >= 0 && *stage < ms::kStageCount) return stage;
    call->Refuse("there is no stage '" + call->Argument(0) + "': the mouse has stages 0 to " +
                 std::to_string(ms::kStageCount - 1));
    return std::nullopt;
}

// The page told the user the mouse did not take the setting: the profile keeps it.
bool RefusedByMouse(const Call& call) {
    // Any notice the page told during the action counts as the mouse refusing. The call is refused
    // through RefuseWithNotices with no text of its own.
    if (call->Answers().told.empty()) return false;
    call->RefuseWithNotices("");
    return true;
}

void DpiGet(const Call& call) {
    CTarnisMouseDevice* mouse = MouseOf(call);
    if (!mouse) return;
    call->Done(StagesJson(*mouse), StagesText(*mouse));
}

// Checks the stage's select control as a person would, so the page's handler makes and stores the
// change. The reply is read back from the mouse afterwards.
void DpiSelect(const Call& call) {
    CTarnisMouseDevice* mouse = MouseOf(call);
    if (!mouse) return;
    const std::optional<int> stage = StageArgument(call);
    if (!stage) return;
    PageDriver page(*mouse);
    if (!page.Check(Indexed("DPI_select_check_", *stage), true))
        return call->Refuse("the mouse page did not take stage " + std::to_string(*stage) +
                            ": try again when the mouse has been read");
    if (RefusedByMouse(call)) return;
    call->Done(StagesJson(*mouse),
               "stage " + std::to_string(*stage) + " is the current stage\n" + StagesText(*mouse));
}

// An empty optional means "leave that part as it is".
struct StageChange {
    int stage = 0;
    std::optional<int> dpi;
    std::optional<bool> enabled;
    std::optional<std::uint32_t> colour;
};

// Every part of the change is checked before anything changes.
std::optional<StageChange> ReadStageChange(const Call& call, CTarnisMouseDevice& mouse) {
    const std::optional<int> stage = StageArgument(call);
    if (!stage) return std::nullopt;
    StageChange change;
    change.stage = *stage;
    if (!call->Argument(1).empty()) {
        // A non-number leaves dpi empty and is refused by the range check below.
        change.dpi = WholeNumber(call->Argument(1));
        // The DPI range comes from the mouse info, so the info must have been read.
        if (!mouse.InfoRead()) {
            call->Refuse(
                "the mouse's DPI range is not known yet: try again once the mouse "
                "has been read");
            return std::nullopt;
        }
        const std::vector<DpiRun> runs = DpiRuns(mouse);
        // Bounded by the first run's start and the last run's end. A value between steps passes
        // here, and DpiSet reports where it landed.
        if (!change.dpi || *change.dpi < runs.front().from || *change.dpi > runs.back().to) {
            call->Refuse("the mouse cannot take " + call->Argument(1) + " DPI: give " +
                         std::to_string(runs.front().from) + " to " +
                         std::to_string(runs.back().to) + " (the sensor takes " + RunsText(runs) +
                         ")");
            return std::nullopt;
        }
    }
    if (const std::optional<std::string> enabled = call->Option("enabled")) {
        change.enabled = ParseSwitch(*enabled);
        if (!change.enabled) {
            call->Refuse("--enabled takes on or off, not '" + *enabled + "'");
            return std::nullopt;
        }
    }
    if (const std::optional<std::string> colour = call->Option("colour")) {
        change.colour = ParseColour(*colour);
        if (!change.colour) {
            call->Refuse("'" + *colour +
                         "' is not a colour: give six hexadecimal digits "
                         "RRGGBB, e.g. ff8000");
            return std::nullopt;
        }
    }
    if (!change.dpi && !change.enabled && !change.colour) {
        call->Refuse("nothing to change: give a DPI, --enabled on|off or --colour RRGGBB");
        return std::nullopt;
    }
    // Only a switch that differs from the stored state is checked and sent.
    const bool enabled = StageOf(mouse, change.stage).active != 0;
    if (change.enabled && *change.enabled != enabled) {
        // The page's rule: the current stage's switch and the last enabled one are locked.
        const std::string n = std::to_string(change.stage);
        const std::string state = *change.enabled ? "on" : "off";
        if (change.stage == mouse.ActiveStage()) {
            call->Refuse("stage " + n + " is the current stage and cannot be switched " + state +
                         ": select another stage first (korvanctl dpi select <stage>)");
            return std::nullopt;
        }
        // Reached only for an enabled stage being switched off, so a count of 1 means this stage
        // is the only one enabled.
        if (!*change.enabled && EnabledStages(mouse) == 1) {
            call->Refuse("stage " + n +
                         " is the only enabled stage and cannot be switched off: "
                         "enable another stage first (korvanctl dpi set <stage> --enabled on)");
            return std::nullopt;
        }
    } else {
        // So that DpiSet leaves the stage's check box untouched.
        change.enabled.reset();  // already so
    }
    return change;
}

// Runs the switch, then the DPI, then the colour through the page's controls, stopping at the
// first one the page does not take.
void DpiSet(const Call& call) {
    CTarnisMouseDevice* mouse = MouseOf(call);
    if (!mouse) return;
    const std::optional<StageChange> change = ReadStageChange(call, *mouse);
    if (!change) return;
    const int n = change->stage;
    PageDriver page(*mouse);
    const std::string stage = "stage " + std::to_string(n);
    if (change->enabled && !page.Check(Indexed("DPI_enable_check_", n), *change->enabled))
        return call->Refuse("the mouse page did not let " + stage + " be switched " +
                            (*change->enabled ? "on" : "off") + ": see korvanctl dpi get");
    if (change->dpi && !page.Type(Indexed("DPI_edit_", n), std::to_string(*change->dpi)))
        return call->Refuse("the mouse page did not take the DPI of " + stage +
                            ": try again when the mouse has been read");
    if (change->colour) {
        // The palette dialog is answered with the colour named.
        call->Answers().colour = 0xFF000000u | *change->colour;
        // Clicking the option opens the palette, which reads Answers().colour, so the colour must
        // be set before the click.
        if (!page.Click(Indexed("DPI_color_option_", n)))
            return call->Refuse("the mouse page did not take the colour of " + stage);
    }
    if (RefusedByMouse(call)) return;
    Json::Value result = StagesJson(*mouse);
    result["stage"] = n;
    // Read back after the page's handler stored it, so it can differ from the requested value.
    const int dpi = mouse->DpiOf(StageOf(*mouse, n).dpiX);
    std::string text = stage + ": " + std::to_string(dpi) + " DPI";
    if (change->dpi) {
        result["requested"] = *change->dpi;
        // A request between the sensor's steps is placed on a step, and the text names both
        // values.
        if (*change->dpi != dpi)
            text += " (" + std::to_string(*change->dpi) + " lies between the sensor's steps)";
    }
    call->Done(result, text + "\n" + StagesText(*mouse));
}

// ---- polling rate ----

int PollingIndex(CTarnisMouseDevice& mouse) {
    // The option index is in bits 16 and up of the third settings word. An index out of range
    // reads as option 0, 125 Hz.
    const int index = static_cast<int>(mouse.Words()[2] >> 16);
    return index >= 0 && index < ms::kPollingRates ? index : 0;
}

// Gives "125, 250, 500, 1000 or 2000".
std::string RatesText() {
    std::string text;
    for (int i = 0; i < ms::kPollingRates; ++i) {
        if (i) text += i + 1 == ms::kPollingRates ? " or " : ", ";
        text += std::to_string(kPollingRatesHz[i]);
    }
    return text;
}

// With no argument it only reports. With one, the value must equal a rate in kPollingRatesHz
// exactly, e.g. 1000 picks option 3.
void PollingRate(const Call& call) {
    CTarnisMouseDevice* mouse = MouseOf(call);
    if (!mouse) return;
    if (!call->Argument(0).empty()) {
        const std::optional<int> hz = WholeNumber(call->Argument(0));
        const int* found =
            hz ? std::find(std::begin(kPollingRatesHz), std::end(kPollingRatesHz), *hz) : nullptr;
        if (!found || found == std::end(kPollingRatesHz))
            return call->Refuse("the mouse does not offer a polling rate of " + call->Argument(0) +
                                " Hz: choose " + RatesText());
        const int index = static_cast<int>(found - std::begin(kPollingRatesHz));
        PageDriver page(*mouse);
        if (!page.Check(Indexed("polling_rate_option_", index), true))
            return call->Refuse(
                "the mouse page did not take the polling rate: try again when "
                "the mouse has been read");
        if (RefusedByMouse(call)) return;
    }
    const int hz = kPollingRatesHz[PollingIndex(*mouse)];
    Json::Value result(Json::objectValue);
    result["device"] = "mouse";
    result["hz"] = hz;
    Json::Value offered(Json::arrayValue);
    for (const int rate : kPollingRatesHz) offered.append(rate);
    result["offered"] = offered;
    call->Done(result,
               "polling rate " + std::to_string(hz) + " Hz (offered: " + RatesText() + ")\n");
}

// ---- buttons ----

std::vector<std::string> MacroNames(CTarnisMouseDevice& mouse) {
    // Loads a fresh library from the mouse's folder on each call. If no list loads there are no
    // names, so macro words do not parse and macros show as #N.
    storage::MacroLibrary library;
    library.SetFolder(mouse.DeviceFolder());
    if (!library.LoadMacroList()) return {};
    return library.GetMacroNames();
}

Json::Value ButtonJson(CTarnisMouseDevice& mouse, int button,
                       const std::vector<std::string>& macros) {
    // The caller has checked that button is below Keys().size().
    const storage::KeyRecord& record = mouse.Keys()[static_cast<std::size_t>(button)];
    const ButtonAssignment shown = DescribeAssignment(record.baseEntry.code, macros);
    Json::Value entry(Json::objectValue);
    entry["button"] = std::string(ButtonWords()[static_cast<std::size_t>(button)]);
    entry["category"] = shown.category;
    Json::Value values(Json::arrayValue);
    for (const std::string& value : shown.values) values.append(value);
    entry["values"] = values;
    entry["code"] = CodeHex(record.baseEntry.code);
    // True when the current code equals the record's default code.
    entry["default"] = record.baseEntry.code == record.defaultEntry.code;
    // False when the mouse's map gives this logical button no position.
    entry["on_mouse"] = mouse.Map()[static_cast<std::size_t>(button)] != ms::kNoPosition;
    return entry;
}

// Builds one line from a ButtonJson entry: the button, the category and its values, then the
// notes.
std::string ButtonText(const Json::Value& entry) {
    std::string text = entry["button"].asString() + ": " + entry["category"].asString();
    for (const Json::Value& value : entry["values"]) text += " " + value.asString();
    if (entry["default"].asBool()) text += " (default)";
    if (!entry["on_mouse"].asBool()) text += " (the mouse has no such button)";
    return text + "\n";
}

// A button named on the command line, or a refusal.
std::optional<int> ButtonArgument(const Call& call, CTarnisMouseDevice& mouse,
                                  const std::string& word) {
    // An unknown word is refused with the list of button words.
    const std::optional<int> button = ButtonOfWord(word);
    if (!button) {
        call->Refuse("there is no button '" + word + "': name one of " + ButtonWordList());
        return std::nullopt;
    }
    // A known word can still have no record when the profile holds fewer records than there are
    // words.
    if (*button >= static_cast<int>(mouse.Keys().size())) {
        call->Refuse("the profile holds no assignment for the " + word +
                     " button: reset the profile (korvanctl profile reset)");
        return std::nullopt;
    }
    return button;
}

// Without an argument it lists the first min(kLogicalButtons, records) buttons; with one, only
// that button.
void ButtonGet(const Call& call) {
    CTarnisMouseDevice* mouse = MouseOf(call);
    if (!mouse) return;
    const std::vector<std::string> macros = MacroNames(*mouse);
    Json::Value result(Json::objectValue);
    result["device"] = "mouse";
    Json::Value buttons(Json::arrayValue);
    std::string text;
    if (!call->Argument(0).empty()) {
        const std::optional<int> button = ButtonArgument(call, *mouse, call->Argument(0));
        if (!button) return;
        buttons.append(ButtonJson(*mouse, *button, macros));
    } else {
        const int count =
            std::min<int>(ms::kLogicalButtons, static_cast<int>(mouse->Keys().size()));
        for (int b = 0; b < count; ++b) buttons.append(ButtonJson(*mouse, b, macros));
    }
    for (const Json::Value& entry : buttons) text += ButtonText(entry);
    result["buttons"] = buttons;
    call->Done(result, text);
}

// The new code goes into the button's record and to the mouse as the key assignment panel's
// "apply to device" sends it: the macros the buttons use, then the key map. A refusal of the
// mouse gives the button its old code back.
void Assign(const Call& call, CTarnisMouseDevice& mouse, int button, KeyAssignmentCode code) {
    // before is a copy, so undo restores the exact old record.
    const storage::KeyRecord before = mouse.Keys()[static_cast<std::size_t>(button)];
    storage::KeyRecord record = before;
    record.baseEntry.code = code;
    mouse.StoreKeyRecord(button, record);
    const auto undo = [&] { mouse.StoreKeyRecord(button, before); };
    // A positive result is read as events over the mouse's memory, a negative one as a failed
    // write, and zero as success.
    const int macros = mouse.WriteMacros(mouse.LoadMacroLibrary());
    if (macros > 0) {
        undo();
        return call->Refuse("the macros of the mouse's buttons do not fit in its memory (" +
                            std::to_string(macros) +
                            " events too many): the button keeps its assignment; use a shorter "
                            "macro or take a macro off another button");
    }
    // On a failed write the old record is put back, and the macros and key map are written again
    // with their results unchecked.
    if (macros < 0 || mouse.WriteCurrentKeyMaps(0) != 1) {
        undo();
        mouse.WriteMacros(mouse.LoadMacroLibrary());
        mouse.WriteCurrentKeyMaps(0);
        return call->Refuse(
            "the mouse did not take the assignment: the button keeps its old "
            "one; check the mouse's cable or receiver and try again");
    }
    // The profile is saved only after the mouse took both writes.
    mouse.SaveProfile();
    const Json::Value entry = ButtonJson(mouse, button, MacroNames(mouse));
    Json::Value result(Json::objectValue);
    result["device"] = "mouse";
    result["buttons"].append(entry);
    call->Done(result, ButtonText(entry));
}

void ButtonSet(const Call& call) {
    CTarnisMouseDevice* mouse = MouseOf(call);
    if (!mouse) return;
    const std::optional<int> button = ButtonArgument(call, *mouse, call->Argument(0));
    if (!button) return;
    // Assignment needs the mouse attached and its info read.
    if (!IsAttached(*mouse) || !mouse->InfoRead())
        return call->Refuse("the mouse's buttons have not been read yet: try again in a moment");
    // The words after the button name are the category and its values.
    std::vector<std::string> words(call->Arguments().begin() + 1, call->Arguments().end());
    const storage::KeyRecord& record = mouse->Keys()[static_cast<std::size_t>(*button)];
    const CodeOrError parsed = ParseAssignment(words, record, MacroNames(*mouse));
    if (!parsed.code) return call->Refuse(parsed.error);
    Assign(call, *mouse, *button, *parsed.code);
}

void MacroAssign(const Call& call) {
    CTarnisMouseDevice* mouse = MouseOf(call);
    if (!mouse) return;
    const std::optional<int> button = ButtonArgument(call, *mouse, call->Argument(1));
    if (!button) return;
    if (!IsAttached(*mouse) || !mouse->InfoRead())
        return call->Refuse("the mouse's buttons have not been read yet: try again in a moment");
    // Builds the same words as "button set <button> macro <name> [<times>]", so ParseMacro's rules
    // apply. Argument 0 is the macro and argument 1 the button.
    std::vector<std::string> words{"macro", call->Argument(0)};
    if (const std::optional<std::string> repeat = call->Option("repeat")) words.push_back(*repeat);
    const storage::KeyRecord& record = mouse->Keys()[static_cast<std::size_t>(*button)];
    const CodeOrError parsed = ParseAssignment(words, record, MacroNames(*mouse));
    if (!parsed.code) return call->Refuse(parsed.error);
    Assign(call, *mouse, *button, *parsed.code);
}

}  // namespace

// Each command is registered for the mouse only.
void AddMouseCommands(CommandRegistry& registry) {
    registry.Add("dpi get", DpiGet, ctl::kMouse);
    registry.Add("dpi set", DpiSet, ctl::kMouse);
    registry.Add("dpi select", DpiSelect, ctl::kMouse);
    registry.Add("polling-rate", PollingRate, ctl::kMouse);
    registry.Add("button get", ButtonGet, ctl::kMouse);
    registry.Add("button set", ButtonSet, ctl::kMouse);
    registry.Add("macro assign", MacroAssign, ctl::kMouse);
}

}  // namespace korvan::app::control
