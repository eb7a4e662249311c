#include "storage/SharedFiles.h"

#include <cstdlib>

#include "storage/JsonAccess.h"
#include "storage/JsonFileHelper.h"

namespace korvan::storage {
namespace {

using json::Member;

std::uint32_t HexColor(const Json::Value& entry) {
    const std::string text = json::ToString(Member(entry, "color"));
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

std::vector<std::uint32_t> HexColors(const Json::Value& array) {
    std::vector<std::uint32_t> colors;
    for (const Json::Value& e : array) colors.push_back(HexColor(e));
    return colors;
}

Json::Value HexArray(const std::vector<std::uint32_t>& colors) {
    Json::Value array(Json::arrayValue);
    for (const std::uint32_t c : colors) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", c);
        Json::Value e(Json::objectValue);
        e["color"] = text;
        array.append(e);
    }
    return array;
}

constexpr const char* kLevelKeys[12] = {"nStyleR0", "nStyleG0", "nStyleB0", "nStyleR1",
                                        "nStyleG1", "nStyleB1", "nStyleR2", "nStyleG2",
                                        "nStyleB2", "nStyleR3", "nStyleG3", "nStyleB3"};
constexpr const char* kNameKeys[4] = {"nStyleName1", "nStyleName2", "nStyleName3", "nStyleName4"};

AudioStyles StylesOf(const Json::Value& device) {
    AudioStyles s;
    const Json::Value& info = Member(device, "AudioLightInfo");
    if (!info.isObject()) return s;
    s.current = static_cast<std::uint8_t>(json::ToInt(Member(info, "nAudioStyle")));
    for (std::size_t i = 0; i < s.names.size(); ++i) {
        s.names[i] = json::ToString(Member(info, kNameKeys[i]));
    }
    for (std::size_t i = 0; i < s.levels.size(); ++i) {
        s.levels[i] = static_cast<std::uint8_t>(json::ToInt(Member(info, kLevelKeys[i])));
    }
    return s;
}

}  // namespace

std::vector<LanguageEntry> ReadLanguages(const std::filesystem::path& file) {
    std::vector<LanguageEntry> languages;
    const Json::Value document = JsonFileHelper().ParseJsonFile(file, FileRole::Shipped);
    for (const Json::Value& e : Member(document, "Language")) {
        languages.push_back({json::ToInt(Member(e, "Language_ID")),
                             json::ToString(Member(e, "Language_name")),
                             json::ToString(Member(e, "Language_file")),
                             json::ToString(Member(e, "Language_text"))});
    }
    return languages;
}

int LanguageIndexOf(const std::vector<LanguageEntry>& languages, int id) {
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (languages[i].id == id) return static_cast<int>(i);
    }
    return 0;
}

PaletteColors ReadPalette(const std::filesystem::path& userFile,
                          const std::filesystem::path& defaultFile) {
    const JsonFileHelper files;
    Json::Value document = files.ParseJsonFile(userFile, FileRole::Stored);
    if (!Member(document, "coloroptioninfo").isObject()) {
        document = files.ParseJsonFile(defaultFile, FileRole::Shipped);
        if (Member(document, "coloroptioninfo").isObject()) {
            files.WriteJsonFile(userFile, document, FileRole::Stored);
        }
    }
    const Json::Value& info = Member(document, "coloroptioninfo");
    PaletteColors colors;
    colors.presets = HexColors(Member(info, "palletDialogcoloroption"));
    colors.presetSelect = json::ToInt(Member(info, "palletDialogcoloroption_selectitem"), 4);
    colors.favourites = HexColors(Member(info, "palletDialogcollectcoloroption"));
    colors.favouriteSelect =
        json::ToInt(Member(info, "palletDialogcollectcoloroption_selectitem"), 0);
    return colors;
}

StoreResult WritePalette(const std::filesystem::path& userFile, const PaletteColors& colors) {
    const JsonFileHelper files;
    Json::Value document = files.ParseJsonFile(userFile, FileRole::Stored);
    Json::Value& info = json::WritableMember(document, "coloroptioninfo");
    json::WritableMember(info, "palletDialogcoloroption") = HexArray(colors.presets);
    json::WritableMember(info, "palletDialogcoloroption_selectitem") = colors.presetSelect;
    json::WritableMember(info, "palletDialogcollectcoloroption") = HexArray(colors.favourites);
    json::WritableMember(info, "palletDialogcollectcoloroption_selectitem") =
        colors.favouriteSelect;
    return files.WriteJsonFile(userFile, document, FileRole::Stored);
}

AudioStyles ReadAudioStyles(const std::filesystem::path& userFile,
                            const std::filesystem::path& defaultFile) {
    const JsonFileHelper files;
    Json::Value document = files.ParseJsonFile(userFile, FileRole::Stored);
    if (Member(document, "Device").isNull()) {
        document = files.ParseJsonFile(defaultFile, FileRole::Shipped);
        if (!document.isNull()) files.WriteJsonFile(userFile, document, FileRole::Stored);
    }
    return StylesOf(Member(document, "Device"));
}

bool SaveAudioStyles(const std::filesystem::path& userFile, const AudioStyles& s) {
    const JsonFileHelper files;
    Json::Value document = files.ParseJsonFile(userFile, FileRole::Stored);
    Json::Value info(Json::objectValue);
    info["nAudioStyle"] = s.current;
    for (std::size_t i = 0; i < s.names.size(); ++i) info[kNameKeys[i]] = s.names[i];
    for (std::size_t i = 0; i < s.levels.size(); ++i) info[kLevelKeys[i]] = s.levels[i];
    json::WritableMember(json::WritableMember(document, "Device"), "AudioLightInfo") = info;
    return files.WriteJsonFile(userFile, document, FileRole::Stored).IsOk();
}

AudioStyles RestoreAudioStyles(const std::filesystem::path& userFile,
                               const std::filesystem::path& defaultFile) {
    const JsonFileHelper files;
    const Json::Value defaults = files.ParseJsonFile(defaultFile, FileRole::Shipped);
    Json::Value document = files.ParseJsonFile(userFile, FileRole::Stored);
    json::WritableMember(document, "Device") = Member(defaults, "Device");
    files.WriteJsonFile(userFile, document, FileRole::Stored);
    return StylesOf(Member(document, "Device"));
}

}  // namespace korvan::storage
