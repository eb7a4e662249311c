/*
 * Reads the per-model light lists of the shipped default file and of a device's light library,
 * maps between a mode's list position and its device value, and copies the shipped library into a
 * device folder. Every list is picked by the model's ordinal as the index into an outer array, so
 * "DefaultLightName", "AreaLightName" and "LightInfo" each hold one inner array per model.
 */
#include "storage/LightModes.h"

#include <system_error>

#include "storage/AtomicFile.h"
#include "storage/Identifier.h"
#include "storage/JsonAccess.h"
#include "storage/JsonFileHelper.h"

namespace korvan::storage {

using json::Element;
using json::Member;

LightModeLists LoadLightModes(const std::filesystem::path& file, LightModel model) {
    const Json::Value document = JsonFileHelper().ParseJsonFile(file, FileRole::Shipped);
    const int m = static_cast<int>(model);
    LightModeLists lists;
    // A mode without "visible" counts as visible; the ordinal picks the inner array, so model 2
    // reads "DefaultLightName"[2].
    for (const Json::Value& mode : Element(Member(document, "DefaultLightName"), m)) {
        lists.modes.push_back({json::ToString(Member(mode, "LightName")),
                               json::ToBool(Member(mode, "visible"), true),
                               json::ToInt(Member(mode, "value"))});
    }
    for (const Json::Value& mode : Element(Member(document, "AreaLightName"), m)) {
        lists.areaModes.push_back(json::ToString(Member(mode, "LightName")));
    }
    return lists;
}

int ModeValue(const std::vector<LightMode>& modes, int selectItem, int fallback) {
    if (selectItem < 0 || selectItem >= static_cast<int>(modes.size())) return fallback;
    return modes[static_cast<std::size_t>(selectItem)].value;
}

int ModeNumberOf(const std::vector<LightMode>& modes, int value) {
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (modes[i].value == value) return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> LoadCustomEffectNames(const std::filesystem::path& libraryFile,
                                               int model) {
    std::vector<std::string> names;
    const Json::Value library = JsonFileHelper().ParseJsonFile(libraryFile, FileRole::Stored);
    for (const Json::Value& entry : Element(Member(library, "LightInfo"), model)) {
        names.push_back(json::ToString(Member(entry, "LightName")));
    }
    return names;
}

bool InstallDefaultLightLibrary(const std::filesystem::path& defaultFolder,
                                const std::filesystem::path& deviceFolder, LightModel model) {
    const JsonFileHelper files;
    const std::filesystem::path target = deviceFolder / kLightLibraryFileName;
    // A device folder whose library already holds a "LightInfo" array is left untouched, whichever
    // model its entries were taken from.
    if (Member(files.ParseJsonFile(target, FileRole::Stored), "LightInfo").isArray()) return true;
    const Json::Value shipped =
        files.ParseJsonFile(defaultFolder / kLightLibraryFileName, FileRole::Shipped);
    const Json::Value& entries = Element(Member(shipped, "LightInfo"), static_cast<int>(model));
    if (!entries.isArray()) return false;
    for (const Json::Value& entry : entries) {
        const std::string guid = json::ToString(Member(entry, "Guid"));
        // An entry without a usable identifier still goes into the written library, but no effect
        // file is copied for it.
        if (guid.empty() || !CheckIdentifier(guid, "light effect")) continue;
        const std::string name = guid + ".light";
        std::error_code ec;
        // An effect file already in the device folder is not overwritten.
        if (!std::filesystem::exists(deviceFolder / name, ec)) {
            CopyFileAtomically(defaultFolder / name, FileRole::Shipped, deviceFolder / name,
                               FileRole::Named);
        }
    }
    Json::Value library(Json::objectValue);
    // Appending the model's whole array as one element gives "LightInfo"[0] = these entries,
    // whichever model was installed.
    library["LightInfo"].append(entries);
    return files.WriteJsonFile(target, library, FileRole::Stored).IsOk();
}

}  // namespace korvan::storage
