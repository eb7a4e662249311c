#pragma once
// MacroLibrary: a device's macros — the list file "macro.config" (names and identifiers, a
// macro's position being its number) and one ".mac" event file per macro. It mirrors the macro
// list of the macro page (entries and the selected one) and does every file-level step; the
// page shows the results. MacroEvents holds the device encoding of one event and the repair of
// key references after a macro is deleted.
#include <json/value.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/JsonFileHelper.h"
#include "storage/NamedFileList.h"
#include "storage/ProfileRecords.h"
#include "storage/StoreResult.h"

namespace korvan::storage {

class CBasicProfiledata;
class ProfileList;

struct MacroEntry {
    std::string name;
    std::string id;
};

// One row of the macro editor: the text of its delay edit and the event as JSON text.
struct MacroRow {
    std::string delay;
    std::string event;
};

struct MacroRenameOutcome {
    std::string result;  // the new name; empty when refused; "IsEmpty" for a blank name
    int index = -1;
    StoreResult stored;  // why a rename was refused or failed
};

// The device form of one macro event; Refused, naming the field, when a value does not fit.
struct EncodedEvent {
    std::array<std::uint8_t, 4> bytes{};
    StoreResult result;
};

class MacroLibrary {
  public:
    static constexpr int kMaxMacros = 50;
    // The macro editor holds at most this many rows, so a macro holds at most this many events.
    static constexpr int kMaxEvents = 4000;
    static constexpr int kFileVersion = 64;
    static constexpr const char* kListFileName = "macro.config";

    MacroLibrary();

    void SetFolder(const std::filesystem::path& folder) { list_.SetFolder(folder); }
    const std::filesystem::path& Folder() const { return list_.Folder(); }
    // Reads the list file; a missing or unreadable file gives an empty library.
    StoreResult LoadMacroList();
    const std::vector<MacroEntry>& Entries() const { return entries_; }
    const std::vector<std::string>& GetMacroNames() const { return macroNames_; }

    int GetSelectedMacro() const;
    void SelectMacro(int index);
    // The selected macro's name as the list file holds it, and the events of its macro file
    // (empty when it has none yet or the file is damaged).
    std::string SelectedMacroName() const;
    Json::Value SelectedMacroEvents() const;
    // The events of a macro's file: Missing (no events) before its first save; Damaged, with no
    // events, for a file that does not parse, is not a macro or holds an event the device
    // cannot take; Refused for a file that may not be read.
    Stored<Json::Value> ReadMacro(const std::string& id) const;
    Stored<Json::Value> ReadSelectedMacro() const;
    // ReadMacro's events alone, for the device's macro upload.
    Json::Value ReadMacroEvents(const std::string& id) const;
    // The macro file of an identifier (it exists once the macro is saved); empty for an
    // identifier that is no plain file name.
    std::filesystem::path MacroFileOf(const std::string& id) const { return MacroFile(id); }

    // "macro_n" with the smallest free n; empty (Refused) when the library is full.
    Stored<std::string> NewMacro();
    // Deletes the selected macro and its file; the first macro becomes selected. The deleted
    // position, or -1 when nothing was deleted.
    Stored<int> DeleteMacro();
    MacroRenameOutcome RenameMacro(const std::string& name);
    // Adds a macro named after the file, its events written as the device takes them (each
    // event's four members; empty places dropped). Refused, with nothing written, for an empty
    // path, a full library, a file over kMaxImportBytes or an event that the device cannot take
    // (EncodeEvent); Damaged for a file that is not a macro.
    Stored<std::string> ImportMacro(const std::filesystem::path& path);
    StoreResult ExportMacro(const std::filesystem::path& path) const;
    // Writes the rows as the selected macro's events: an empty delay becomes "0" (also in the
    // row), a delay is cut to 0-65535 as its edit holds, an empty event ends the list, each
    // stored event is written back into its row.
    // Refused, with nothing written or changed, beyond kMaxEvents rows.
    StoreResult SaveMacro(std::vector<MacroRow>& rows) const;

    // The 4-byte device form: delay low, delay high, type with bit 7 for "down", button.
    // Refused (all bytes 0), naming the member, unless `Action` is text, `Type` and `Button`
    // are whole numbers and `Delay` a whole number or decimal digits, in the ranges 0-127,
    // 0-255 and 0-65535: a value is never cut to fit or read as 0.
    static EncodedEvent EncodeEvent(const Json::Value& event);
    // Ok when every event of the array encodes (null places are skipped); else the first
    // refusal, naming the event.
    static StoreResult CheckEvents(const Json::Value& events);

  private:
    Stored<int> AddEntry(const std::string& name, const std::string& id);
    std::filesystem::path MacroFile(const std::string& id) const { return list_.FileOf(id); }
    std::vector<std::string> Names() const;

    NamedFileList list_;
    JsonFileHelper files_;
    std::vector<MacroEntry> entries_;
    std::vector<std::string> macroNames_;
    int selected_ = -1;
};

// True when any key's base or Fn code is a macro code (type 0x70 or 0x71) naming `macro`.
bool KeyListUsesMacro(const std::vector<KeyRecord>& keys, int macro);
// After macro `macro` was deleted: references to it take the key's default group back, later
// macro numbers move down by one. True when any key changed.
bool RepairMacroReferences(std::vector<KeyRecord>& keys, int macro);
// The same in every profile of the list but the selected one, through the side entry of
// `data`; the number of profile files rewritten.
int RepairMacroReferencesInProfiles(ProfileList& profiles, CBasicProfiledata& data, int macro);

}  // namespace korvan::storage
