#pragma once
// The language the program speaks: the list of "Language.config" in the shipped defaults, the
// choice stored in the user's settings file (in the config folder, where the program keeps its
// settings), and the switch that loads a language file and reloads every text. On a first start
// the language of the desktop is taken when the list has it, else the first one.
#include <filesystem>
#include <string_view>
#include <vector>

#include "storage/SharedFiles.h"

namespace korvan::skin {
class CPaintManagerUI;
}

namespace korvan::app {

class LanguageSwitch {
  public:
    static constexpr const char* kSettingsFileName = "settings.json";
    static constexpr const char* kLanguageKey = "LANGUAGE";

    // `languageList`: "Language.config"; `settingsFile`: the user's settings file.
    LanguageSwitch(std::filesystem::path languageList, std::filesystem::path settingsFile);

    // The index to start with: the stored choice, else the desktop's language (a locale such as
    // "zh_CN.UTF-8"; empty for none), else 0.
    int ReadStoredLanguage(std::string_view desktopLocale) const;
    // Loads entry `index`, reloads the texts of every window and stores the choice. Nothing
    // happens for the language in use or an index the list lacks.
    bool SwitchLanguage(int index);
    int Current() const { return current_; }
    const std::vector<storage::LanguageEntry>& Languages() const { return languages_; }

  private:
    std::filesystem::path settingsFile_;
    std::vector<storage::LanguageEntry> languages_;
    int current_ = -1;
};

// The desktop's locale from the environment (LC_ALL, LC_MESSAGES, LANG in that order).
std::string DesktopLocale();

}  // namespace korvan::app
