// macro list, show, import, export: the keyboard's macro library, read from its macro page and
// changed through the page's own import and export.
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/MacroPageRoutes.h"
#include "app/MainWnd.h"
#include "app/control/CommandRegistry.h"
#include "app/control/ControlServer.h"
#include "app/control/PageDriver.h"
#include "catalog/DeviceCatalog.h"
#include "devices/DeviceBase.h"
#include "panels/MacroControl.h"
#include "panels/MacroEditor.h"

namespace korvan::app::control {

namespace {

using storage::MacroEntry;
using storage::MacroLibrary;

struct MacroPage {
    devices::CTarnisUSBDevice* device = nullptr;
    panels::CMacroControlUI* page = nullptr;
    MacroLibrary& Library() const { return page->Library(); }
};

// The library is the keyboard's: its page is the one that holds the macro page. The keyboard's
// page is built at start, so the library is there whether or not the keyboard is attached.
std::optional<MacroPage> FindPage(CommandCall& call) {
    DeviceHost* host = call.Window().Devices();
    devices::CTarnisUSBDevice* keyboard = host ? host->Device(catalog::Product::Keyboard) : nullptr;
    panels::CMacroControlUI* page = MacroPageRoutes::PageOf(keyboard);
    if (!page || page->Library().Folder().empty()) {
        call.Refuse(
            "the macro page is not ready yet: wait until KORVAN K7 shows its window, then "
            "try again");
        return std::nullopt;
    }
    return MacroPage{keyboard, page};
}

// Returns true only after it has refused the call, so Import and Export stop at once; List and
// Show do not call it and still read the library while a recording runs.
bool RefuseWhileRecording(CommandCall& call, const MacroPage& page) {
    if (!page.page->IsRecording()) return false;
    call.Refuse("the macro page is recording: stop the recording on the page first");
    return true;
}

// A macro by the name the page shows, or by its identifier when no macro has that name.
std::optional<int> FindMacro(CommandCall& call, const MacroLibrary& library,
                             const std::string& word) {
    // Exact name matches win over identifiers: one match gives its index, several refuse with
    // their ids listed (two macros named "Fire" with ids a1 and b2 give "(ids a1, b2)"), and only
    // when no name matches is the word tried as an id.
    const std::vector<MacroEntry>& entries = library.Entries();
    std::vector<int> named;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == word) named.push_back(static_cast<int>(i));
    if (named.size() == 1) return named.front();
    if (named.size() > 1) {
        std::string ids;
        for (const int i : named) ids += (ids.empty() ? "" : ", ") + entries[i].id;
        call.Refuse("several macros are named '" + word + "' (ids " + ids +
                    "): give the id of the one you mean in place of its name");
        return std::nullopt;
    }
    // Entries with an empty id are skipped, so an empty word can never select a macro by id.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].id.empty() && entries[i].id == word) return static_cast<int>(i);
    call.Refuse("no macro '" + word + "': korvanctl macro list shows them");
    return std::nullopt;
}

// How the event list's name texts read on the command line: "keyboard_key_LShift" is the key
// "LShift", "mouse_move_to_left_text" a move to the left.
struct NameForm {
    std::string_view prefix;
    std::string_view suffix;
    std::string_view kind;
};
// Forms are tried in order and the first whose prefix and suffix both fit wins; kind becomes the
// first element of an event entry.
constexpr NameForm kNameForms[] = {
    {"keyboard_key_", "", "key"},
    {"mouse_key_", "", "button"},
    {"mouse_move_to_", "_text", "move"},
};

// Missing, null or non-integer fields read as 0 instead of throwing.
int IntOf(const Json::Value& value) {
    return value.isInt() ? value.asInt() : 0;
}

int DelayOf(const panels::EventRow& row) {
    int delay = 0;
    // from_chars reads only leading digits, so "25ms" gives 25, and text that does not start with
    // a number leaves the delay at 0.
    std::from_chars(row.delay.data(), row.delay.data() + row.delay.size(), delay);
    return delay;
}

// One event as [kind, name, "down"|"up" (a move: its distance), delay in ms].
Json::Value EventEntry(const panels::EventRow& row) {
    const std::string text = panels::MacroEditor::NameText(row.event);
    const int button = IntOf(row.event["Button"]);
    Json::Value entry(Json::arrayValue);
    std::string_view kind = "other";
    // The fallback when no name form fits: kind "other" and name "Type:Button", so Type 3 with
    // Button 7 reads "3:7".
    std::string name = std::to_string(IntOf(row.event["Type"])) + ":" + std::to_string(button);
    for (const NameForm& form : kNameForms) {
        // The text must be longer than prefix plus suffix, so a bare "keyboard_key_" has no name
        // left and stays "other".
        if (text.size() <= form.prefix.size() + form.suffix.size() ||
            !std::string_view(text).starts_with(form.prefix) ||
            !std::string_view(text).ends_with(form.suffix))
            continue;
        kind = form.kind;
        // Strips both ends: "mouse_move_to_left_text" is 23 characters, minus the 14-character
        // prefix and 5-character suffix leaves substr(14, 4), which is "left".
        name =
            text.substr(form.prefix.size(), text.size() - form.prefix.size() - form.suffix.size());
        break;
    }
    entry.append(std::string(kind));
    entry.append(name);
    // For a move the third element is the event's Button number, not down or up, which is why
    // EventLine accepts either a string or an integer there.
    if (kind == "move")
        entry.append(button);
    else
        entry.append(panels::MacroEditor::IsDown(row.event) ? "down" : "up");
    entry.append(DelayOf(row));
    return entry;
}

// ["key", "LShift", "down", 20] becomes "key LShift down, 20 ms" with a newline.
std::string EventLine(const Json::Value& entry) {
    const Json::Value& action = entry[2];
    return entry[0].asString() + " " + entry[1].asString() + " " +
           (action.isString() ? action.asString() : std::to_string(action.asInt())) + ", " +
           std::to_string(entry[3].asInt()) + " ms\n";
}

// The macro's events as the page shows them (its delays as the delay edits show them).
std::vector<panels::EventRow> RowsOf(const MacroLibrary& library, const MacroEntry& macro) {
    // A throwaway editor turns the stored events into rows, so delays read exactly as the page's
    // delay edits would show them.
    panels::MacroEditor editor;
    editor.ShowEvents(library.ReadMacroEvents(macro.id));
    return editor.Rows();
}

Json::Value Summary(const MacroLibrary& library, const MacroEntry& macro) {
    // Delays are summed in a long long, so many int delays added together cannot overflow int.
    long long duration = 0;
    const std::vector<panels::EventRow> rows = RowsOf(library, macro);
    for (const panels::EventRow& row : rows) duration += DelayOf(row);
    Json::Value entry(Json::objectValue);
    entry["name"] = macro.name;
    entry["id"] = macro.id;
    entry["events"] = static_cast<Json::UInt64>(rows.size());
    entry["durationMs"] = static_cast<Json::Int64>(duration);
    return entry;
}

// Reads like "Fire  (12 events, 340 ms)"; it expects the "events" field to still be a count, not
// the event array.
std::string SummaryLine(const Json::Value& summary) {
    return summary["name"].asString() + "  (" + std::to_string(summary["events"].asUInt64()) +
           " events, " + std::to_string(summary["durationMs"].asInt64()) + " ms)";
}

std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// What the page told, after `what`; `fallback` when it told nothing.
void RefuseWithPage(CommandCall& call, const std::string& what, const std::string& fallback) {
    // Every notice the page gave during the call is joined with single spaces; the fallback is
    // used only when there was none.
    std::string told;
    for (const std::string& notice : call.Answers().told)
        told += (told.empty() ? "" : " ") + notice;
    call.Refuse(what + ": " + (told.empty() ? fallback : told));
}

void List(const std::shared_ptr<CommandCall>& call) {
    const std::optional<MacroPage> page = FindPage(*call);
    if (!page) return;
    Json::Value macros(Json::arrayValue);
    std::string text;
    for (const MacroEntry& macro : page->Library().Entries()) {
        const Json::Value summary = Summary(page->Library(), macro);
        text += SummaryLine(summary) + "\n";
        macros.append(summary);
    }
    // Only an empty library leaves the text empty, and then it points at the import command
    // instead.
    if (text.empty()) text = "the macro library is empty: korvanctl macro import <file> adds one\n";
    Json::Value result(Json::objectValue);
    result["macros"] = macros;
    call->Done(result, text);
}

void Show(const std::shared_ptr<CommandCall>& call) {
    const std::optional<MacroPage> page = FindPage(*call);
    if (!page) return;
    const MacroLibrary& library = page->Library();
    const std::optional<int> index = FindMacro(*call, library, call->Argument(0));
    if (!index) return;
    const MacroEntry& macro = library.Entries()[static_cast<std::size_t>(*index)];
    Json::Value result = Summary(library, macro);
    Json::Value events(Json::arrayValue);
    std::string lines;
    for (const panels::EventRow& row : RowsOf(library, macro)) {
        Json::Value entry = EventEntry(row);
        lines += EventLine(entry);
        events.append(std::move(entry));
    }
    // The summary line is built while result["events"] is still Summary's count; the next line
    // replaces that count with the event array, so swapping these two lines would break
    // SummaryLine.
    std::string text = SummaryLine(result) + "\n" + lines;
    result["events"] = std::move(events);
    // The whole answer goes in one datagram of the bus.
    const std::size_t size = ctl::EncodeReply({ctl::ExitCode::Done, result, text}).size();
    if (size > ControlServer::kMaxPayload) {
        // By now result["events"] is the array, so size() is the number of events that did not
        // fit.
        return call->Refuse("macro '" + macro.name + "' has " +
                            std::to_string(result["events"].size()) +
                            " events, too many to show here: korvanctl macro export '" +
                            macro.name + "' <file> writes them to a file");
    }
    call->Done(std::move(result), std::move(text));
}

void Import(const std::shared_ptr<CommandCall>& call) {
    const std::optional<MacroPage> page = FindPage(*call);
    if (!page || RefuseWhileRecording(*call, *page)) return;
    const std::filesystem::path file = call->Argument(0);
    std::error_code error;
    // The error_code overload does not throw; an unreadable path counts as missing and is refused
    // the same way.
    if (!std::filesystem::exists(file, error))
        return call->Refuse("no file " + Quoted(file) + ": name an existing .mac file");
    const MacroLibrary& library = page->Library();
    // Success is judged afterwards by the library growing, so the entry count is taken before the
    // page acts.
    const std::size_t before = library.Entries().size();
    // The file is placed in the call's answers before the click, so it is there when the page's
    // import asks for one.
    call->Answers().file = file;
    if (!PageDriver(*page->device).Click("macro_btn_import"))
        return call->Refuse(
            "the macro page does not take an import now: try again when its "
            "import button is available");
    if (library.Entries().size() == before) {
        return RefuseWithPage(*call, "cannot import " + Quoted(file),
                              "the macro page did not take the file; choose another .mac file");
    }
    // The imported macro is taken to be the last entry, the one added by the click.
    const Json::Value summary = Summary(library, library.Entries().back());
    call->Done(summary, "imported " + Quoted(file) + " as macro " + SummaryLine(summary) + "\n");
}

void Export(const std::shared_ptr<CommandCall>& call) {
    const std::optional<MacroPage> page = FindPage(*call);
    if (!page || RefuseWhileRecording(*call, *page)) return;
    const MacroLibrary& library = page->Library();
    const std::optional<int> index = FindMacro(*call, library, call->Argument(0));
    if (!index) return;
    // A copy, so the name and id stay usable even if the page's entry list changes during the
    // clicks below.
    const MacroEntry macro = library.Entries()[static_cast<std::size_t>(*index)];
    const std::filesystem::path file = call->Argument(1);
    // A macro has no file until it is first saved; the page would only say it could not write.
    const std::filesystem::path source = library.MacroFileOf(macro.id);
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be checked is treated like no
    // saved file.
    if (source.empty() || !std::filesystem::is_regular_file(source, error)) {
        return call->Refuse("macro '" + macro.name +
                            "' has no saved events, so there is nothing to export: record its "
                            "events on the macro page first");
    }
    PageDriver driver(*page->device);
    // Choosing the row is not trusted alone: the page's own selection must then equal the index,
    // or the export could write a different macro.
    if (!driver.Choose("macro_name_list", *index) || page->page->GetSelectedMacro() != *index)
        return call->Refuse("the macro page did not select macro '" + macro.name +
                            "': try again when the page is idle");
    // As in Import, the target file is set before the click so the page's export finds it.
    call->Answers().file = file;
    if (!driver.Click("macro_btn_export"))
        return call->Refuse("the macro page does not offer the export of macro '" + macro.name +
                            "' now: try again when its export button is available");
    // Any notice from the page during the export counts as failure; the fallback is empty because
    // this branch runs only when something was said.
    if (!call->Answers().told.empty()) {
        return RefuseWithPage(*call, "cannot export macro '" + macro.name + "' to " + Quoted(file),
                              "");
    }
    Json::Value result(Json::objectValue);
    result["name"] = macro.name;
    result["id"] = macro.id;
    result["file"] = file.string();
    call->Done(result, "exported macro '" + macro.name + "' to " + Quoted(file) + "\n");
}

}  // namespace

// Each command word pair maps to its handler; every handler answers through the call's Done or
// Refuse.
void AddMacroCommands(CommandRegistry& registry) {
    registry.Add("macro list", List);
    registry.Add("macro show", Show);
    registry.Add("macro import", Import);
    registry.Add("macro export", Export);
}

}  // namespace korvan::app::control
