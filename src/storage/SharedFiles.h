#pragma once
// Readers and writers of the small application-wide files: the language list
// "Language.config", the palette file "color_option_info.config" and the audio light styles
// "AudioFile.json". Each falls back to the shipped copy in the defaults folder.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/StoreResult.h"

namespace korvan::storage {

inline constexpr const char* kLanguageFileName = "Language.config";
inline constexpr const char* kPaletteFileName = "color_option_info.config";
inline constexpr const char* kAudioStyleFileName = "AudioFile.json";

struct LanguageEntry {
    int id = 0;
    std::string name;     // handed to the skin library
    std::string file;     // the skin library's language file
    std::string textKey;  // how the settings window lists it
    bool operator==(const LanguageEntry&) const = default;
};

// The "Language" array; empty for a missing or unreadable file.
std::vector<LanguageEntry> ReadLanguages(const std::filesystem::path& file);
// The position of the language with `id`, or 0 (the first language) when none has it.
int LanguageIndexOf(const std::vector<LanguageEntry>& languages, int id);

struct PaletteColors {
    std::vector<std::uint32_t> presets;  // ARGB
    int presetSelect = 4;                // 4 when the file names none
    std::vector<std::uint32_t> favourites;
    int favouriteSelect = 0;
    bool operator==(const PaletteColors&) const = default;
};

// Reads the user's palette file; when it is missing or unreadable the default copy is read and
// written into the user's folder. Empty lists when both are missing.
PaletteColors ReadPalette(const std::filesystem::path& userFile,
                          const std::filesystem::path& defaultFile);
StoreResult WritePalette(const std::filesystem::path& userFile, const PaletteColors& colors);

struct AudioStyles {
    std::uint8_t current = 0;
    std::array<std::string, 4> names;
    std::array<std::uint8_t, 12> levels{};  // red, green, blue of styles 0 to 3, levels 0-9
    bool operator==(const AudioStyles&) const = default;
};

// Takes "Device" of the user's file; when the file is missing or has no "Device" the default
// file is copied over it first. A missing style record gives style 0, empty names, levels 0.
AudioStyles ReadAudioStyles(const std::filesystem::path& userFile,
                            const std::filesystem::path& defaultFile);
bool SaveAudioStyles(const std::filesystem::path& userFile, const AudioStyles& styles);
// "Device" of the default file replaces that of the user's file; the styles read afterwards.
AudioStyles RestoreAudioStyles(const std::filesystem::path& userFile,
                               const std::filesystem::path& defaultFile);

}  // namespace korvan::storage
