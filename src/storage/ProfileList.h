#pragma once
// ProfileList: the named profiles of one device kind — the list file "ProfileList.ini" (JSON
// despite its name) and the profile files it names. It mirrors the profile combo of the device
// page (names and the selected item) and carries out every file-level step of creating,
// copying, renaming, deleting, resetting, importing and exporting profiles; the caller shows
// confirmations, dialogs and messages.
#include <json/value.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/DeviceCatalog.h"
#include "storage/JsonFileHelper.h"

namespace korvan::storage {

// The product whose profiles these are (the headset's reset keeps its user equalisers).
using DeviceKind = catalog::Product;

enum class RenameResult : int { Duplicate = 0, Renamed = 1, Blank = 2 };

class ProfileList {
  public:
    static constexpr int kMaxNewProfiles = 50;
    static constexpr const char* kListFileName = "ProfileList.ini";

    void SetDeviceKind(DeviceKind kind) { deviceKind_ = kind; }
    void SetFolders(const std::filesystem::path& deviceFolder,
                    const std::filesystem::path& defaultFile);
    // Reads the list; on first start (or an empty list) creates "Profile1" from the default
    // data file. Then selects the stored profile.
    void InitProfiles();

    // The combo mirror: names in list order and the selected position (-1: none).
    const std::vector<std::string>& Names() const { return names_; }
    int GetSelectedIndex() const { return selected_; }
    const std::string& GetSelectedId() const { return selectedId_; }
    // Selects a profile and stores the choice; an index out of range selects the first one.
    // False when the stored identifier is not a usable file name.
    bool SelectProfile(int index);

    // Profiles in the list file and the profile file of one of them (empty when the index is
    // out of range or the stored identifier is unusable).
    int GetProfileCount();
    std::filesystem::path GetProfileFile(int index);
    std::filesystem::path ListFile() const { return deviceFolder_ / kListFileName; }

    // Each returns the new profile's position, or nothing when nothing was created. New
    // profiles are made from the default data file; at most 50 profiles for NewProfile.
    std::optional<int> NewProfile();
    std::optional<int> CopyProfile();
    std::optional<int> ImportProfile(const std::filesystem::path& path);
    // Deletes the selected profile and its file unless it is the last one; the previous
    // profile (or the first) becomes selected.
    bool DeleteProfile();
    // Renames the selected profile (no selection: Duplicate, nothing changed).
    RenameResult RenameProfile(const std::string& name);
    // Writes the selected profile's document to `path`.
    bool ExportProfile(const std::filesystem::path& path);
    // Replaces the selected profile by the default data, keeping its name and identifier and,
    // for the headset, the user's equalisers.
    bool ResetProfile();

  private:
    Json::Value ReadList() const;
    bool WriteList(const Json::Value& list) const;
    std::filesystem::path ProfilePath(const std::string& id) const;
    std::string IdAt(const Json::Value& list, int index) const;
    std::string NewId(const Json::Value& list) const;
    // Appends a name and its list entry, then writes `document` as the new profile's file.
    int AddProfile(const std::string& name, Json::Value document);
    static Json::Value ListEntry(const std::string& name, const std::string& id);

    std::filesystem::path deviceFolder_;
    std::filesystem::path defaultFile_;
    std::string selectedId_;
    std::vector<std::string> names_;
    int selected_ = -1;
    JsonFileHelper files_;
    DeviceKind deviceKind_ = DeviceKind::Keyboard;
};

}  // namespace korvan::storage
