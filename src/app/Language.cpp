#include "app/Language.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "platform/DebugLog.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"
#include "storage/JsonAccess.h"
#include "storage/JsonFileHelper.h"

namespace korvan::app {
namespace {

// Language identifiers of the list by the language part of a locale.
struct LocaleRow {
    std::string_view language;
    int id;
};
constexpr std::array kLocales = {LocaleRow{"en", 1033}, LocaleRow{"zh", 2052}};

std::optional<int> IdOfLocale(std::string_view locale) {
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    for (const LocaleRow& row : kLocales)
        if (row.language == language) return row.id;
    return std::nullopt;
}

constexpr std::array kFontLanguages = {0, 2, 15};

bool HasOwnFonts(int index) {
    return std::find(kFontLanguages.begin(), kFontLanguages.end(), index) != kFontLanguages.end();
}

}  // namespace

bool SwitchRebuildsFonts(int current, int next) {
    return HasOwnFonts(next) || HasOwnFonts(current) || current == -1;
}

void RebuildLanguageFonts(skin::CPaintManagerUI* window) {
    auto& resources = skin::CResourceManager::GetInstance();
    resources.Fonts().Clear();
    if (window != nullptr) window->Fonts().Clear();
    const std::string face = resources.FontFace(kLanguageFontFace);
    for (const LanguageFont& row : kLanguageFonts) {
        skin::FontInfo font{.id = row.id,
                            .face = face,
                            .size = row.size,
                            .bold = row.bold,
                            .underline = row.underline};
        resources.Fonts().Add(font, row.id < 0);
    }
}

LanguageSwitch::LanguageSwitch(std::filesystem::path languageList,
                               std::filesystem::path settingsFile, skin::CPaintManagerUI* window)
    : settingsFile_(std::move(settingsFile)),
      languages_(storage::ReadLanguages(languageList)),
      window_(window) {}

int LanguageSwitch::ReadStoredLanguage(std::string_view desktopLocale) const {
    const storage::JsonFileHelper files;
    const Json::Value settings = files.ParseJsonFile(settingsFile_, storage::FileRole::Stored);
    const Json::Value& stored = storage::json::Member(settings, kLanguageKey);
    std::optional<int> id;
    if (stored.isInt()) id = stored.asInt();
    if (!id) id = IdOfLocale(desktopLocale);
    return id ? storage::LanguageIndexOf(languages_, *id) : 0;
}

bool LanguageSwitch::SwitchLanguage(int index) {
    if (index == current_ || index < 0 || index >= static_cast<int>(languages_.size()))
        return false;
    const storage::LanguageEntry& entry = languages_[static_cast<std::size_t>(index)];
    auto& resources = skin::CResourceManager::GetInstance();
    if (!resources.LoadLanguage(entry.file, entry.name)) return false;  // the current texts stay
    if (SwitchRebuildsFonts(current_, index)) RebuildLanguageFonts(window_);
    current_ = index;
    for (skin::CPaintManagerUI* pm : skin::CPaintManagerUI::AllManagers()) pm->ReloadTexts();
    Store(entry);
    return true;
}

void LanguageSwitch::Store(const storage::LanguageEntry& entry) const {
    const storage::JsonFileHelper files;
    Json::Value settings = files.ParseJsonFile(settingsFile_, storage::FileRole::Stored);
    if (!settings.isObject()) settings = Json::Value(Json::objectValue);
    settings[kLanguageKey] = entry.id;
    std::error_code ignored;  // a folder that cannot be made fails the write below
    std::filesystem::create_directories(settingsFile_.parent_path(), ignored);
    if (files.WriteJsonFile(settingsFile_, settings, storage::FileRole::Stored))
        platform::DebugOutput("写成功！");
}

std::string DesktopLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

}  // namespace korvan::app
