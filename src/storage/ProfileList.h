#pragma once
// ProfileList: the named profiles of one device kind — the list file "ProfileList.ini" (JSON
// despite its name) and the profile files it names. It mirrors the profile combo of the device
// page (names and the selected item) and carries out every file-level step of creating,
// copying, renaming, deleting, resetting, importing and exporting profiles; the caller shows
// confirmations, dialogs and messages.
#include <json/value.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/DeviceCatalog.h"
#include "storage/JsonFileHelper.h"
#include "storage/NamedFileList.h"
#include "storage/StoreResult.h"

namespace korvan::storage {

// The product whose profiles these are (the headset's reset keeps its user equalisers).
using DeviceKind = catalog::Product;

enum class RenameResult : int { Duplicate = 0, Renamed = 1, Blank = 2 };

class ProfileList {
  public:
    static constexpr int kMaxNewProfiles = 50;
    static constexpr const char* kListFileName = "ProfileList.ini";

    ProfileList();

    void SetDeviceKind(DeviceKind kind) { deviceKind_ = kind; }
    void SetFolders(const std::filesystem::path& deviceFolder,
                    const std::filesystem::path& defaultFile);
    // Reads the list; on first start (or an empty list) creates "Profile1" from the default
    // data file. Then selects the stored profile.
    StoreResult InitProfiles();

    // The combo mirror: names in list order and the selected position (-1: none).
    const std::vector<std::string>& Names() const { return names_; }
    int GetSelectedIndex() const { return selected_; }
    const std::string& GetSelectedId() const { return selectedId_; }
    // Selects a profile and stores the choice; an index out of range selects the first one.
    // Refused when the stored identifier is not a usable file name.
    StoreResult SelectProfile(int index);

    // Profiles in the list file and the profile file of one of them (empty when the index is
    // out of range or the stored identifier is unusable).
    int GetProfileCount() const;
    std::filesystem::path GetProfileFile(int index) const;
    std::filesystem::path ListFile() const { return list_.ListFile(); }

    // Each gives the new profile's position (-1 when nothing was created). New profiles are
    // made from the default data file; at most 50 profiles for NewProfile.
    Stored<int> NewProfile();
    Stored<int> CopyProfile();
    // The file must be a JSON object of at most kMaxImportBytes.
    Stored<int> ImportProfile(const std::filesystem::path& path);
    // Deletes the selected profile and its file unless it is the last one; the previous
    // profile (or the first) becomes selected.
    StoreResult DeleteProfile();
    // Renames the selected profile. The value is the page's code; a blank or taken name (or no
    // selection) is Refused, and on a failed write nothing is renamed.
    Stored<RenameResult> RenameProfile(const std::string& name);
    // Writes the selected profile's document to `path`.
    StoreResult ExportProfile(const std::filesystem::path& path) const;
    // Replaces the selected profile by the default data, keeping its name and identifier and,
    // for the headset, the user's equalisers.
    StoreResult ResetProfile();

  private:
    // Writes `document` as a new profile's file, then appends its list entry.
    Stored<int> AddProfile(const std::string& name, Json::Value document, bool select);
    Json::Value Defaults() const;

    NamedFileList list_;
    std::filesystem::path defaultFile_;
    std::string selectedId_;
    std::vector<std::string> names_;
    int selected_ = -1;
    JsonFileHelper files_;
    DeviceKind deviceKind_ = DeviceKind::Keyboard;
};

}  // namespace korvan::storage
