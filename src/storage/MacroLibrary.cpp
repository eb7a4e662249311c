#include "storage/MacroLibrary.h"

#include <cstdlib>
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

Json::Value AsObject(Json::Value value) {
    return value.isObject() ? value : Json::Value(Json::objectValue);
}

Json::Value& WritableMacroInfo(Json::Value& list) {
    Json::Value& info = json::WritableMember(list, "MacroInfo");
    if (!info.isArray()) info = Json::Value(Json::arrayValue);
    return info;
}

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

}  // namespace

Json::Value MacroLibrary::ReadList() const {
    return files_.ParseJsonFile(folder_ / kListFileName);
}

std::filesystem::path MacroLibrary::MacroFile(const std::string& id) const {
    if (!CheckIdentifier(id, "macro Guid")) return {};
    return folder_ / (id + ".mac");
}

std::string MacroLibrary::NewId(const Json::Value& list) const {
    return JsonFileHelper::MakeUniqueTimeStampId([&](const std::string& id) {
        for (const MacroEntry& e : entries_) {
            if (e.id == id) return true;
        }
        for (const Json::Value& e : Member(list, "MacroInfo")) {
            if (json::ToString(Member(e, "Guid")) == id) return true;
        }
        std::error_code ec;
        return std::filesystem::exists(folder_ / (id + ".mac"), ec);
    });
}

void MacroLibrary::LoadMacroList() {
    entries_.clear();
    macroNames_.clear();
    selected_ = -1;
    if (folder_.empty()) return;
    const Json::Value list = ReadList();
    const Json::Value& info = Member(list, "MacroInfo");
    if (!info.isArray()) return;
    for (const Json::Value& e : info) {
        entries_.push_back(
            {json::ToString(Member(e, "MacroName")), json::ToString(Member(e, "Guid"))});
        macroNames_.push_back(entries_.back().name);
    }
}

int MacroLibrary::GetSelectedMacro() const {
    return entries_.empty() ? -1 : selected_;
}

void MacroLibrary::SelectMacro(int index) {
    selected_ = (index >= 0 && index < static_cast<int>(entries_.size())) ? index : -1;
}

std::string MacroLibrary::SelectedMacroName() const {
    return json::ToString(Member(Element(Member(ReadList(), "MacroInfo"), selected_), "MacroName"));
}

Json::Value MacroLibrary::ReadMacroEvents(const std::string& id) const {
    const std::filesystem::path file = MacroFile(id);
    if (file.empty()) return Json::Value(Json::arrayValue);
    const Json::Value document = files_.ParseJsonFile(file);
    const Json::Value& events = Member(document, "Events");
    return events.isArray() ? events : Json::Value(Json::arrayValue);
}

Json::Value MacroLibrary::SelectedMacroEvents() const {
    const int i = GetSelectedMacro();
    if (i < 0) return Json::Value(Json::arrayValue);
    return ReadMacroEvents(entries_[static_cast<std::size_t>(i)].id);
}

void MacroLibrary::AddEntry(const std::string& name, const std::string& id) {
    entries_.push_back({name, id});
    macroNames_.push_back(name);
    Json::Value list = AsObject(ReadList());
    Json::Value entry(Json::objectValue);
    entry["MacroName"] = name;
    entry["Guid"] = id;
    if (Json::Value* slot = json::WritableElement(
            WritableMacroInfo(list), static_cast<Json::ArrayIndex>(entries_.size() - 1))) {
        *slot = entry;
    }
    files_.WriteJsonFile(folder_ / kListFileName, list);
    selected_ = static_cast<int>(entries_.size()) - 1;
}

std::string MacroLibrary::NewMacro() {
    if (static_cast<int>(entries_.size()) >= kMaxMacros) return {};
    std::vector<std::string> names;
    for (const MacroEntry& e : entries_) names.push_back(e.name);
    std::string name;
    for (int n = 1;; ++n) {
        name.assign("macro_").append(std::to_string(n));
        if (!ContainsName(names, name)) break;
    }
    AddEntry(name, NewId(ReadList()));
    return name;
}

int MacroLibrary::DeleteMacro() {
    const int i = GetSelectedMacro();
    if (i < 0) return -1;
    const std::filesystem::path file = MacroFile(entries_[static_cast<std::size_t>(i)].id);
    if (!file.empty()) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    entries_.erase(entries_.begin() + i);
    macroNames_.erase(macroNames_.begin() + i);
    selected_ = entries_.empty() ? -1 : 0;
    Json::Value list = AsObject(ReadList());
    Json::Value& info = WritableMacroInfo(list);
    if (static_cast<Json::ArrayIndex>(i) < info.size()) {
        Json::Value removed;
        info.removeIndex(static_cast<Json::ArrayIndex>(i), &removed);
    }
    files_.WriteJsonFile(folder_ / kListFileName, list);
    return i;
}

MacroRenameOutcome MacroLibrary::RenameMacro(const std::string& name) {
    const int i = GetSelectedMacro();
    if (i < 0) return {"", -1};
    if (IsBlank(name)) return {"IsEmpty", -1};
    for (const MacroEntry& e : entries_) {
        if (EqualsIgnoreCase(e.name, name)) return {"", i};
    }
    entries_[static_cast<std::size_t>(i)].name = name;
    macroNames_[static_cast<std::size_t>(i)] = name;
    Json::Value list = AsObject(ReadList());
    if (Json::Value* entry =
            json::WritableElement(WritableMacroInfo(list), static_cast<Json::ArrayIndex>(i))) {
        json::WritableMember(*entry, "MacroName") = name;
    }
    files_.WriteJsonFile(folder_ / kListFileName, list);
    return {name, i};
}

std::string MacroLibrary::ImportMacro(const std::filesystem::path& path) {
    if (path.empty() || static_cast<int>(entries_.size()) >= kMaxMacros) return {};
    std::vector<std::string> names;
    for (const MacroEntry& e : entries_) names.push_back(e.name);
    std::string name = JsonFileHelper::FileTitle(path);
    for (int n = 1; ContainsName(names, name); ++n) name.append("_").append(std::to_string(n));
    const std::string id = NewId(ReadList());
    AddEntry(name, id);
    CopyFileAtomically(path, MacroFile(id));
    return name;
}

bool MacroLibrary::ExportMacro(const std::filesystem::path& path) const {
    const int i = GetSelectedMacro();
    if (i < 0 || path.empty()) return false;
    const std::filesystem::path file = MacroFile(entries_[static_cast<std::size_t>(i)].id);
    return !file.empty() && CopyFileAtomically(file, path);
}

bool MacroLibrary::SaveMacro(std::vector<MacroRow>& rows) const {
    const int i = GetSelectedMacro();
    if (i < 0) return false;
    const MacroEntry& macro = entries_[static_cast<std::size_t>(i)];
    const std::filesystem::path file = MacroFile(macro.id);
    if (file.empty()) return false;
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
        if (Json::Value* slot = json::WritableElement(events, static_cast<Json::ArrayIndex>(r))) {
            *slot = event;
        }
        row.event = JsonFileHelper::StyledText(event);
    }
    document["Version"] = kFileVersion;
    return files_.WriteJsonFile(file, document);
}

std::array<std::uint8_t, 4> MacroLibrary::EncodeEvent(const Json::Value& event) {
    const long delay = DecimalValue(json::ToText(Member(event, "Delay")));
    const bool down = json::ToString(Member(event, "Action")) == "down";
    const auto type = static_cast<std::uint8_t>(json::ToInt(Member(event, "Type")));
    return {static_cast<std::uint8_t>(delay & 0xFF), static_cast<std::uint8_t>((delay >> 8) & 0xFF),
            static_cast<std::uint8_t>(down ? (type | 0x80) : type),
            static_cast<std::uint8_t>(json::ToInt(Member(event, "Button")))};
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
