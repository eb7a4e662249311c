#include "storage/ProfileList.h"

#include <system_error>

#include "storage/Identifier.h"
#include "storage/JsonAccess.h"
#include "storage/TextRules.h"

namespace korvan::storage {
namespace {

using json::Element;
using json::Member;

const Json::Value& Profiles(const Json::Value& list) {
    return Member(list, "profilelist");
}

Json::Value& WritableProfiles(Json::Value& list) {
    Json::Value& profiles = json::WritableMember(list, "profilelist");
    if (!profiles.isArray()) profiles = Json::Value(Json::arrayValue);
    return profiles;
}

Json::Value AsObject(Json::Value value) {
    return value.isObject() ? value : Json::Value(Json::objectValue);
}

}  // namespace

void ProfileList::SetFolders(const std::filesystem::path& deviceFolder,
                             const std::filesystem::path& defaultFile) {
    deviceFolder_ = deviceFolder;
    defaultFile_ = defaultFile;
}

Json::Value ProfileList::ReadList() const {
    return files_.ParseJsonFile(ListFile());
}

bool ProfileList::WriteList(const Json::Value& list) const {
    return files_.WriteJsonFile(ListFile(), list);
}

std::filesystem::path ProfileList::ProfilePath(const std::string& id) const {
    if (!CheckIdentifier(id, "profileUUID")) return {};
    return deviceFolder_ / (id + ".Json");
}

std::string ProfileList::IdAt(const Json::Value& list, int index) const {
    return json::ToString(Member(Element(Profiles(list), index), "profileUUID"));
}

Json::Value ProfileList::ListEntry(const std::string& name, const std::string& id) {
    Json::Value entry(Json::objectValue);
    entry["profilename"] = name;
    entry["profileUUID"] = id;
    entry["profileislink"] = 0;
    entry["profilelinkmame"] = "";
    return entry;
}

std::string ProfileList::NewId(const Json::Value& list) const {
    return JsonFileHelper::MakeUniqueTimeStampId([&](const std::string& id) {
        const Json::Value& profiles = Profiles(list);
        for (Json::ArrayIndex i = 0; profiles.isArray() && i < profiles.size(); ++i) {
            if (IdAt(list, static_cast<int>(i)) == id) return true;
        }
        std::error_code ec;
        return std::filesystem::exists(deviceFolder_ / (id + ".Json"), ec);
    });
}

void ProfileList::InitProfiles() {
    Json::Value list = ReadList();
    const Json::Value& profiles = Profiles(list);
    if (!profiles.isArray() || profiles.empty()) {
        const std::string id = NewId(list);
        list = AsObject(list);
        Json::Value fresh(Json::arrayValue);
        fresh.append(ListEntry("Profile1", id));
        list["profilelist"] = fresh;
        list["profileselect"] = 0;
        WriteList(list);
        Json::Value document = AsObject(files_.ParseJsonFile(defaultFile_));
        document["profilename"] = "Profile1";
        document["profileUUID"] = id;
        files_.WriteJsonFile(ProfilePath(id), document);
    }
    names_.clear();
    selected_ = -1;
    selectedId_.clear();
    for (const Json::Value& element : Profiles(list)) {
        names_.push_back(json::ToString(Member(element, "profilename")));
    }
    SelectProfile(json::ToInt(Member(list, "profileselect")));
}

bool ProfileList::SelectProfile(int index) {
    if (names_.empty()) return false;
    // A stored selection beyond the list must not grow the list: take the first profile.
    if (index < 0 || index >= static_cast<int>(names_.size())) index = 0;
    selected_ = index;
    Json::Value list = AsObject(ReadList());
    list["profileselect"] = index;
    const std::string id = IdAt(list, index);
    WriteList(list);
    if (!CheckIdentifier(id, "profileUUID")) {
        selectedId_.clear();
        return false;
    }
    selectedId_ = id;
    return true;
}

int ProfileList::GetProfileCount() {
    const Json::Value list = ReadList();
    const Json::Value& profiles = Profiles(list);
    return profiles.isArray() ? static_cast<int>(profiles.size()) : 0;
}

std::filesystem::path ProfileList::GetProfileFile(int index) {
    const Json::Value list = ReadList();
    if (!Element(Profiles(list), index).isObject()) return {};
    return ProfilePath(IdAt(list, index));
}

int ProfileList::AddProfile(const std::string& name, Json::Value document) {
    names_.push_back(name);
    const int position = static_cast<int>(names_.size()) - 1;
    Json::Value list = AsObject(ReadList());
    const std::string id = NewId(list);
    if (Json::Value* slot = json::WritableElement(WritableProfiles(list),
                                                  static_cast<Json::ArrayIndex>(position))) {
        *slot = ListEntry(name, id);
    }
    WriteList(list);
    document = AsObject(std::move(document));
    document["profilename"] = name;
    document["profileUUID"] = id;
    files_.WriteJsonFile(ProfilePath(id), document);
    return position;
}

std::optional<int> ProfileList::NewProfile() {
    if (static_cast<int>(names_.size()) >= kMaxNewProfiles) return std::nullopt;
    std::string name;
    for (int n = 1;; ++n) {
        name.assign("profile").append(std::to_string(n));
        if (!ContainsName(names_, name)) break;
    }
    const int position = AddProfile(name, files_.ParseJsonFile(defaultFile_));
    Json::Value list = AsObject(ReadList());
    list["profileselect"] = position;
    WriteList(list);
    return position;
}

std::optional<int> ProfileList::CopyProfile() {
    if (selected_ < 0 || selectedId_.empty()) return std::nullopt;
    std::string name = names_[static_cast<std::size_t>(selected_)] + " copy";
    while (ContainsName(names_, name)) name += " copy";
    return AddProfile(name, files_.ParseJsonFile(ProfilePath(selectedId_)));
}

std::optional<int> ProfileList::ImportProfile(const std::filesystem::path& path) {
    Json::Value document = files_.ParseJsonFile(path);
    if (!document.isObject()) return std::nullopt;
    std::string name = JsonFileHelper::FileTitle(path);
    for (int n = 1; ContainsName(names_, name); ++n) {
        name.append("(").append(std::to_string(n)).append(")");
    }
    return AddProfile(name, std::move(document));
}

bool ProfileList::DeleteProfile() {
    if (selected_ < 0 || names_.size() <= 1) return false;
    const int next = selected_ == 0 ? 0 : selected_ - 1;
    Json::Value list = AsObject(ReadList());
    Json::Value& profiles = WritableProfiles(list);
    if (static_cast<Json::ArrayIndex>(selected_) < profiles.size()) {
        const std::filesystem::path file = ProfilePath(IdAt(list, selected_));
        Json::Value removed;
        profiles.removeIndex(static_cast<Json::ArrayIndex>(selected_), &removed);
        if (!file.empty()) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    }
    list["profileselect"] = next;
    WriteList(list);
    names_.erase(names_.begin() + selected_);
    selected_ = next;
    const std::string id = IdAt(list, next);
    selectedId_ = IsSafeIdentifier(id) ? id : std::string();
    return true;
}

RenameResult ProfileList::RenameProfile(const std::string& name) {
    if (IsBlank(name)) return RenameResult::Blank;
    if (selected_ < 0 || ContainsName(names_, name, selected_)) return RenameResult::Duplicate;
    names_[static_cast<std::size_t>(selected_)] = name;
    Json::Value list = AsObject(ReadList());
    if (Json::Value* entry = json::WritableElement(WritableProfiles(list),
                                                   static_cast<Json::ArrayIndex>(selected_))) {
        json::WritableMember(*entry, "profilename") = name;
    }
    WriteList(list);
    const std::filesystem::path file = ProfilePath(selectedId_);
    if (!file.empty()) {
        Json::Value document = AsObject(files_.ParseJsonFile(file));
        document["profilename"] = name;
        files_.WriteJsonFile(file, document);
    }
    return RenameResult::Renamed;
}

bool ProfileList::ExportProfile(const std::filesystem::path& path) {
    const std::filesystem::path file = ProfilePath(selectedId_);
    if (file.empty() || path.empty()) return false;
    const Json::Value document = files_.ParseJsonFile(file);
    return !document.isNull() && files_.WriteJsonFile(path, document);
}

bool ProfileList::ResetProfile() {
    if (selected_ < 0) return false;
    const Json::Value list = ReadList();
    const std::string id = IdAt(list, selected_);
    const std::filesystem::path file = ProfilePath(id);
    if (file.empty()) return false;
    Json::Value document = AsObject(files_.ParseJsonFile(defaultFile_));
    document["profilename"] =
        json::ToString(Member(Element(Profiles(list), selected_), "profilename"));
    document["profileUUID"] = id;
    if (deviceKind_ == DeviceKind::Headset) {
        // The user's own equalisers survive a reset.
        const Json::Value current = files_.ParseJsonFile(file);
        const Json::Value& currentEntry = Element(Member(current, "Device"), 0);
        for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
            const Json::Value& kept = Member(currentEntry, key);
            if (kept.isNull()) continue;
            Json::Value* entry = json::WritableElement(json::WritableMember(document, "Device"), 0);
            json::WritableMember(*entry, key) = kept;
        }
    }
    return files_.WriteJsonFile(file, document);
}

}  // namespace korvan::storage
