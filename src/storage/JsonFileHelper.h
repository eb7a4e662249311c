#pragma once
// JsonFileHelper: the one path through which every stored JSON file is read and written
// (profiles, profile lists, macro files, recoil tables, light library, shared settings files),
// plus the time-stamp identifiers that name profiles and macros.
#include <json/value.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "storage/AtomicFile.h"
#include "storage/StoreResult.h"

namespace korvan::storage {

class JsonFileHelper {
  public:
    // The whole file as bytes; empty when it cannot be opened or read completely.
    std::string readjsonFile(const std::filesystem::path& path, FileRole role) const;
    // The parsed file (comments allowed and kept). Missing, refused and damaged files give null.
    // A stored file that is empty or does not parse is moved aside as "<name>.bad" and, when its
    // last good copy "<name>.bak" parses, restored from that copy (result Ok with a note).
    Stored<Json::Value> ReadJsonFile(const std::filesystem::path& path, FileRole role) const;
    // ReadJsonFile's value alone.
    Json::Value ParseJsonFile(const std::filesystem::path& path, FileRole role) const;
    // Styled text (3-space indent) and one end of line, written atomically; a failed write
    // leaves the old file as it was.
    StoreResult WriteJsonFile(const std::filesystem::path& path, const Json::Value& value,
                              FileRole role) const;
    // Local time as "%d_%02d_%02d_%02d_%02d_%02d_%03d" (year ... milliseconds).
    static std::string MakeTimeStampId();
    static std::string MakeTimeStampId(std::chrono::system_clock::time_point when);
    // A time-stamp identifier that `taken` does not know: two objects made within the same
    // millisecond would otherwise share one file.
    static std::string MakeUniqueTimeStampId(const std::function<bool(const std::string&)>& taken);
    // The file name without folder and extension.
    static std::string FileTitle(const std::filesystem::path& path);

    // The text WriteJsonFile writes, for callers that need the bytes.
    static std::string StyledText(const Json::Value& value);
    // Parses text as ParseJsonFile does; null on error.
    static Json::Value ParseText(const std::string& text);
};

}  // namespace korvan::storage
