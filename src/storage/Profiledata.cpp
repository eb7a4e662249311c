/*
 * Reads and writes one device entry of a profile document, element entryIndex_ of its Device
 * array, as the fixed records of ProfileRecords.h. Load or LoadSide copies the entry into entry_
 * or sideEntry_. Getters and setters then work on that copy in memory, and Save, SaveSideEntry or
 * WriteEntry put an entry back into a file. A write parses the whole document, swaps the entry
 * into its slot and writes the file. It then caches the written document by path, index and stamp,
 * so the next write to the same file can skip parsing. Effect steps come from a separately loaded
 * library and the effect files beside it.
 */
#include "storage/Profiledata.h"

#include "storage/Identifier.h"
#include "storage/JsonAccess.h"

namespace korvan::storage {
namespace {

using json::Element;
using json::Member;
using json::ToBool;
using json::ToInt;

// The cast keeps the low eight bits: a stored 300 becomes 44 and -1 becomes 255.
std::uint8_t Byte(const Json::Value& object, const char* key) {
    return static_cast<std::uint8_t>(ToInt(Member(object, key)));
}

// Any value that ToBool reads as true becomes 1, so a flag stored as 5 or true both read as 1.
std::uint8_t BoolByte(const Json::Value& object, const char* key) {
    return ToBool(Member(object, key)) ? 1 : 0;
}

// One byte of a record and its JSON key; flags read any true value as 1.
template <typename Record>
struct ByteField {
    const char* key;
    std::uint8_t Record::*member;
    bool flag = false;
};

// reserved1, reserved2 and present have no key, so ReadFields leaves them zero and WriteFields
// never writes them.
constexpr ByteField<LightRecord> kLightInfoFields[] = {
    {"SelectItem", &LightRecord::selectItem},
    {"Light", &LightRecord::light},
    {"Speed", &LightRecord::speed},
    {"Fx", &LightRecord::fx},
    {"MultiColor", &LightRecord::multiColor, true},
    {"Red", &LightRecord::red},
    {"Green", &LightRecord::green},
    {"Blue", &LightRecord::blue},
    {"ZZCCLedMode", &LightRecord::zzccLedMode},
    {"CustomGroup", &LightRecord::customGroup},
    {"OldLedmode", &LightRecord::oldLedMode},
    {"byVoiceLedmodeSwith", &LightRecord::voiceLedModeSwitch},
    {"byVoiceLedmode", &LightRecord::voiceLedMode},
    {"byVoiceSensitivity", &LightRecord::voiceSensitivity},
};

constexpr ByteField<AudioLightRecord> kAudioLightFields[] = {
    {"AudioMode", &AudioLightRecord::audioMode},
    {"BkColorR", &AudioLightRecord::bkColorR},
    {"BkColorG", &AudioLightRecord::bkColorG},
    {"BkColorB", &AudioLightRecord::bkColorB},
    {"FgColorR", &AudioLightRecord::fgColorR},
    {"FgColorG", &AudioLightRecord::fgColorG},
    {"FgColorB", &AudioLightRecord::fgColorB},
    {"7ColorFlags", &AudioLightRecord::sevenColorFlags, true},
    {"ColorTypeFlags", &AudioLightRecord::colorTypeFlags, true},
};

template <typename Record, std::size_t N>
Record ReadFields(const Json::Value& object, const ByteField<Record> (&fields)[N]) {
    Record r;
    for (const auto& field : fields)
        r.*field.member = field.flag ? BoolByte(object, field.key) : Byte(object, field.key);
    return r;
}

template <typename Record, std::size_t N>
Json::Value WriteFields(const Record& r, const ByteField<Record> (&fields)[N]) {
    Json::Value object(Json::objectValue);
    // A uint8_t promotes to int, so every field, flags included, is written as a JSON number
    // rather than a boolean.
    for (const auto& field : fields) object[field.key] = r.*field.member;
    return object;
}

// A "LightList" element; a missing element gives an all-zero record that is not present.
LightRecord ReadLightListElement(const Json::Value& element) {
    LightRecord r;
    // present stays 0 for a non-object element, which tells a gap in the list from a filled slot.
    if (!element.isObject()) return r;
    r.selectItem = Byte(element, "LEDREGMode");
    r.light = Byte(element, "LEDBrightness");
    r.speed = Byte(element, "LEDSpeed");
    // Direction and multi-colour are flags here, while ReadEffectStep reads them with Byte and
    // keeps their full value.
    r.fx = BoolByte(element, "LEDDirection");
    r.multiColor = BoolByte(element, "LEDMultiColor");
    r.red = Byte(element, "red");
    r.green = Byte(element, "green");
    r.blue = Byte(element, "blue");
    r.present = 1;
    return r;
}

EffectStep ReadEffectStep(const Json::Value& element) {
    EffectStep s;
    s.light.selectItem = Byte(element, "LEDREGMode");
    s.light.fx = Byte(element, "LEDDirection");
    s.light.light = Byte(element, "LEDBrightness");
    s.light.speed = Byte(element, "LEDSpeed");
    s.light.multiColor = Byte(element, "LEDMultiColor");
    s.light.red = Byte(element, "red");
    s.light.green = Byte(element, "green");
    s.light.blue = Byte(element, "blue");
    // Time and Cyle keep their full int value instead of being narrowed to a byte.
    s.time = ToInt(Member(element, "Time"));
    s.cycle = ToInt(Member(element, "Cyle"));
    return s;
}

}  // namespace

void CBasicProfiledata::SetProfilePath(const std::filesystem::path& path) {
    // An empty path is ignored and the previous one kept.
    if (!path.empty()) profilePath_ = path;
}

void CBasicProfiledata::SetDefaultPath(const std::filesystem::path& path) {
    if (!path.empty()) defaultPath_ = path;
}

void CBasicProfiledata::SetEntryIndex(int index) {
    // A negative index or one beyond json::kMaxWriteIndex is ignored, keeping the previous index.
    if (index >= 0 && static_cast<Json::ArrayIndex>(index) <= json::kMaxWriteIndex) {
        entryIndex_ = index;
    }
}

Json::Value CBasicProfiledata::LoadLibrary(const std::filesystem::path& path) {
    library_ = files_.ParseJsonFile(path, FileRole::Stored);
    // The folder is kept for GetEffectSteps, which opens effect files beside the library.
    libraryFolder_ = path.parent_path();
    return library_;
}

Json::Value CBasicProfiledata::Load(const std::filesystem::path& path) {
    return LoadInto(entry_, path);
}

Json::Value CBasicProfiledata::LoadSide(const std::filesystem::path& path) {
    return LoadInto(sideEntry_, path);
}

Json::Value CBasicProfiledata::ReadDocument(const std::filesystem::path& path) {
    // Moving the cache out and clearing it means a cached document serves at most one write, since
    // the caller then changes it.
    std::optional<CachedDocument> cached = std::move(cache_);
    cache_.reset();
    // The cache is used only for the same file and entry index, and only while the file's stamp
    // still matches the one recorded after the last write. Otherwise the file is parsed again.
    if (cached && cached->path == path && cached->entryIndex == entryIndex_ &&
        StampOf(path) == cached->stamp) {
        return std::move(cached->document);
    }
    return files_.ParseJsonFile(path, FileRole::Named);
}

StoreResult CBasicProfiledata::WriteEntryFrom(Json::Value& value,
                                              const std::filesystem::path& path) {
    if (path.empty()) return StoreResult::Refused("no profile file");
    Json::Value document = ReadDocument(path);
    Json::Value* slot =
        json::WritableElement(json::WritableMember(document, "Device"), entryIndex_);
    // A null slot means the index could not be reached, and the file is left as it was.
    if (!slot) return StoreResult::Refused("entry index beyond the file's limit");
    // The entry is lent to the document for the write instead of copied; the cached document
    // keeps a stale slot, which the next write replaces before anything reads it.
    slot->swap(value);
    StoreResult written = files_.WriteJsonFile(path, document, FileRole::Named);
    // Swapping back returns the entry to value whether or not the write succeeded.
    slot->swap(value);
    if (written) {
        // Without a stamp nothing is cached, and the next write parses the file.
        if (const auto stamp = StampOf(path)) {
            cache_ = CachedDocument{path, entryIndex_, *stamp, std::move(document)};
        }
    }
    return written;
}

Json::Value CBasicProfiledata::LoadInto(Json::Value& target, const std::filesystem::path& path) {
    // The cache is dropped because the file may be rewritten below.
    cache_.reset();
    Json::Value file = files_.ParseJsonFile(path, FileRole::Named);
    target = Element(Member(file, "Device"), entryIndex_);
    // Example: with a two-element Device array and entryIndex_ 3, element 3 of the defaults is
    // used. If that is missing too, the target becomes null, and the completed document is written
    // back either way.
    if (!target.isObject()) {
        // No usable entry: complete the profile from the factory settings.
        const Json::Value defaults = files_.ParseJsonFile(defaultPath_, FileRole::Shipped);
        target = Element(Member(defaults, "Device"), entryIndex_);
        if (!target.isObject()) target = Json::Value();
        Json::Value& devices = json::WritableMember(file, "Device");
        if (Json::Value* slot = json::WritableElement(devices, entryIndex_)) *slot = target;
        // The write's result is dropped; the loaded entry is returned regardless.
        files_.WriteJsonFile(path, file, FileRole::Named);
    }
    return target;
}

LightRecord CBasicProfiledata::GetLightInfo() const {
    const Json::Value& info = Member(entry_, "LightInfo");
    // A missing or non-object LightInfo yields an all-zero record.
    return info.isObject() ? ReadFields(info, kLightInfoFields) : LightRecord{};
}

void CBasicProfiledata::SetLightInfo(const LightRecord& r) {
    json::WritableMember(entry_, "LightInfo") = WriteFields(r, kLightInfoFields);
}

AudioLightRecord CBasicProfiledata::GetAudioLightInfo() const {
    const Json::Value& info = Member(entry_, "AudioLightInfo");
    return info.isObject() ? ReadFields(info, kAudioLightFields) : AudioLightRecord{};
}

void CBasicProfiledata::SetAudioLightInfo(const AudioLightRecord& r) {
    json::WritableMember(entry_, "AudioLightInfo") = WriteFields(r, kAudioLightFields);
}

std::vector<LightRecord> CBasicProfiledata::GetLightList() const {
    std::vector<LightRecord> list;
    const Json::Value& array = Member(entry_, "LightList");
    if (array.isArray()) {
        list.reserve(array.size());
        // Every array element yields one record in order, and a non-object element yields a
        // non-present one.
        for (const Json::Value& element : array) list.push_back(ReadLightListElement(element));
    }
    return list;
}

std::vector<EffectStep> CBasicProfiledata::GetEffectSteps() const {
    std::vector<EffectStep> steps;
    if (!library_.isNull()) {
        // The current light mode picks the library entry at LightInfo[entryIndex_][selectItem].
        const int mode = GetLightInfo().selectItem;
        const Json::Value& entry =
            Element(Element(Member(library_, "LightInfo"), entryIndex_), mode);
        const std::string guid = json::ToString(Member(entry, "Guid"));
        // An entry without a Guid has no effect file. A Guid comes from a file: it may only
        // name a file beside the library.
        if (!guid.empty() && CheckIdentifier(guid, "light effect")) {
            const Json::Value document =
                files_.ParseJsonFile(libraryFolder_ / (guid + ".light"), FileRole::Named);
            const Json::Value& list = Member(document, "LEDEffectList");
            if (list.isArray()) {
                for (const Json::Value& element : list) steps.push_back(ReadEffectStep(element));
            }
        }
    }
    return steps;
}

std::vector<KeyRecord> CBasicProfiledata::ReadKeyList(const Json::Value& entry) {
    std::vector<KeyRecord> keys;
    const Json::Value& array = Member(entry, "KeyList");
    if (!array.isArray()) return keys;
    keys.reserve(array.size());
    for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
        const Json::Value& element = array[i];
        // The key index is the array position, narrowed to 16 bits.
        const auto index = static_cast<std::uint16_t>(i);
        KeyRecord r;
        // Only the low 24 bits of each packed code count. Example: 0x020304 gives type 2, value1 3
        // and value2 4.
        r.fnEntry = {index,
                     KeyAssignmentCode::FromPacked(json::ToInt64(Member(element, "FnAssignment")))};
        r.baseEntry = {index,
                       KeyAssignmentCode::FromPacked(json::ToInt64(Member(element, "Assignment")))};
        r.defaultEntry = {index, KeyAssignmentCode::FromPacked(
                                     json::ToInt64(Member(element, "DefaultAssignment")))};
        keys.push_back(r);
    }
    return keys;
}

void CBasicProfiledata::WriteKeyList(Json::Value& entry, const std::vector<KeyRecord>& keys) {
    // Only the base and Fn codes are written; DefaultAssignment and the other members of each
    // element stay as they were.
    Json::Value& array = json::WritableMember(entry, "KeyList");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Json::Value* element = json::WritableElement(array, static_cast<Json::ArrayIndex>(i));
        // Writing stops at the first position WritableElement refuses, and elements past
        // keys.size() are left unchanged.
        if (!element) break;
        json::WritableMember(*element, "Assignment") = keys[i].baseEntry.code.Packed();
        json::WritableMember(*element, "FnAssignment") = keys[i].fnEntry.code.Packed();
    }
}

std::vector<KeyRecord> CBasicProfiledata::GetKeyList() const {
    return ReadKeyList(entry_);
}

void CBasicProfiledata::SetKeyList(const std::vector<KeyRecord>& keys) {
    WriteKeyList(entry_, keys);
}

std::vector<KeyRecord> CBasicProfiledata::GetSideKeyList() const {
    return ReadKeyList(sideEntry_);
}

void CBasicProfiledata::SetSideKeyList(const std::vector<KeyRecord>& keys) {
    WriteKeyList(sideEntry_, keys);
}

StoreResult CBasicProfiledata::Save() {
    // An empty profilePath_, never set since an empty path is ignored, makes Save refuse.
    return WriteEntryFrom(entry_, profilePath_);
}

StoreResult CBasicProfiledata::WriteEntry(const Json::Value& value,
                                          const std::filesystem::path& path) {
    // The copy is needed because WriteEntryFrom swaps the value into the document and needs a
    // mutable entry.
    Json::Value copy = value;
    return WriteEntryFrom(copy, path);
}

StoreResult CBasicProfiledata::SaveSideEntry(const std::filesystem::path& path) {
    return WriteEntryFrom(sideEntry_, path);
}

StoreResult CBasicProfiledata::WriteDocument(const Json::Value& value,
                                             const std::filesystem::path& path) {
    // Writes the whole value as the file, with no entry slotting and no cache update.
    return files_.WriteJsonFile(path, value, FileRole::Named);
}

}  // namespace korvan::storage
