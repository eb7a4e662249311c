#include "storage/MacroLibrary.h"

#include <cstdlib>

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
    return std::strtol(text.c_str(), nullptr, 10);
}

bool IsMacroCode(const KeyAssignmentCode& code) {
    return code.type == 0x70 || code.type == 0x71;
}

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

bool Fits(long value, const FieldRange& range, std::string& problem) {
    if (value >= 0 && value <= range.max) return true;
    if (problem.empty()) {
        problem.append(range.key).append(" ").append(std::to_string(value));
        problem.append(" does not fit 0-").append(std::to_string(range.max));
    }
    return false;
}

}  // namespace

MacroLibrary::MacroLibrary() : list_(kLayout) {}

std::vector<std::string> MacroLibrary::Names() const {
    std::vector<std::string> names;
    for (const MacroEntry& e : entries_) names.push_back(e.name);
    return names;
}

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
    selected_ = (index >= 0 && index < static_cast<int>(entries_.size())) ? index : -1;
}

std::string MacroLibrary::SelectedMacroName() const {
    return list_.NameAt(list_.Read().value, selected_);
}

Json::Value MacroLibrary::ReadMacroEvents(const std::string& id) const {
    const std::filesystem::path file = MacroFile(id);
    if (file.empty()) return Json::Value(Json::arrayValue);
    const Json::Value document = files_.ParseJsonFile(file, FileRole::Named);
    const Json::Value& events = Member(document, "Events");
    return events.isArray() ? events : Json::Value(Json::arrayValue);
}

Json::Value MacroLibrary::SelectedMacroEvents() const {
    const int i = GetSelectedMacro();
    if (i < 0) return Json::Value(Json::arrayValue);
    return ReadMacroEvents(entries_[static_cast<std::size_t>(i)].id);
}

Stored<int> MacroLibrary::AddEntry(const std::string& name, const std::string& id) {
    Json::Value list = list_.Read().value;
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
    if (static_cast<Json::ArrayIndex>(i) < info.size()) {
        Json::Value removed;
        info.removeIndex(static_cast<Json::ArrayIndex>(i), &removed);
    }
    if (StoreResult written = list_.Write(list); !written) return {written, -1};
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
    if (events.size() > static_cast<Json::ArrayIndex>(kMaxEvents)) {
        return {StoreResult::Refused(path.string() + ": more than 4000 events"), {}};
    }
    if (StoreResult fits = CheckEvents(events); !fits) {
        return {StoreResult::Refused(path.string() + ": " + fits.Reason()), {}};
    }
    std::string name = NamedFileList::UniqueName(
        Names(), JsonFileHelper::FileTitle(path),
        [](const std::string& previous, int n) { return previous + "_" + std::to_string(n); });
    const std::string id = list_.NewId(list_.Read().value);
    const std::filesystem::path file = MacroFile(id);
    if (StoreResult written = WriteFileAtomically(file, source.bytes, FileRole::Named); !written) {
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
        if (row.delay.empty()) row.delay.assign(1, '0');
        const std::string delay = std::to_string(DecimalValue(row.delay));
        if (row.event.empty()) break;
        Json::Value event = JsonFileHelper::ParseText(row.event);
        if (!event.isObject()) continue;
        event["Delay"] = delay;
        events[static_cast<Json::ArrayIndex>(r)] = event;
        row.event = JsonFileHelper::StyledText(event);
    }
    document["Version"] = kFileVersion;
    return files_.WriteJsonFile(file, document, FileRole::Named);
}

EncodedEvent MacroLibrary::EncodeEvent(const Json::Value& event) {
    const long delay = DecimalValue(json::ToText(Member(event, "Delay")));
    const long type = json::ToInt(Member(event, "Type"));
    const long button = json::ToInt(Member(event, "Button"));
    std::string problem;
    const bool fits = Fits(delay, kDelayRange, problem) && Fits(type, kTypeRange, problem) &&
                      Fits(button, kButtonRange, problem);
    if (!fits) return {{}, StoreResult::Refused(std::move(problem))};
    const bool down = json::ToString(Member(event, "Action")) == "down";
    return {
        {static_cast<std::uint8_t>(delay & 0xFF), static_cast<std::uint8_t>(delay >> 8),
         static_cast<std::uint8_t>(down ? (type | 0x80) : type), static_cast<std::uint8_t>(button)},
        StoreResult::Ok()};
}

StoreResult MacroLibrary::CheckEvents(const Json::Value& events) {
    if (!events.isArray()) return StoreResult::Ok();
    for (Json::ArrayIndex i = 0; i < events.size(); ++i) {
        const EncodedEvent encoded = EncodeEvent(events[i]);
        if (!encoded.result) {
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
        data.LoadSide(file);
        std::vector<KeyRecord> keys = data.GetSideKeyList();
        if (!RepairMacroReferences(keys, macro)) continue;
        data.SetSideKeyList(keys);
        if (data.SaveSideEntry(file)) ++rewritten;
    }
    return rewritten;
}

}  // namespace korvan::storage
