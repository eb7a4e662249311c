#pragma once
// CBasicProfiledata: a device's current settings as a JSON entry of its profile file, with the
// conversions between that entry and the fixed records the device code uses. The mouse pad uses
// it as it is; the keyboard, mouse and headset add their own members in the derived classes.
// Every write reads the file back and replaces only the entry, so unknown members survive.
// Getters read the entry as it stands, whatever was called before them.
#include <json/value.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "storage/AtomicFile.h"
#include "storage/JsonFileHelper.h"
#include "storage/ProfileRecords.h"
#include "storage/StoreResult.h"

namespace korvan::storage {

class CBasicProfiledata {
  public:
    CBasicProfiledata() = default;
    virtual ~CBasicProfiledata() = default;
    CBasicProfiledata(const CBasicProfiledata&) = delete;
    CBasicProfiledata& operator=(const CBasicProfiledata&) = delete;

    // Empty paths are ignored.
    void SetProfilePath(const std::filesystem::path& path);
    const std::filesystem::path& GetProfilePath() const { return profilePath_; }
    void SetDefaultPath(const std::filesystem::path& path);
    const std::filesystem::path& GetDefaultPath() const { return defaultPath_; }
    void SetLibraryPath(const std::filesystem::path& path) { libraryPath_ = path; }
    const std::filesystem::path& GetLibraryPath() const { return libraryPath_; }
    // Index into the document's "Device" array; 0 for every device kind.
    void SetEntryIndex(int index);

    // Loads the light library; effect files are looked up beside it.
    Json::Value LoadLibrary(const std::filesystem::path& path);
    // Reads element `entryIndex` of "Device"; when absent it is taken from the default data file
    // and the profile file is rewritten with it.
    Json::Value Load(const std::filesystem::path& path);
    // The same into the side entry, used to edit another profile without touching the entry.
    Json::Value LoadSide(const std::filesystem::path& path);

    const Json::Value& Entry() const { return entry_; }
    const Json::Value& SideEntry() const { return sideEntry_; }

    LightRecord GetLightInfo() const;
    void SetLightInfo(const LightRecord& record);
    AudioLightRecord GetAudioLightInfo() const;
    void SetAudioLightInfo(const AudioLightRecord& record);
    std::vector<LightRecord> GetLightList() const;
    // The steps of the effect file named by the library entry of the entry's light mode.
    std::vector<EffectStep> GetEffectSteps() const;
    std::vector<KeyRecord> GetKeyList() const;
    void SetKeyList(const std::vector<KeyRecord>& keys);
    std::vector<KeyRecord> GetSideKeyList() const;
    void SetSideKeyList(const std::vector<KeyRecord>& keys);

    // Writes the entry into the selected profile's file (the file is read back and only the
    // entry replaced, as WriteEntry does).
    virtual StoreResult Save();
    // Replaces element `entryIndex` of "Device" in the file at `path` with `value`.
    virtual StoreResult WriteEntry(const Json::Value& value, const std::filesystem::path& path);
    virtual StoreResult SaveSideEntry(const std::filesystem::path& path);
    // `value` becomes the whole file.
    virtual StoreResult WriteDocument(const Json::Value& value, const std::filesystem::path& path);

  protected:
    Json::Value& WritableEntry() { return entry_; }
    const JsonFileHelper& Files() const { return files_; }

  private:
    // The profile document as last read or written, valid while the file keeps its stamp: a
    // save then skips parsing the file again, with the same result.
    struct CachedDocument {
        std::filesystem::path path;
        int entryIndex = 0;  // the slot that holds a stale entry
        FileStamp stamp;
        Json::Value document;
    };
    // The document of `path`; only WriteEntryFrom reads it, and it replaces the entry slot.
    Json::Value ReadDocument(const std::filesystem::path& path);
    StoreResult WriteEntryFrom(Json::Value& value, const std::filesystem::path& path);

    Json::Value LoadInto(Json::Value& target, const std::filesystem::path& path);
    static std::vector<KeyRecord> ReadKeyList(const Json::Value& entry);
    static void WriteKeyList(Json::Value& entry, const std::vector<KeyRecord>& keys);

    std::filesystem::path profilePath_;
    std::filesystem::path defaultPath_;
    Json::Value entry_;
    JsonFileHelper files_;
    Json::Value sideEntry_;
    std::filesystem::path libraryPath_;
    std::filesystem::path libraryFolder_;
    Json::Value library_;
    int entryIndex_ = 0;
    std::optional<CachedDocument> cache_;
};

}  // namespace korvan::storage
