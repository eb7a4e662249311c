#include "skin/qt/WindowAttributes.h"

#include "skin/AttributeValues.h"
#include "skin/Markup.h"
#include "skin/ResourceManager.h"
#include "skin/Window.h"

namespace korvan::skin::qt {

WindowAttributes ReadWindowAttributes(WindowImplBase& window) {
    WindowAttributes out;
    std::string source = window.GetSkinFile();
    auto first = source.find_first_not_of(" \t\r\n");
    std::string text;
    if (first != std::string::npos && source[first] == '<') {
        text = std::move(source);
    } else if (auto content = CResourceManager::GetInstance().ReadFile(source)) {
        text = std::move(*content);
    } else {
        return out;
    }
    auto parsed = ParseXml(text);
    if (!parsed.root || parsed.root->name != "Window") return out;
    const XmlNode& root = *parsed.root;
    if (auto caption = root.Attribute("caption")) out.caption = ParseRect(*caption);
    if (auto round = root.Attribute("roundcorner"))
        out.roundCorner = ParseSize(*round).value_or(Size{});
    if (auto color = root.Attribute("defaultfontcolor")) {
        out.defaultTextColor = ParseColor(*color).value_or(out.defaultTextColor);
    }
    if (auto color = root.Attribute("disabledfontcolor")) {
        out.disabledTextColor = ParseColor(*color).value_or(out.disabledTextColor);
    }
    return out;
}

bool InCaption(const WindowAttributes& attributes, Point point, Size client, int dpi) {
    if (!attributes.caption) return false;
    const Rect& c = *attributes.caption;
    auto s = [dpi](int v) { return v * dpi / 96; };
    Rect strip{s(c.left), s(c.top), client.cx - s(c.right), s(c.bottom)};
    return strip.Contains(point);
}

}  // namespace korvan::skin::qt
