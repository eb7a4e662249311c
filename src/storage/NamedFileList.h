#pragma once
// NamedFileList: a list file whose entries each name a file of their own in the same folder by
// an identifier (the profile list and its profile files, the macro library and its macro
// files). It reads and writes the list, finds an entry's file, makes identifiers no entry or
// file holds yet, and makes names no entry holds yet.
#include <json/value.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/JsonFileHelper.h"
#include "storage/StoreResult.h"

namespace korvan::storage {

struct NamedFileLayout {
    const char* listFile;   // "ProfileList.ini"
    const char* arrayKey;   // "profilelist"
    const char* nameKey;    // "profilename"
    const char* idKey;      // "profileUUID"
    const char* extension;  // ".Json"
};

class NamedFileList {
  public:
    explicit NamedFileList(const NamedFileLayout& layout) : layout_(layout) {}

    void SetFolder(const std::filesystem::path& folder) { folder_ = folder; }
    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path ListFile() const { return folder_ / layout_.listFile; }

    // The list document, always an object (a missing or unreadable list reads as an empty one),
    // with how it was read.
    Stored<Json::Value> Read() const;
    StoreResult Write(const Json::Value& list) const;

    // The entries array; null when the list has none.
    const Json::Value& Items(const Json::Value& list) const;
    // The entries array, made one when the list holds anything else.
    Json::Value& WritableItems(Json::Value& list) const;
    int Count(const Json::Value& list) const;
    std::string NameAt(const Json::Value& list, int index) const;
    std::string IdAt(const Json::Value& list, int index) const;
    Json::Value Entry(const std::string& name, const std::string& id) const;

    // The file an identifier names; empty for an identifier that is not a plain file name.
    std::filesystem::path FileOf(const std::string& id) const;
    // A time-stamp identifier that no entry of `list` and no file of the folder holds.
    std::string NewId(const Json::Value& list) const;

    // `candidate`, or the first of next(candidate, 1), next(..., 2), ... that no name in `taken`
    // equals (ignoring case).
    static std::string UniqueName(const std::vector<std::string>& taken, std::string candidate,
                                  const std::function<std::string(const std::string&, int)>& next);

  private:
    NamedFileLayout layout_;
    std::filesystem::path folder_;
    JsonFileHelper files_;
};

}  // namespace korvan::storage
