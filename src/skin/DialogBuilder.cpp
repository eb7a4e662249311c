/*
 * Turns layout XML, given as text or read as a file, into an owned control tree. Create resets the
 * per-build state and calls Build, which parses the XML and unwraps a root <Window>. Build then
 * hands the control element to BuildNode. BuildNode and BuildChildren recurse, and an Include
 * calls Build again one level deeper. Each failure goes through Fail and gives null up the whole
 * chain. Only the first reason is kept and logged once by Create.
 */
#include "skin/DialogBuilder.h"

#include <utility>

#include "platform/DebugLog.h"
#include "skin/AttributeValues.h"
#include "skin/Containers.h"
#include "skin/ControlFactory.h"
#include "skin/Markup.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"

namespace korvan::skin {

namespace {

// Guards against layouts that multiply themselves through Include counts.
constexpr int kMaxControls = 100000;
// Upper bound on one Include's count attribute; 0 is allowed and builds nothing.
constexpr int kMaxIncludeCount = 1000;

// Depth of the sub-layout being built on this thread: a builder the callback starts for a
// custom element continues from its caller's depth, so self-containing layouts end in an error.
thread_local int tCallbackDepth = 0;

// Sets the thread's sub-layout depth for the lifetime of the scope and restores the previous value
// on exit, including on early return.
class DepthScope {
  public:
    explicit DepthScope(int depth) : saved_(std::exchange(tCallbackDepth, depth)) {}
    ~DepthScope() { tCallbackDepth = saved_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

  private:
    int saved_;
};

// These elements describe resources rather than controls. They are skipped wherever controls are
// built, even under a control that cannot hold children.
bool IsResourceElement(std::string_view name) {
    return name == "Font" || name == "Style" || name == "Default" || name == "Image";
}

bool LooksLikeXml(std::string_view source) {
    auto first = source.find_first_not_of(" \t\r\n");
    // A three-byte prefix after leading whitespace is stepped over, so text that begins with it is
    // still recognised by its '<'.
    if (first != std::string_view::npos && source.substr(first, 3) == "\xEF\xBB\xBF") {
        first = source.find_first_not_of(" \t\r\n", first + 3);
    }
    return first != std::string_view::npos && source[first] == '<';
}

}  // namespace

// Only the first reason is kept, because callers higher up add their own more general failures
// after it. Returning false lets callers write `return Fail(...)`.
bool CDialogBuilder::Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
}

std::unique_ptr<CControlUI> CDialogBuilder::Create(std::string_view source,
                                                   IDialogBuilderCallback* callback,
                                                   CPaintManagerUI* manager) {
    callback_ = callback;
    manager_ = manager;
    error_.clear();
    windowAttributes_.clear();
    unknownSeen_.clear();
    built_ = 0;
    // Names the source in log lines; XML text gets a fixed label instead of being echoed whole.
    sourceName_ = LooksLikeXml(source) ? std::string("(layout text)") : std::string(source);
    // Starting at the thread's depth lets a builder created inside a callback continue its
    // caller's count. For example, a callback invoked at depth 3 starts its nested Build at 3, not
    // 0.
    auto root = Build(source, tCallbackDepth);
    if (!root) {
        if (error_.empty()) error_ = "no control";
        platform::DebugOutput("CDialogBuilder: " + sourceName_ + ": " + error_);
    }
    return root;
}

std::unique_ptr<CControlUI> CDialogBuilder::Build(std::string_view source, int depth) {
    // An Include at depth 16 still builds; its own Include at depth 17 ends here.
    if (depth > kMaxIncludeDepth) {
        Fail("sub-layouts nested too deeply (" + std::string(source) + ")");
        return nullptr;
    }
    std::string text;
    if (LooksLikeXml(source)) {
        text = std::string(source);
    } else {
        auto content = CResourceManager::GetInstance().ReadFile(source);
        if (!content) {
            Fail("cannot read layout '" + std::string(source) + "'");
            return nullptr;
        }
        text = std::move(*content);
    }
    auto parsed = ParseXml(text);
    if (!parsed.root) {
        Fail("layout does not parse: " + parsed.error);
        return nullptr;
    }
    const XmlNode& root = *parsed.root;
    // A layout without <Window> is just its root control.
    if (root.name != "Window") return BuildNode(root, depth);

    // Only the outermost layout (depth 0) records window attributes and the initial size. Fonts
    // and styles from a <Window> in an included layout still reach the manager.
    ApplyWindowElement(root, depth == 0);
    const XmlNode* controlNode = nullptr;
    for (const auto& child : root.children) {
        if (IsResourceElement(child->name)) continue;
        if (controlNode != nullptr) {
            platform::DebugOutput("CDialogBuilder: " + sourceName_ +
                                  ": only the first control under <Window> is built; '" +
                                  child->name + "' ignored");
            break;
        }
        controlNode = child.get();
    }
    if (controlNode == nullptr) {
        Fail("<Window> holds no control");
        return nullptr;
    }
    return BuildNode(*controlNode, depth);
}

void CDialogBuilder::ApplyWindowElement(const XmlNode& window, bool topLevel) {
    if (topLevel) {
        for (const auto& [k, v] : window.attributes) windowAttributes_[k] = v;
        if (manager_ != nullptr) {
            if (auto size = ParseSize(window.AttributeOr("size", ""))) {
                manager_->SetInitSize(size->cx, size->cy);
            }
        }
    }
    if (manager_ == nullptr) return;
    // Font children go to the font table and every other child to the style table.
    for (const auto& child : window.children) {
        if (child->name == "Font") {
            manager_->Fonts().AddElement(*child);
        } else {
            manager_->Styles().AddElement(*child);
        }
    }
}

std::unique_ptr<CControlUI> CDialogBuilder::BuildNode(const XmlNode& node, int depth) {
    // Counts every node visited, including Include elements and each repeated copy. For example,
    // count="1000" on a 100-control sub-layout reaches the limit.
    if (++built_ > kMaxControls) {
        Fail("layout holds too many controls");
        return nullptr;
    }
    if (node.name == "Include") {
        // The sub-layout is read and parsed again on every visit, and its root is marked as a
        // group scope.
        auto sub = Build(node.AttributeOr("source", ""), depth + 1);
        if (sub) sub->SetGroupScope(true);
        return sub;
    }
    std::unique_ptr<CControlUI> control;
    if (callback_ != nullptr) {
        // While the callback runs, the thread depth is depth + 1, which is what a nested builder
        // started by the callback will read.
        DepthScope scope(depth + 1);
        control = callback_->CreateControl(node.name);
        // Once depth + 1 exceeds the bound, a null from the callback ends the build instead of
        // falling back to the factory.
        if (!control && tCallbackDepth > kMaxIncludeDepth) {
            Fail("sub-layouts nested too deeply ('" + node.name + "')");
            return nullptr;
        }
    }
    if (!control) control = CControlFactory::GetInstance().CreateControl(node.name);
    if (!control) {
        Fail("no control for element '" + node.name + "'");
        return nullptr;
    }
    // Class defaults, then the style, then the element's own attributes: the most specific wins.
    if (auto defaults = CPaintManagerUI::FindClassDefault(manager_, node.name)) {
        control->ApplyAttributeList(*defaults);
    }
    if (auto style = node.Attribute("style")) {
        if (auto list = CPaintManagerUI::FindStyle(manager_, *style)) {
            control->ApplyAttributeList(*list);
            // The style name is recorded only when the style was found and applied.
            control->style_ = std::string(*style);
        } else {
            platform::DebugOutput("CDialogBuilder: " + sourceName_ + ": unknown style '" +
                                  std::string(*style) + "'");
        }
    }
    for (const auto& [k, v] : node.attributes) {
        // "style" was handled above. Attributes the control accepts need no log.
        if (k == "style" || control->SetAttribute(k, v)) continue;
        // Kept as text for custom code; a misspelt attribute shows up here once.
        if (unknownSeen_.insert(k).second) {
            platform::DebugOutput("CDialogBuilder: " + sourceName_ + ": unknown attribute '" + k +
                                  "' (first on '" + node.name + "')");
        }
    }
    // A failure anywhere below discards this control and its built children.
    if (!BuildChildren(node, *control, depth)) return nullptr;
    return control;
}

bool CDialogBuilder::BuildChildren(const XmlNode& node, CControlUI& control, int depth) {
    auto* container = dynamic_cast<CContainerUI*>(&control);
    for (const auto& child : node.children) {
        if (IsResourceElement(child->name)) continue;
        // A resource child is allowed under any element; any other child of a non-container fails
        // the build.
        if (container == nullptr) return Fail("element '" + node.name + "' cannot hold children");
        int count = 1;
        if (child->name == "Include") {
            auto n = ParseInt(child->AttributeOr("count", "1"));
            if (!n || *n < 0 || *n > kMaxIncludeCount) {
                return Fail("bad Include count '" + child->AttributeOr("count", "") + "'");
            }
            count = *n;
        }
        for (int i = 0; i < count; ++i) {
            // Each copy gets the parent's depth here; BuildNode itself adds one for the Include.
            auto sub = BuildNode(*child, depth);
            if (!sub) return false;
            container->Add(std::move(sub));
        }
    }
    return true;
}

}  // namespace korvan::skin
