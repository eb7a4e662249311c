#pragma once
// The light mode lists of "default_light.json" (per device model: modes with their text key,
// visibility and device value, and the keyboard's area modes), the custom effect names of a
// light library, and the installation of the shipped light library into a device folder.
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/DeviceCatalog.h"

namespace korvan::storage {

inline constexpr const char* kDefaultLightFileName = "default_light.json";
inline constexpr const char* kLightLibraryFileName = "kuvex_light.config";

// The product whose lists are read: its ordinal is their position in "default_light.json" and in
// the shipped light library.
using LightModel = catalog::Product;

struct LightMode {
    std::string textKey;
    bool visible = true;
    int value = 0;  // what the device receives for this mode
    bool operator==(const LightMode&) const = default;
};

struct LightModeLists {
    std::vector<LightMode> modes;
    std::vector<std::string> areaModes;
};

// The lists of one model; empty lists for a missing or unreadable file.
LightModeLists LoadLightModes(const std::filesystem::path& file, LightModel model);
// The device value of mode `selectItem`, or `fallback` when the list has no such mode.
int ModeValue(const std::vector<LightMode>& modes, int selectItem, int fallback);
// The first mode whose device value is `value`, or -1.
int ModeNumberOf(const std::vector<LightMode>& modes, int value);

// The names of the light library's entries for one model ("LightInfo"[model][k]."LightName").
std::vector<std::string> LoadCustomEffectNames(const std::filesystem::path& libraryFile, int model);

// When the device folder has no usable light library, writes one holding the shipped entries
// of `model` (as its entry 0, the one the profile data reads) and copies the effect files they
// name. True when the device folder has a library afterwards.
bool InstallDefaultLightLibrary(const std::filesystem::path& defaultFolder,
                                const std::filesystem::path& deviceFolder, LightModel model);

}  // namespace korvan::storage
