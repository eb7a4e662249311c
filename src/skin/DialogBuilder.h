#pragma once
// CDialogBuilder builds a control tree from a layout file (or XML text). Elements name control
// classes; the callback is asked first (custom element names, or whole sub-layouts built with a
// nested builder), then the control factory. <Include source="file.xml" count="n"/> builds a
// sub-layout in place. A root <Window> element carries window attributes (size, caption...) and
// may hold <Font>, <Style> and <Default> elements for that window before its one root control.
// A layout that does not parse, or names an element nobody can create, gives no tree and a log
// line saying why. An attribute no control knows is logged once per layout and kept as text.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "skin/Control.h"

namespace korvan::skin {

struct XmlNode;
class CPaintManagerUI;

class IDialogBuilderCallback {
  public:
    virtual ~IDialogBuilderCallback() = default;
    // A control for the element name, or null to leave it to the factory.
    virtual std::unique_ptr<CControlUI> CreateControl(std::string_view className) = 0;
};

class CDialogBuilder {
  public:
    // `source` is a skin-relative file name, or XML text when it starts with '<'. Window
    // attributes, fonts and styles of a root <Window> go to `manager` when given.
    std::unique_ptr<CControlUI> Create(std::string_view source,
                                       IDialogBuilderCallback* callback = nullptr,
                                       CPaintManagerUI* manager = nullptr);
    // The root <Window>'s attributes of the last build.
    const std::map<std::string, std::string, std::less<>>& WindowAttributes() const {
        return windowAttributes_;
    }
    // Why the last build gave no tree ("" after success).
    const std::string& GetLastError() const { return error_; }

    // Nesting bound for sub-layouts (a layout including itself ends here).
    static constexpr int kMaxIncludeDepth = 16;

  private:
    std::unique_ptr<CControlUI> Build(std::string_view source, int depth);
    std::unique_ptr<CControlUI> BuildNode(const XmlNode& node, int depth);
    bool BuildChildren(const XmlNode& node, CControlUI& control, int depth);
    void ApplyWindowElement(const XmlNode& window, bool topLevel);
    bool Fail(std::string why);

    IDialogBuilderCallback* callback_ = nullptr;
    CPaintManagerUI* manager_ = nullptr;
    std::string sourceName_;
    std::map<std::string, std::string, std::less<>> windowAttributes_;
    std::string error_;
    int built_ = 0;
    std::set<std::string, std::less<>> unknownSeen_;
};

}  // namespace korvan::skin
