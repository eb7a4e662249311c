#pragma once
// The language the program speaks: the list of "Language.config" in the shipped defaults, the
// choice stored in the user's settings file (in the config folder, where the program keeps its
// settings), and the switch that loads a language file, puts the language's font table in place
// and reloads every text. On a first start the language of the desktop is taken when the list
// has it, else the first one.
#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "storage/SharedFiles.h"

namespace korvan::skin {
class CPaintManagerUI;
}

namespace korvan::app {

// The shared font table of every language. The face is looked up in the skin's font faces, which
// name the face that stands in for it on this desktop.
inline constexpr const char* kLanguageFontFace = "Verdana Unicode MS";
struct LanguageFont {
    int id;  // -1: the default font
    int size;
    bool bold = false;
    bool underline = false;
};
inline constexpr std::array<LanguageFont, 14> kLanguageFonts = {{
    {0, 15},
    {-1, 14},
    {1, 14, false, true},
    {2, 12},
    {3, 30},
    {4, 16},
    {5, 20},
    {6, 22},
    {7, 14},
    {8, 12},
    {9, 11},
    {10, 10},
    {11, 28},
    {50, 18, true},
}};

// Whether switching from language `current` (-1: none yet) to `next` rebuilds the font table:
// the languages at 0, 2 and 15 of the list bring their own glyph needs.
bool SwitchRebuildsFonts(int current, int next);
// Replaces the shared fonts and the window's own fonts (null: none) with kLanguageFonts.
void RebuildLanguageFonts(skin::CPaintManagerUI* window);

class LanguageSwitch {
  public:
    static constexpr const char* kSettingsFileName = "settings.json";
    static constexpr const char* kLanguageKey = "LANGUAGE";

    // `languageList`: "Language.config"; `settingsFile`: the user's settings file; `window`: the
    // main window, whose own fonts go with a font rebuild (may be null).
    LanguageSwitch(std::filesystem::path languageList, std::filesystem::path settingsFile,
                   skin::CPaintManagerUI* window = nullptr);

    // The index to start with: the stored choice, else the desktop's language (a locale such as
    // "zh_CN.UTF-8"; empty for none), else 0.
    int ReadStoredLanguage(std::string_view desktopLocale) const;
    // Loads entry `index`, rebuilds the fonts when the rule asks for it, reloads the texts of
    // every window and stores the choice. Nothing happens (false) for the language in use, an
    // index the list lacks or a language file that does not load.
    bool SwitchLanguage(int index);
    int Current() const { return current_; }
    const std::vector<storage::LanguageEntry>& Languages() const { return languages_; }

  private:
    void Store(const storage::LanguageEntry& entry) const;

    std::filesystem::path settingsFile_;
    std::vector<storage::LanguageEntry> languages_;
    skin::CPaintManagerUI* window_ = nullptr;
    int current_ = -1;
};

// The desktop's locale from the environment (LC_ALL, LC_MESSAGES, LANG in that order).
std::string DesktopLocale();

}  // namespace korvan::app
