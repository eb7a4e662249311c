#pragma once
// CResourceManager: the process-wide skin resources described by res.xml — the skin folder, the
// shared font table (ids and a default font), named attribute lists used as styles
// (style="name"), per-class default attributes, named images, and the language texts.
//
// res.xml:
//   <Resource>
//     <Font id="0" name="Verdana" size="15" bold="false" underline="false" italic="false"
//           default="false"/>
//     <Style name="title_text" value="textcolor=&quot;#FFFFFFFF&quot; font=&quot;3&quot;"/>
//     <Default name="Button" value="..."/>          (attributes every Button starts with)
//     <Image name="logo" file="common/logo.png"/>
//     <FontFace name="Verdana Unicode MS" use="Cantarell"/>  (a face this desktop lacks, and
//                                                             the one that stands in for it)
//     <Language name="cn" file="lan_cn.xml"/>       (SetLanguage("cn") loads that file)
//   </Resource>
//
// Language file (UTF-8 XML); a control whose text is a key shows the translation:
//   <Language name="English">
//     <Text key="message_text_5" value="That name is in use."/>
//     <Text key="about_text">Longer text may be the element's content.</Text>
//   </Language>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::skin {

struct FontInfo {
    int id = -1;
    std::string face;
    int size = 12;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    friend bool operator==(const FontInfo&, const FontInfo&) = default;
};

struct XmlNode;

// A font table: by id, plus a default font. Used by the resource manager (shared fonts) and by
// each paint manager (fonts of one window).
class FontTable {
  public:
    void Add(const FontInfo& font, bool isDefault = false);
    // Adds a <Font id name size bold underline italic default/> element (res.xml or a layout's
    // <Window>). A font with neither an id nor default="true" names nothing: refused, logged.
    bool AddElement(const XmlNode& font);
    void Clear();
    const FontInfo* Get(int id) const;
    const FontInfo* Default() const { return default_ ? &*default_ : nullptr; }
    std::size_t Count() const { return fonts_.size(); }

  private:
    std::map<int, FontInfo> fonts_;
    std::optional<FontInfo> default_;
};

// Named attribute lists (<Style name value/>) and per-class defaults (<Default name value/>):
// the shared ones of res.xml and each window's own.
class StyleTable {
  public:
    void AddStyle(std::string name, std::string attributeList);
    std::optional<std::string> GetStyle(std::string_view name) const;
    void AddClassDefault(std::string className, std::string attributeList);
    std::optional<std::string> GetClassDefault(std::string_view className) const;
    // Adds a <Style> or <Default> element; false for any other element.
    bool AddElement(const XmlNode& element);
    void Clear();

  private:
    std::map<std::string, std::string, std::less<>> styles_;
    std::map<std::string, std::string, std::less<>> classDefaults_;
};

class CResourceManager {
  public:
    static CResourceManager& GetInstance();

    // Everything back to empty (the program's start, tests).
    void Reset();

    void SetResourcePath(std::filesystem::path folder);
    const std::filesystem::path& GetResourcePath() const { return resourcePath_; }
    // Resolves a skin-relative name ("XML\\Main.xml" or "XML/Main.xml") inside the skin folder.
    // Absolute names and names leaving the folder are refused (nullopt).
    std::optional<std::filesystem::path> ResolvePath(std::string_view relative) const;
    // Reads a skin file whole; nullopt (and a log line) when it cannot.
    std::optional<std::string> ReadFile(std::string_view relative) const;

    // Loads the resource description (default "res.xml"). False (and a log line) on failure;
    // what loaded before stays.
    bool LoadResource(std::string_view file = "res.xml");
    // Same from XML text.
    bool LoadResourceXml(std::string_view xml);

    // ---- fonts (shared by all windows) ----
    FontTable& Fonts() { return fonts_; }
    const FontTable& Fonts() const { return fonts_; }
    // The face to use for a face name: its stand-in when res.xml gives one, else the name.
    std::string FontFace(std::string_view face) const;

    // ---- styles and class defaults ----
    StyleTable& Styles() { return styles_; }
    const StyleTable& Styles() const { return styles_; }

    // ---- images ----
    void AddImage(std::string name, std::string file);
    // The file of a named image, or the name itself when it names no image resource.
    std::string GetImage(std::string_view name) const;
    // A picture the user chose (the window's custom background), by absolute path: only the
    // program sets these, so a layout cannot reach files outside the skin folder. An empty
    // path forgets the name. Image descriptions use the name like any other.
    void SetUserImage(std::string name, std::filesystem::path file);
    std::optional<std::filesystem::path> GetUserImage(std::string_view name) const;

    // ---- language ----
    // Chooses a language by the name res.xml gave it and loads its file. False when unknown.
    bool SetLanguage(std::string_view name);
    const std::string& GetLanguage() const { return language_; }
    // Loads a language file (skin-relative), replacing the current texts. False (and a log
    // line) when it cannot be read or parsed; the current texts stay.
    bool LoadLanguage(std::string_view file);
    // Same, and the language is known by `name` from then on.
    bool LoadLanguage(std::string_view file, std::string_view name);
    bool LoadLanguageXml(std::string_view xml);
    // The translation of a key. Thread-safe.
    std::optional<std::string> Translate(std::string_view key) const;
    // Makes every window re-show every text (after a language change).
    void ReloadText();

  private:
    std::filesystem::path resourcePath_;
    FontTable fonts_;
    std::map<std::string, std::string, std::less<>> faceStandIns_;
    StyleTable styles_;
    std::map<std::string, std::string, std::less<>> images_;
    std::map<std::string, std::filesystem::path, std::less<>> userImages_;
    std::map<std::string, std::string, std::less<>> languageFiles_;
    std::string language_;
    mutable std::mutex textMutex_;
    std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace korvan::skin
