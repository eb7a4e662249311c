/*
 * Reads and writes a JSON list file through JsonFileHelper and answers questions about its entries
 * array, using the keys of the NamedFileLayout given at construction. SetFolder must come before
 * any file call, since ListFile, FileOf and NewId all build their paths from the folder. FileOf
 * and NewId tie an entry's identifier to a file in that folder. UniqueName is static and works on
 * any list of names.
 */
#include "storage/NamedFileList.h"

#include <system_error>

#include "storage/Identifier.h"
#include "storage/JsonAccess.h"
#include "storage/TextRules.h"

namespace korvan::storage {

using json::Element;
using json::Member;

Stored<Json::Value> NamedFileList::Read() const {
    Stored<Json::Value> list = files_.ReadJsonFile(ListFile(), FileRole::Stored);
    // AsObject lets callers index members without checking the type, while list.result keeps the
    // status of the read.
    list.value = json::AsObject(std::move(list.value));
    return list;
}

StoreResult NamedFileList::Write(const Json::Value& list) const {
    return files_.WriteJsonFile(ListFile(), list, FileRole::Stored);
}

const Json::Value& NamedFileList::Items(const Json::Value& list) const {
    return Member(list, layout_.arrayKey);
}

Json::Value& NamedFileList::WritableItems(Json::Value& list) const {
    Json::Value& items = json::WritableMember(list, layout_.arrayKey);
    // An array key holding a scalar or an object is overwritten with an empty array, dropping what
    // was there, so appends always land in an array.
    if (!items.isArray()) items = Json::Value(Json::arrayValue);
    return items;
}

int NamedFileList::Count(const Json::Value& list) const {
    const Json::Value& items = Items(list);
    // A missing or non-array entries member counts as zero entries, so loops bounded by Count do
    // nothing.
    return items.isArray() ? static_cast<int>(items.size()) : 0;
}

std::string NamedFileList::NameAt(const Json::Value& list, int index) const {
    return json::ToString(Member(Element(Items(list), index), layout_.nameKey));
}

std::string NamedFileList::IdAt(const Json::Value& list, int index) const {
    return json::ToString(Member(Element(Items(list), index), layout_.idKey));
}

Json::Value NamedFileList::Entry(const std::string& name, const std::string& id) const {
    Json::Value entry(Json::objectValue);
    entry[layout_.nameKey] = name;
    entry[layout_.idKey] = id;
    return entry;
}

std::filesystem::path NamedFileList::FileOf(const std::string& id) const {
    // An identifier that fails CheckIdentifier yields an empty path, which callers treat as having
    // no file.
    if (!CheckIdentifier(id, layout_.idKey)) return {};
    return folder_ / (id + layout_.extension);
}

std::string NamedFileList::NewId(const Json::Value& list) const {
    // The predicate reports an identifier as taken when an entry holds it or a file of that name
    // exists. The error_code form of exists returns false on error, so a failed check counts as
    // free.
    return JsonFileHelper::MakeUniqueTimeStampId([&](const std::string& id) {
        for (int i = 0; i < Count(list); ++i) {
            if (IdAt(list, i) == id) return true;
        }
        std::error_code ec;
        return std::filesystem::exists(folder_ / (id + layout_.extension), ec);
    });
}

std::string NamedFileList::UniqueName(
    const std::vector<std::string>& taken, std::string candidate,
    const std::function<std::string(const std::string&, int)>& next) {
    // n starts at 1 and grows each round, and next gets the current candidate, so a rule may build
    // on it or ignore it and use n. Example: with profile1 and profile2 taken, a rule giving
    // profile(n+1) moves profile1 to profile2 to profile3.
    for (int n = 1; ContainsName(taken, candidate); ++n) candidate = next(candidate, n);
    return candidate;
}

}  // namespace korvan::storage
