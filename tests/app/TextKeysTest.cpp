// Every text a person can see has an English and a Simplified Chinese entry: the texts and
// tooltips of every shipped layout, the keys the code sets, and the names of the languages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "skin/Markup.h"
#include "storage/SharedFiles.h"

namespace korvan::app {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = KORVAN_SOURCE_DIR;
const fs::path kSkin = kSource / "data/skin";
// Texts of layouts that are names or numbers, not words: shown as they stand in every language.
const std::set<std::string> kUntranslated = {"KORVAN K7", "1", "2", "3", "4"};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::unique_ptr<skin::XmlNode> Parse(const fs::path& file) {
    auto parsed = skin::ParseXml(ReadAll(file));
    EXPECT_NE(parsed.root, nullptr) << file << ": " << parsed.error;
    return std::move(parsed.root);
}

std::map<std::string, std::string> KeysOf(const fs::path& languageFile) {
    std::map<std::string, std::string> keys;
    auto root = Parse(languageFile);
    if (!root) return keys;
    for (const auto& node : root->children) {
        if (node->name != "Text") continue;
        const std::string key = node->AttributeOr("key", "");
        // A key written twice shows only one of its texts, and nobody sees which.
        EXPECT_FALSE(keys.contains(key)) << key << " twice in " << languageFile.filename();
        keys[key] = node->AttributeOr("value", node->text);
    }
    return keys;
}

// Text, tooltip and prompt attributes (keys) and control names of a layout tree.
void Walk(const skin::XmlNode& node, const fs::path& file, std::map<std::string, std::string>& keys,
          std::set<std::string>& names) {
    for (const auto& [attribute, value] : node.attributes) {
        if (attribute == "name") names.insert(value);
        if ((attribute == "text" || attribute == "tooltip" || attribute == "prompttext") &&
            !value.empty() && !kUntranslated.contains(value))
            keys.emplace(value, file.lexically_relative(kSource).string());
    }
    for (const auto& child : node.children) Walk(*child, file, keys, names);
}

TEST(TextKeysTest, EveryShownKeyHasBothLanguages) {
    const auto english = KeysOf(kSkin / "lang/English.xml");
    const auto chinese = KeysOf(kSkin / "lang/SimplifiedChinese.xml");
    ASSERT_FALSE(english.empty());

    // Where each key is used, for the failure message.
    std::map<std::string, std::string> used;
    std::set<std::string> controlNames;
    std::vector<fs::path> layouts = {kSkin / "menu.xml"};
    for (const auto& entry : fs::recursive_directory_iterator(kSkin / "XML"))
        if (entry.path().extension() == ".xml") layouts.push_back(entry.path());
    for (const fs::path& layout : layouts) {
        if (auto root = Parse(layout)) Walk(*root, layout, used, controlNames);
    }
    EXPECT_TRUE(used.contains("msg_confirm_text")) << "the dialogs' layouts were read";

    // Keys in the code: literals handed to the text setters, and literals shaped like keys
    // ("..._text", "..._tip", "..._title") that name no control.
    const std::regex setter(R"re((?:SetTextKey|SetToolTip|MsgText)\("([^"]+)"\))re");
    const std::regex shaped(R"re("([A-Za-z][A-Za-z0-9]*(?:_[A-Za-z0-9]+)*_(?:text|tip|title))")re");
    // A file dialog shows its title as given: a literal there would show a key, not a text.
    const std::regex untranslatedTitle(R"re(Choose(?:Open|Save)\(\s*")re");
    for (const char* folder : {"src/app", "src/devices", "src/panels", "src/audiolight"}) {
        if (!fs::exists(kSource / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            const std::string code = ReadAll(entry.path());
            const std::string where = entry.path().lexically_relative(kSource).string();
            for (std::sregex_iterator it(code.begin(), code.end(), setter), end; it != end; ++it)
                used.emplace((*it)[1].str(), where);
            EXPECT_FALSE(std::regex_search(code, untranslatedTitle))
                << where << " titles a file dialog with an untranslated key";
            for (std::sregex_iterator it(code.begin(), code.end(), shaped), end; it != end; ++it)
                if (!controlNames.contains((*it)[1].str())) used.emplace((*it)[1].str(), where);
        }
    }
    for (const auto& language :
         storage::ReadLanguages(kSource / "data/DefaultData" / storage::kLanguageFileName))
        used.emplace(language.textKey, "Language.config");

    for (const auto& [key, where] : used) {
        EXPECT_TRUE(english.contains(key)) << key << " (" << where << ") has no English text";
        EXPECT_TRUE(chinese.contains(key)) << key << " (" << where << ") has no Chinese text";
    }
    // Both files name the same keys, each with a text.
    for (const auto& [key, text] : english) {
        EXPECT_TRUE(chinese.contains(key)) << key << " is only in English";
        EXPECT_FALSE(text.empty()) << key;
    }
    for (const auto& [key, text] : chinese) {
        EXPECT_TRUE(english.contains(key)) << key << " is only in Chinese";
        EXPECT_FALSE(text.empty()) << key;
    }
}

}  // namespace
}  // namespace korvan::app
