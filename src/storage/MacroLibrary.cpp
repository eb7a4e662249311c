/*
 * Keeps a device's macro list file and its per-macro event files in step with an in-memory mirror
 * of names, identifiers and the selected position. Each change reads the list file afresh through
 * list_, edits that JSON and writes it, and only after a good write updates entries_, macroNames_
 * and selected_. Events are judged by encoding them into the 4-byte device form, so CheckEvents,
 * ReadMacro and ImportMacro all rest on EncodeEvent. A macro's number is its list position; key
 * codes of type 0x70 or 0x71 name it in value1, and the repair functions renumber those after a
 * delete.
 */
#include "storage/MacroLibrary.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "storage/AtomicFile.h"
#include "storage/Identifier.h"
#include "storage/JsonAccess.h"
#include "storage/ProfileList.h"
#include "storage/Profiledata.h"
#include "storage/TextRules.h"

namespace korvan::storage {
namespace {

using json::Element;
using json::Member;

constexpr NamedFileLayout kLayout{MacroLibrary::kListFileName, "MacroInfo", "MacroName", "Guid",
                                  ".mac"};

// Decimal text as the page reads it: leading digits, 0 when there are none.
long DecimalValue(const std::string& text) {
    // strtol skips leading blanks and takes a sign and the digits after it: "12ab" gives 12, "-5"
    // gives -5, "abc" gives 0.
    return std::strtol(text.c_str(), nullptr, 10);
}

// A delay edit holds 0 to 65535.
long DelayOfEdit(const std::string& text) {
    // Example: "70000" gives 65535 and "-5" gives 0; SaveMacro compares this with DecimalValue to
    // see whether the edit was cut.
    return std::clamp(DecimalValue(text), 0L, 0xFFFFL);
}

bool IsMacroCode(const KeyAssignmentCode& code) {
    return code.type == 0x70 || code.type == 0x71;
}

// Runs after macro `macro` was removed, so later positions have moved down by one: with macro 2
// deleted, value1 2 takes the key's default entry, 5 becomes 4, 1 stays. Non-macro codes are never
// touched.
bool RepairEntry(KeyEntry& entry, const KeyEntry& defaultEntry, int macro) {
    if (!IsMacroCode(entry.code)) return false;
    if (entry.code.value1 == macro) {
        entry = defaultEntry;
        return true;
    }
    if (entry.code.value1 > macro) {
        --entry.code.value1;
        return true;
    }
    return false;
}

// The range each encoded field holds on the device.
struct FieldRange {
    const char* key;
    long max;
};
constexpr FieldRange kDelayRange{"Delay", 0xFFFF};
constexpr FieldRange kTypeRange{"Type", 0x7F};  // bit 7 carries "down"
constexpr FieldRange kButtonRange{"Button", 0xFF};

std::string DoesNotFit(long long value, const FieldRange& range) {
    return std::string(range.key) + " " + std::to_string(value) + " does not fit 0-" +
           std::to_string(range.max);
}

// A whole number of the range; the problem in words otherwise. Text is no number here: only
// the delay may be written as text.
std::optional<long> WholeNumber(const Json::Value& event, const FieldRange& range,
                                std::string& problem) {
    const Json::Value& value = Member(event, range.key);
    if (value.isNull()) {
        problem = std::string(range.key) + " is missing";
        return std::nullopt;
    }
    // A JSON string such as "5" fails here, so Type and Button must be numbers.
    if (!value.isIntegral()) {
        problem = std::string(range.key) + " is not a whole number";
        return std::nullopt;
    }
    const std::int64_t number = json::ToInt64(value);
    if (number < 0 || number > range.max) {
        problem = DoesNotFit(number, range);
        return std::nullopt;
    }
    return static_cast<long>(number);
}

// The delay: a whole number, or decimal digits as macro files write it.
std::optional<long> DelayNumber(const Json::Value& event, std::string& problem) {
    const Json::Value& value = Member(event, kDelayRange.key);
    if (!value.isString()) return WholeNumber(event, kDelayRange, problem);
    const std::string text = value.asString();
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    long long number = 0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    // The text must be non-empty and wholly consumed: "12a", "" and " 5" are not decimal.
    // from_chars takes a leading minus, so "-5" passes this test and is refused below as "Delay -5
    // does not fit 0-65535".
    const bool digitsOnly = begin != end && *begin != '+' && stop == end;
    if (!digitsOnly || (error != std::errc() && error != std::errc::result_out_of_range)) {
        problem = "Delay \"" + text.substr(0, 16) + "\" is not a decimal number";
        return std::nullopt;
    }
    // Digits too many for long long come back as result_out_of_range with the whole text consumed;
    // the message then quotes at most 24 characters, since there is no parsed number to show.
    if (error == std::errc::result_out_of_range || number < 0 || number > kDelayRange.max) {
        problem = error == std::errc() ? DoesNotFit(number, kDelayRange)
                                       : "Delay " + text.substr(0, 24) + " does not fit 0-65535";
        return std::nullopt;
    }
    return static_cast<long>(number);
}

// The event the device form stands for, as the program writes events.
Json::Value DecodedEvent(const std::array<std::uint8_t, 4>& bytes) {
    // The inverse of EncodeEvent: bytes {0x2C, 0x01, 0x85, 0x04} give Delay "300", Type 5, Action
    // "down", Button 4.
    Json::Value event(Json::objectValue);
    event["Action"] = (bytes[2] & 0x80) != 0 ? "down" : "up";
    event["Button"] = bytes[3];
    event["Type"] = bytes[2] & 0x7F;
    event["Delay"] = std::to_string(bytes[0] | bytes[1] << 8);
    return event;
}

// The events of a macro document, or why it is none: an object whose "Events", when there,
// is a list of events the device can take (empty places are skipped).
Stored<Json::Value> MacroEventsOf(const Json::Value& document) {
    const Json::Value& events = Member(document, "Events");
    // A document that is no object, or whose "Events" is neither absent nor an array, is damaged;
    // an absent list counts as no events.
    if (!document.isObject() || (!events.isNull() && !events.isArray()))
        return {StoreResult::Damaged("not a macro file"), Json::Value(Json::arrayValue)};
    if (StoreResult fits = MacroLibrary::CheckEvents(events); !fits)
        return {StoreResult::Damaged(fits.Reason()), Json::Value(Json::arrayValue)};
    Json::Value list(Json::arrayValue);
    // Null places are dropped only after CheckEvents has passed every other event, so a caller
    // gets either all events or none.
    if (events.isArray())
        for (const Json::Value& event : events)
            if (!event.isNull()) list.append(event);
    return {StoreResult::Ok(), std::move(list)};
}

}  // namespace

MacroLibrary::MacroLibrary() : list_(kLayout) {}

std::vector<std::string> MacroLibrary::Names() const {
    std::vector<std::string> names;
    for (const MacroEntry& e : entries_) names.push_back(e.name);
    return names;
}

// The mirror is cleared before anything is read, so a failure leaves an empty library with nothing
// selected. Entries come from whatever Read returns; a Damaged list is reported, every other
// status becomes Ok.
StoreResult MacroLibrary::LoadMacroList() {
    entries_.clear();
    macroNames_.clear();
    selected_ = -1;
    if (Folder().empty()) return StoreResult::Refused("no folder");
    const Stored<Json::Value> list = list_.Read();
    for (int i = 0; i < list_.Count(list.value); ++i) {
        entries_.push_back({list_.NameAt(list.value, i), list_.IdAt(list.value, i)});
        macroNames_.push_back(entries_.back().name);
    }
    return list.result.Status() == StoreStatus::Damaged ? list.result : StoreResult::Ok();
}

int MacroLibrary::GetSelectedMacro() const {
    return entries_.empty() ? -1 : selected_;
}

void MacroLibrary::SelectMacro(int index) {
    // An out-of-range index, such as 5 in a list of 5, clears the selection instead of being
    // clamped.
    selected_ = (index >= 0 && index < static_cast<int>(entries_.size())) ? index : -1;
}

std::string MacroLibrary::SelectedMacroName() const {
    // The name comes from a fresh read of the list file, not from entries_.
    return list_.NameAt(list_.Read().value, selected_);
}

Stored<Json::Value> MacroLibrary::ReadMacro(const std::string& id) const {
    const Json::Value none(Json::arrayValue);
    const std::filesystem::path file = MacroFile(id);
    if (file.empty())
        return {StoreResult::Refused("the macro's identifier is not a file name"), none};
    const Stored<Json::Value> read = files_.ReadJsonFile(file, FileRole::Named);
    if (read.result.Status() == StoreStatus::Missing) {
        // A file that did not parse was moved aside: the macro stays damaged until it is
        // saved again or deleted.
        std::error_code error;
        // symlink_status makes a dangling link at the damaged path count as present too.
        if (std::filesystem::exists(std::filesystem::symlink_status(DamagedPath(file), error)))
            return {StoreResult::Damaged(file.string() + " does not parse"), none};
        return {read.result, none};
    }
    if (!read.result) return {read.result, none};
    Stored<Json::Value> events = MacroEventsOf(read.value);
    if (!events.result)
        events.result = StoreResult::Damaged(file.string() + ": " + events.result.Reason());
    return events;
}

Json::Value MacroLibrary::ReadMacroEvents(const std::string& id) const {
    return ReadMacro(id).value;
}

Stored<Json::Value> MacroLibrary::ReadSelectedMacro() const {
    const int i = GetSelectedMacro();
    if (i < 0) return {StoreResult::Refused("no macro selected"), Json::Value(Json::arrayValue)};
    return ReadMacro(entries_[static_cast<std::size_t>(i)].id);
}

Json::Value MacroLibrary::SelectedMacroEvents() const {
    return ReadSelectedMacro().value;
}

Stored<int> MacroLibrary::AddEntry(const std::string& name, const std::string& id) {
    Json::Value list = list_.Read().value;
    // The slot index is the mirror's size, so entries_ must match the list file (LoadMacroList)
    // before adding; the added macro becomes the selected one.
    const auto position = static_cast<int>(entries_.size());
    Json::Value* slot =
        json::WritableElement(list_.WritableItems(list), static_cast<Json::ArrayIndex>(position));
    if (!slot) return {StoreResult::Refused("too many macros"), -1};
    *slot = list_.Entry(name, id);
    if (StoreResult written = list_.Write(list); !written) return {written, -1};
    entries_.push_back({name, id});
    macroNames_.push_back(name);
    selected_ = position;
    return {StoreResult::Ok(), position};
}

Stored<std::string> MacroLibrary::NewMacro() {
    if (static_cast<int>(entries_.size()) >= kMaxMacros) {
        return {StoreResult::Refused("a library holds at most 50 macros"), {}};
    }
    const std::string name =
        NamedFileList::UniqueName(Names(), "macro_1", [](const std::string&, int n) {
            return std::string("macro_").append(std::to_string(n + 1));
        });
    const Stored<int> added = AddEntry(name, list_.NewId(list_.Read().value));
    if (!added.result) return {added.result, {}};
    return {StoreResult::Ok(), name};
}

Stored<int> MacroLibrary::DeleteMacro() {
    const int i = GetSelectedMacro();
    if (i < 0) return {StoreResult::Refused("no macro selected"), -1};
    Json::Value list = list_.Read().value;
    Json::Value& info = list_.WritableItems(list);
    // If the file's list is shorter than the mirror, nothing is removed from it, yet the mirror
    // still drops the entry after the write.
    if (static_cast<Json::ArrayIndex>(i) < info.size()) {
        Json::Value removed;
        info.removeIndex(static_cast<Json::ArrayIndex>(i), &removed);
    }
    if (StoreResult written = list_.Write(list); !written) return {written, -1};
    // The path is taken before the entry is erased. A failed list write leaves file and mirror as
    // they were; a failed file removal is reported with the entry already gone. The returned
    // position is the macro number the repair functions take.
    const std::filesystem::path file = MacroFile(entries_[static_cast<std::size_t>(i)].id);
    entries_.erase(entries_.begin() + i);
    macroNames_.erase(macroNames_.begin() + i);
    selected_ = entries_.empty() ? -1 : 0;
    return {file.empty() ? StoreResult::Ok() : RemoveStoredFile(file), i};
}

MacroRenameOutcome MacroLibrary::RenameMacro(const std::string& name) {
    const int i = GetSelectedMacro();
    if (i < 0) return {"", -1, StoreResult::Refused("no macro selected")};
    if (IsBlank(name)) return {"IsEmpty", -1, StoreResult::Refused("the name is blank")};
    // Names() includes the selected macro's own name, so renaming a macro to its current name is
    // refused as taken.
    if (ContainsName(Names(), name)) return {"", i, StoreResult::Refused("the name is taken")};
    Json::Value list = list_.Read().value;
    if (Json::Value* entry =
            json::WritableElement(list_.WritableItems(list), static_cast<Json::ArrayIndex>(i))) {
        json::WritableMember(*entry, "MacroName") = name;
    }
    if (StoreResult written = list_.Write(list); !written) return {"", i, written};
    entries_[static_cast<std::size_t>(i)].name = name;
    macroNames_[static_cast<std::size_t>(i)] = name;
    return {name, i, StoreResult::Ok()};
}

Stored<std::string> MacroLibrary::ImportMacro(const std::filesystem::path& path) {
    if (path.empty()) return {StoreResult::Refused("no file chosen"), {}};
    if (static_cast<int>(entries_.size()) >= kMaxMacros) {
        return {StoreResult::Refused("a library holds at most 50 macros"), {}};
    }
    const FileBytes source = ReadFile(path, FileRole::External);
    if (!source.result) return {source.result, {}};
    const Json::Value document = JsonFileHelper::ParseText(source.bytes);
    // A file that is not a macro (not JSON, or events that are not a list) is not taken in.
    const Json::Value& events = Member(document, "Events");
    if (!document.isObject() || (!events.isNull() && !events.isArray())) {
        return {StoreResult::Damaged(path.string() + ": not a macro file"), {}};
    }
    // The count includes null places, so a file of 4001 places is refused even if some are empty.
    if (events.size() > static_cast<Json::ArrayIndex>(kMaxEvents)) {
        return {StoreResult::Refused(path.string() + ": more than 4000 events"), {}};
    }
    if (StoreResult fits = CheckEvents(events); !fits) {
        return {StoreResult::Refused(path.string() + ": " + fits.Reason()), {}};
    }
    // The name starts from the file's title; each further candidate is the previous one plus "_"
    // and n.
    std::string name = NamedFileList::UniqueName(
        Names(), JsonFileHelper::FileTitle(path),
        [](const std::string& previous, int n) { return previous + "_" + std::to_string(n); });
    const std::string id = list_.NewId(list_.Read().value);
    const std::filesystem::path file = MacroFile(id);
    // The library keeps what the device is sent, written as the page writes macros: nothing
    // of the chosen file is kept that the checks did not see.
    Json::Value stored(Json::objectValue);
    stored["MacroName"] = name;
    stored["Guid"] = id;
    Json::Value& storedEvents = stored["Events"];
    storedEvents = Json::Value(Json::arrayValue);
    if (events.isArray()) {
        for (const Json::Value& event : events)
            if (!event.isNull()) storedEvents.append(DecodedEvent(EncodeEvent(event).bytes));
    }
    stored["Version"] = kFileVersion;
    // The event file is written before the list entry; if adding the entry fails, the file is
    // removed again.
    if (StoreResult written = files_.WriteJsonFile(file, stored, FileRole::Named); !written) {
        return {written, {}};
    }
    if (const Stored<int> added = AddEntry(name, id); !added.result) {
        RemoveStoredFile(file);
        return {added.result, {}};
    }
    return {StoreResult::Ok(), std::move(name)};
}

StoreResult MacroLibrary::ExportMacro(const std::filesystem::path& path) const {
    const int i = GetSelectedMacro();
    if (i < 0) return StoreResult::Refused("no macro selected");
    if (path.empty()) return StoreResult::Refused("no file chosen");
    const std::filesystem::path file = MacroFile(entries_[static_cast<std::size_t>(i)].id);
    if (file.empty()) return StoreResult::Refused("the macro's identifier is not a file name");
    return CopyFileAtomically(file, FileRole::Named, path, FileRole::External);
}

StoreResult MacroLibrary::SaveMacro(std::vector<MacroRow>& rows) const {
    const int i = GetSelectedMacro();
    if (i < 0) return StoreResult::Refused("no macro selected");
    const MacroEntry& macro = entries_[static_cast<std::size_t>(i)];
    const std::filesystem::path file = MacroFile(macro.id);
    if (file.empty()) return StoreResult::Refused("the macro's identifier is not a file name");
    std::size_t end = 0;
    while (end < rows.size() && !rows[end].event.empty()) ++end;
    if (end > static_cast<std::size_t>(kMaxEvents)) {
        return StoreResult::Refused(std::to_string(end) + " events; a macro holds at most " +
                                    std::to_string(kMaxEvents));
    }
    Json::Value document(Json::objectValue);
    document["MacroName"] = macro.name;
    document["Guid"] = macro.id;
    Json::Value& events = document["Events"];
    events = Json::Value(Json::arrayValue);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        MacroRow& row = rows[r];
        // Delay fixes run for every row up to and including the first one with an empty event.
        // Example: "70000" is saved and shown as "65535"; "007" is saved as "7" but the row keeps
        // "007", as both read 7.
        if (row.delay.empty()) row.delay.assign(1, '0');
        const long capped = DelayOfEdit(row.delay);
        const std::string delay = std::to_string(capped);
        if (capped != DecimalValue(row.delay)) row.delay = delay;  // the edit shows what is kept
        if (row.event.empty()) break;
        Json::Value event = JsonFileHelper::ParseText(row.event);
        // A row whose text is no JSON object is skipped, but later rows keep their row index, so
        // it leaves a null place in "Events" that readers skip.
        if (!event.isObject()) continue;
        // Only the delay is normalised here; other members are written as the row holds them and
        // are checked when the file is read.
        event["Delay"] = delay;
        events[static_cast<Json::ArrayIndex>(r)] = event;
        row.event = JsonFileHelper::StyledText(event);
    }
    document["Version"] = kFileVersion;
    return files_.WriteJsonFile(file, document, FileRole::Named);
}

EncodedEvent MacroLibrary::EncodeEvent(const Json::Value& event) {
    // Checks run in the order delay, type, button, action, and the first failure is returned.
    // Example: Delay "300", Type 5, Button 4, Action "down" give {0x2C, 0x01, 0x85, 0x04}.
    if (!event.isObject()) return {{}, StoreResult::Refused("not an event")};
    std::string problem;
    const std::optional<long> delay = DelayNumber(event, problem);
    if (!delay) return {{}, StoreResult::Refused(std::move(problem))};
    const std::optional<long> type = WholeNumber(event, kTypeRange, problem);
    if (!type) return {{}, StoreResult::Refused(std::move(problem))};
    const std::optional<long> button = WholeNumber(event, kButtonRange, problem);
    if (!button) return {{}, StoreResult::Refused(std::move(problem))};
    const Json::Value& action = Member(event, "Action");
    if (!action.isString())
        return {{},
                StoreResult::Refused(action.isNull() ? "Action is missing" : "Action is not text")};
    // Any Action text other than "down", such as "press", encodes as an up event.
    const bool down = action.asString() == "down";
    return {{static_cast<std::uint8_t>(*delay & 0xFF), static_cast<std::uint8_t>(*delay >> 8),
             static_cast<std::uint8_t>(down ? (*type | 0x80) : *type),
             static_cast<std::uint8_t>(*button)},
            StoreResult::Ok()};
}

StoreResult MacroLibrary::CheckEvents(const Json::Value& events) {
    // A null or non-array value, as for an absent "Events", counts as no events.
    if (!events.isArray()) return StoreResult::Ok();
    for (Json::ArrayIndex i = 0; i < events.size(); ++i) {
        // Empty places are left by saves beyond the end; they are no events.
        if (events[i].isNull()) continue;
        const EncodedEvent encoded = EncodeEvent(events[i]);
        if (!encoded.result) {
            // Positions count from 1 and include null places: a bad third element gives "event 3:
            // ...".
            return StoreResult::Refused("event " + std::to_string(i + 1) + ": " +
                                        encoded.result.Reason());
        }
    }
    return StoreResult::Ok();
}

bool KeyListUsesMacro(const std::vector<KeyRecord>& keys, int macro) {
    for (const KeyRecord& k : keys) {
        for (const KeyEntry* e : {&k.baseEntry, &k.fnEntry}) {
            if (IsMacroCode(e->code) && e->code.value1 == macro) return true;
        }
    }
    return false;
}

bool RepairMacroReferences(std::vector<KeyRecord>& keys, int macro) {
    bool changed = false;
    for (KeyRecord& k : keys) {
        // |= never skips a call, so base and Fn entries are both repaired. Each call renumbers
        // again, so it must run once per deletion.
        changed |= RepairEntry(k.baseEntry, k.defaultEntry, macro);
        changed |= RepairEntry(k.fnEntry, k.defaultEntry, macro);
    }
    return changed;
}

int RepairMacroReferencesInProfiles(ProfileList& profiles, CBasicProfiledata& data, int macro) {
    int rewritten = 0;
    const int count = profiles.GetProfileCount();
    for (int i = 0; i < count; ++i) {
        if (i == profiles.GetSelectedIndex()) continue;
        const std::filesystem::path file = profiles.GetProfileFile(i);
        if (file.empty()) continue;
        // data's side entry is reused for each profile and holds the last one loaded afterwards; a
        // profile is saved only when a key changed, and counted only when the save succeeds.
        data.LoadSide(file);
        std::vector<KeyRecord> keys = data.GetSideKeyList();
        if (!RepairMacroReferences(keys, macro)) continue;
        data.SetSideKeyList(keys);
        if (data.SaveSideEntry(file)) ++rewritten;
    }
    return rewritten;
}

}  // namespace korvan::storage
