#include "skin/ResourceManager.h"

#include <fstream>
#include <sstream>

#include "platform/DebugLog.h"
#include "skin/AttributeValues.h"
#include "skin/Markup.h"
#include "skin/PaintManager.h"

namespace korvan::skin {

namespace {

void Log(const std::string& line) {
    platform::DebugOutput(line);
}

}  // namespace

void FontTable::Add(const FontInfo& font, bool isDefault) {
    if (isDefault) default_ = font;
    if (font.id >= 0) fonts_[font.id] = font;
}

bool FontTable::AddElement(const XmlNode& node) {
    FontInfo font;
    font.id = ParseInt(node.AttributeOr("id", "-1")).value_or(-1);
    font.face = node.AttributeOr("name", "");
    font.size = ParseInt(node.AttributeOr("size", "12")).value_or(12);
    font.bold = ParseBool(node.AttributeOr("bold", "false")).value_or(false);
    font.underline = ParseBool(node.AttributeOr("underline", "false")).value_or(false);
    font.italic = ParseBool(node.AttributeOr("italic", "false")).value_or(false);
    bool isDefault = ParseBool(node.AttributeOr("default", "false")).value_or(false);
    if (font.id < 0 && !isDefault) {
        Log("skin: font '" + font.face + "' without id (and not the default) ignored");
        return false;
    }
    Add(font, isDefault);
    return true;
}

void StyleTable::AddStyle(std::string name, std::string attributeList) {
    if (!name.empty()) styles_[std::move(name)] = std::move(attributeList);
}

std::optional<std::string> StyleTable::GetStyle(std::string_view name) const {
    auto it = styles_.find(name);
    if (it == styles_.end()) return std::nullopt;
    return it->second;
}

void StyleTable::AddClassDefault(std::string className, std::string attributeList) {
    if (!className.empty()) classDefaults_[std::move(className)] = std::move(attributeList);
}

std::optional<std::string> StyleTable::GetClassDefault(std::string_view className) const {
    auto it = classDefaults_.find(className);
    if (it == classDefaults_.end()) return std::nullopt;
    return it->second;
}

bool StyleTable::AddElement(const XmlNode& node) {
    if (node.name == "Style") {
        AddStyle(node.AttributeOr("name", ""), node.AttributeOr("value", ""));
    } else if (node.name == "Default") {
        AddClassDefault(node.AttributeOr("name", ""), node.AttributeOr("value", ""));
    } else {
        return false;
    }
    return true;
}

void StyleTable::Clear() {
    styles_.clear();
    classDefaults_.clear();
}

void FontTable::Clear() {
    fonts_.clear();
    default_.reset();
}

const FontInfo* FontTable::Get(int id) const {
    auto it = fonts_.find(id);
    return it == fonts_.end() ? nullptr : &it->second;
}

CResourceManager& CResourceManager::GetInstance() {
    static CResourceManager manager;
    return manager;
}

void CResourceManager::Reset() {
    resourcePath_.clear();
    fonts_.Clear();
    faceStandIns_.clear();
    styles_.Clear();
    images_.clear();
    userImages_.clear();
    languageFiles_.clear();
    language_.clear();
    std::lock_guard lock(textMutex_);
    texts_.clear();
}

void CResourceManager::SetUserImage(std::string name, std::filesystem::path file) {
    if (file.empty() || !file.is_absolute()) {
        userImages_.erase(name);
        return;
    }
    userImages_[std::move(name)] = std::move(file);
}

std::optional<std::filesystem::path> CResourceManager::GetUserImage(std::string_view name) const {
    auto it = userImages_.find(name);
    if (it == userImages_.end()) return std::nullopt;
    return it->second;
}

void CResourceManager::SetResourcePath(std::filesystem::path folder) {
    resourcePath_ = std::move(folder);
}

std::optional<std::filesystem::path> CResourceManager::ResolvePath(
    std::string_view relative) const {
    std::string name(relative);
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    std::filesystem::path path(name);
    if (name.empty() || path.is_absolute() || path.has_root_name()) return std::nullopt;
    // The name must stay inside the skin folder.
    for (const auto& part : path.lexically_normal()) {
        if (part == "..") return std::nullopt;
    }
    return resourcePath_ / path.lexically_normal();
}

std::optional<std::string> CResourceManager::ReadFile(std::string_view relative) const {
    auto path = ResolvePath(relative);
    if (!path) {
        Log("skin: refused file name '" + std::string(relative) + "' (outside the skin folder)");
        return std::nullopt;
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        Log("skin: cannot read '" + path->string() + "'");
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool CResourceManager::LoadResource(std::string_view file) {
    auto xml = ReadFile(file);
    return xml && LoadResourceXml(*xml);
}

bool CResourceManager::LoadResourceXml(std::string_view xml) {
    auto parsed = ParseXml(xml);
    if (!parsed.root) {
        Log("skin: resource description does not parse: " + parsed.error);
        return false;
    }
    for (const auto& node : parsed.root->children) {
        const std::string& kind = node->name;
        if (kind == "Font") {
            fonts_.AddElement(*node);
        } else if (styles_.AddElement(*node)) {
            continue;
        } else if (kind == "FontFace") {
            const std::string name = node->AttributeOr("name", "");
            const std::string use = node->AttributeOr("use", "");
            if (!name.empty() && !use.empty()) faceStandIns_[name] = use;
        } else if (kind == "Image") {
            AddImage(node->AttributeOr("name", ""), node->AttributeOr("file", ""));
        } else if (kind == "Language") {
            languageFiles_[node->AttributeOr("name", "")] = node->AttributeOr("file", "");
        } else {
            Log("skin: unknown resource element '" + kind + "' ignored");
        }
    }
    return true;
}

std::string CResourceManager::FontFace(std::string_view face) const {
    auto it = faceStandIns_.find(face);
    return it == faceStandIns_.end() ? std::string(face) : it->second;
}

void CResourceManager::AddImage(std::string name, std::string file) {
    if (!name.empty()) images_[std::move(name)] = std::move(file);
}

std::string CResourceManager::GetImage(std::string_view name) const {
    auto it = images_.find(name);
    return it == images_.end() ? std::string(name) : it->second;
}

bool CResourceManager::SetLanguage(std::string_view name) {
    auto it = languageFiles_.find(name);
    if (it == languageFiles_.end()) {
        Log("skin: unknown language '" + std::string(name) + "'");
        return false;
    }
    if (!LoadLanguage(it->second)) return false;
    language_ = std::string(name);
    return true;
}

bool CResourceManager::LoadLanguage(std::string_view file) {
    auto xml = ReadFile(file);
    return xml && LoadLanguageXml(*xml);
}

bool CResourceManager::LoadLanguage(std::string_view file, std::string_view name) {
    if (!LoadLanguage(file)) return false;
    language_ = std::string(name);
    return true;
}

bool CResourceManager::LoadLanguageXml(std::string_view xml) {
    auto parsed = ParseXml(xml);
    if (!parsed.root) {
        Log("skin: language file does not parse: " + parsed.error);
        return false;
    }
    std::map<std::string, std::string, std::less<>> texts;
    for (const auto& node : parsed.root->children) {
        if (node->name != "Text") continue;
        auto key = node->Attribute("key");
        if (!key || key->empty()) continue;
        auto value = node->Attribute("value");
        texts[std::string(*key)] = value ? std::string(*value) : node->text;
    }
    std::lock_guard lock(textMutex_);
    texts_ = std::move(texts);
    return true;
}

std::optional<std::string> CResourceManager::Translate(std::string_view key) const {
    std::lock_guard lock(textMutex_);
    auto it = texts_.find(key);
    if (it == texts_.end()) return std::nullopt;
    return it->second;
}

void CResourceManager::ReloadText() {
    CPaintManagerUI::ReloadAllTexts();
}

}  // namespace korvan::skin
