/*
 * Keeps a device's list file and profile files in step with an in-memory mirror: names_, selected_
 * and selectedId_. Each operation reads the list fresh through NamedFileList, edits it and writes
 * it back. Adding, deleting and renaming change names_ only after that list write succeeds.
 * InitProfiles must run first to fill the mirror. Copy, delete, rename, reset and export refuse
 * while nothing is selected. New documents start from the shipped default file given to SetFolders
 * and carry their own profilename and profileUUID.
 */
#include "storage/ProfileList.h"

#include "storage/Identifier.h"
#include "storage/JsonAccess.h"
#include "storage/TextRules.h"

namespace korvan::storage {
namespace {

using json::Element;
using json::Member;

// The list file name comes from the class, so ListFile and the layout agree. The key strings match
// the ones this file sets directly, such as profilename and profileUUID.
constexpr NamedFileLayout kLayout{ProfileList::kListFileName, "profilelist", "profilename",
                                  "profileUUID", ".Json"};

}  // namespace

ProfileList::ProfileList() : list_(kLayout) {}

void ProfileList::SetFolders(const std::filesystem::path& deviceFolder,
                             const std::filesystem::path& defaultFile) {
    list_.SetFolder(deviceFolder);
    defaultFile_ = defaultFile;
}

Json::Value ProfileList::Defaults() const {
    return json::AsObject(files_.ParseJsonFile(defaultFile_, FileRole::Shipped));
}

StoreResult ProfileList::InitProfiles() {
    Stored<Json::Value> read = list_.Read();
    Json::Value& list = read.value;
    StoreResult result;
    // A damaged list is reported, but its value is still used as read, so start-up goes on with a
    // fresh Profile1.
    if (read.result.Status() == StoreStatus::Damaged) result = read.result;
    // A missing entries array and an empty one both lead to creating Profile1.
    if (!list_.Items(list).isArray() || list_.Count(list) == 0) {
        const std::string id = list_.NewId(list);
        Json::Value document = Defaults();
        document["profilename"] = "Profile1";
        document["profileUUID"] = id;
        // The profile file is written before the list, so the new entry never names a missing
        // file.
        StoreResult written = files_.WriteJsonFile(list_.FileOf(id), document, FileRole::Named);
        Json::Value entry = list_.Entry("Profile1", id);
        entry["profileislink"] = 0;
        entry["profilelinkmame"] = "";
        Json::Value fresh(Json::arrayValue);
        fresh.append(entry);
        list["profilelist"] = fresh;
        list["profileselect"] = 0;
        // Only the first failure is kept: a list write error replaces written only when the file
        // write succeeded.
        if (StoreResult listWritten = list_.Write(list); written && !listWritten) {
            written = listWritten;
        }
        if (!written) result = written;
    }
    // The mirror is rebuilt from the in-memory list even when the writes failed, so the page still
    // shows Profile1.
    names_.clear();
    selected_ = -1;
    selectedId_.clear();
    for (int i = 0; i < list_.Count(list); ++i) names_.push_back(list_.NameAt(list, i));
    const StoreResult selected = SelectProfile(json::ToInt(Member(list, "profileselect")));
    // A damaged read or a failed write held in result wins over the outcome of the selection.
    return result ? selected : result;
}

StoreResult ProfileList::SelectProfile(int index) {
    if (names_.empty()) return StoreResult::Refused("no profiles");
    // A stored selection beyond the list must not grow the list: take the first profile.
    if (index < 0 || index >= static_cast<int>(names_.size())) index = 0;
    selected_ = index;
    Json::Value list = list_.Read().value;
    list["profileselect"] = index;
    const std::string id = list_.IdAt(list, index);
    const StoreResult written = list_.Write(list);
    // The selection is stored even when the identifier is unusable. selectedId_ is then cleared so
    // file steps on the selected profile refuse, and a failed write is returned ahead of the
    // refusal.
    if (!CheckIdentifier(id, "profileUUID")) {
        selectedId_.clear();
        return written ? StoreResult::Refused("the profile's identifier is not a file name")
                       : written;
    }
    selectedId_ = id;
    return written;
}

int ProfileList::GetProfileCount() const {
    return list_.Count(list_.Read().value);
}

std::filesystem::path ProfileList::GetProfileFile(int index) const {
    const Json::Value list = list_.Read().value;
    // An index past the array or a non-object entry gives an empty path, the same as an unusable
    // identifier.
    if (!Element(list_.Items(list), index).isObject()) return {};
    return list_.FileOf(list_.IdAt(list, index));
}

Stored<int> ProfileList::AddProfile(const std::string& name, Json::Value document, bool select) {
    Json::Value list = list_.Read().value;
    const std::string id = list_.NewId(list);
    // The new entry goes at the mirror's count. A null slot from WritableElement is reported as
    // too many profiles, and nothing is written.
    const int position = static_cast<int>(names_.size());
    Json::Value* slot =
        json::WritableElement(list_.WritableItems(list), static_cast<Json::ArrayIndex>(position));
    if (!slot) return {StoreResult::Refused("too many profiles"), -1};
    *slot = list_.Entry(name, id);
    (*slot)["profileislink"] = 0;
    (*slot)["profilelinkmame"] = "";
    // Only the stored selection moves here; selected_ and selectedId_ stay as they are until
    // SelectProfile runs.
    if (select) list["profileselect"] = position;

    // The file first: the list never names a profile that has no file.
    const std::filesystem::path file = list_.FileOf(id);
    // A non-object source, such as an unreadable copy source, becomes an object so that the name
    // and identifier can be set to match the list entry.
    document = json::AsObject(std::move(document));
    document["profilename"] = name;
    document["profileUUID"] = id;
    if (StoreResult written = files_.WriteJsonFile(file, document, FileRole::Named); !written) {
        return {written, -1};
    }
    if (StoreResult written = list_.Write(list); !written) {
        // Undoing the file write keeps a failed list write from leaving a file that no entry
        // names. The result of the removal is dropped.
        RemoveStoredFile(file);
        return {written, -1};
    }
    names_.push_back(name);
    return {StoreResult::Ok(), position};
}

Stored<int> ProfileList::NewProfile() {
    // Only NewProfile checks this cap; copies and imports do not.
    if (static_cast<int>(names_.size()) >= kMaxNewProfiles) {
        return {StoreResult::Refused("a device holds at most 50 profiles"), -1};
    }
    // The rule ignores the candidate and uses n. Example: with profile1 and profile2 taken, round
    // 1 gives profile2, which is taken, and round 2 gives profile3, which is returned.
    const std::string name =
        NamedFileList::UniqueName(names_, "profile1", [](const std::string&, int n) {
            return std::string("profile").append(std::to_string(n + 1));
        });
    return AddProfile(name, Defaults(), true);
}

Stored<int> ProfileList::CopyProfile() {
    // Both values are needed: selected_ picks the name to copy and selectedId_ the file, and
    // selectedId_ is empty after an unusable identifier.
    if (selected_ < 0 || selectedId_.empty()) return {StoreResult::Refused("no profile"), -1};
    // Each round appends another " copy", so with "A copy" taken the result is "A copy copy".
    const std::string name = NamedFileList::UniqueName(
        names_, names_[static_cast<std::size_t>(selected_)] + " copy",
        [](const std::string& previous, int) { return previous + " copy"; });
    const std::filesystem::path source = list_.FileOf(selectedId_);
    return AddProfile(name, files_.ParseJsonFile(source, FileRole::Named), false);
}

Stored<int> ProfileList::ImportProfile(const std::filesystem::path& path) {
    Stored<Json::Value> document = files_.ReadJsonFile(path, FileRole::External);
    // A failed read is passed on, and no file or entry is created.
    if (!document.result) return {document.result, -1};
    if (!document.value.isObject()) {
        return {StoreResult::Refused(path.string() + " is not a profile"), -1};
    }
    // The file's title is the first candidate. Because next appends to the previous candidate, a
    // clash gives Title(1), then Title(1)(2).
    const std::string name = NamedFileList::UniqueName(
        names_, JsonFileHelper::FileTitle(path), [](const std::string& previous, int n) {
            return previous + "(" + std::to_string(n) + ")";
        });
    return AddProfile(name, std::move(document.value), false);
}

StoreResult ProfileList::DeleteProfile() {
    if (selected_ < 0) return StoreResult::Refused("no profile selected");
    if (names_.size() <= 1) return StoreResult::Refused("the last profile cannot be deleted");
    // The previous profile, or the first one when position 0 is deleted, becomes selected. Since
    // next is below selected_ or is 0, it indexes the right entry after the removal.
    const int next = selected_ == 0 ? 0 : selected_ - 1;
    Json::Value list = list_.Read().value;
    Json::Value& profiles = list_.WritableItems(list);
    std::filesystem::path file;
    // When the list is shorter than the mirror, nothing is removed and file stays empty, so only
    // the selection and the mirror change.
    if (static_cast<Json::ArrayIndex>(selected_) < profiles.size()) {
        file = list_.FileOf(list_.IdAt(list, selected_));
        Json::Value removed;
        profiles.removeIndex(static_cast<Json::ArrayIndex>(selected_), &removed);
    }
    list["profileselect"] = next;
    // On a failed list write the mirror and the profile file stay untouched.
    if (StoreResult written = list_.Write(list); !written) return written;
    names_.erase(names_.begin() + selected_);
    selected_ = next;
    const std::string id = list_.IdAt(list, next);
    selectedId_ = IsSafeIdentifier(id) ? id : std::string();
    // The file is removed last, once the list no longer names it.
    return file.empty() ? StoreResult::Ok() : RemoveStoredFile(file);
}

Stored<RenameResult> ProfileList::RenameProfile(const std::string& name) {
    if (IsBlank(name)) return {StoreResult::Refused("the name is blank"), RenameResult::Blank};
    // Having no selection is also reported as Duplicate.
    if (selected_ < 0 || ContainsName(names_, name, selected_)) {
        return {StoreResult::Refused("the name is taken"), RenameResult::Duplicate};
    }
    Json::Value list = list_.Read().value;
    if (Json::Value* entry = json::WritableElement(list_.WritableItems(list),
                                                   static_cast<Json::ArrayIndex>(selected_))) {
        json::WritableMember(*entry, "profilename") = name;
    }
    if (StoreResult written = list_.Write(list); !written) {
        // The failure carries Duplicate as the page code, and the StoreResult holds the real
        // cause.
        return {written, RenameResult::Duplicate};
    }
    names_[static_cast<std::size_t>(selected_)] = name;
    const std::filesystem::path file = list_.FileOf(selectedId_);
    // With an unusable identifier only the list entry and the mirror are renamed.
    if (file.empty()) return {StoreResult::Ok(), RenameResult::Renamed};
    Json::Value document = json::AsObject(files_.ParseJsonFile(file, FileRole::Named));
    document["profilename"] = name;
    // A failed file write still reports Renamed, since the list already holds the new name.
    return {files_.WriteJsonFile(file, document, FileRole::Named), RenameResult::Renamed};
}

StoreResult ProfileList::ExportProfile(const std::filesystem::path& path) const {
    const std::filesystem::path file = list_.FileOf(selectedId_);
    if (file.empty()) return StoreResult::Refused("no profile selected");
    if (path.empty()) return StoreResult::Refused("no file chosen");
    const Stored<Json::Value> document = files_.ReadJsonFile(file, FileRole::Named);
    if (!document.result) return document.result;
    // The document is exported as read, keeping its stored profilename and profileUUID.
    return files_.WriteJsonFile(path, document.value, FileRole::External);
}

StoreResult ProfileList::ResetProfile() {
    if (selected_ < 0) return StoreResult::Refused("no profile selected");
    const Json::Value list = list_.Read().value;
    // The identifier is read from the list entry at selected_, not taken from selectedId_.
    const std::string id = list_.IdAt(list, selected_);
    const std::filesystem::path file = list_.FileOf(id);
    if (file.empty()) return StoreResult::Refused("the profile's identifier is not a file name");
    Json::Value document = Defaults();
    document["profilename"] = list_.NameAt(list, selected_);
    document["profileUUID"] = id;
    if (deviceKind_ == DeviceKind::Headset) {
        // The user's own equalisers survive a reset.
        const Json::Value current = files_.ParseJsonFile(file, FileRole::Named);
        const Json::Value& currentEntry = Element(Member(current, "Device"), 0);
        for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
            // Only keys that the current entry holds are copied, so a null value leaves the
            // default data in place.
            const Json::Value& kept = Member(currentEntry, key);
            if (kept.isNull()) continue;
            Json::Value* entry = json::WritableElement(json::WritableMember(document, "Device"), 0);
            json::WritableMember(*entry, key) = kept;
        }
    }
    return files_.WriteJsonFile(file, document, FileRole::Named);
}

}  // namespace korvan::storage
