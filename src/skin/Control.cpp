/*
 * Implements CControlUI, the base of every skin control, and its attribute parsing. SetAttribute
 * tries a static name-to-setter table, then the image slot names, then the state and part colour
 * names, and keeps any other name as a custom attribute. Every change is sent to the owning
 * CPaintManagerUI through ReportChange, as a repaint, a layout or a text change, and nothing is
 * reported while the control has no manager. Input events go through DoEvent and climb through
 * PassToParent to each parent, then to the manager's OnUnhandledEvent. Key texts, tooltips,
 * tooltip titles and prompt texts are translated when read, falling back to the stored string.
 */
#include "skin/Control.h"

#include <unordered_map>

#include "platform/DebugLog.h"
#include "skin/AttributeValues.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"

namespace korvan::skin {

namespace {

// Only membership counts: the mapped bool is never read, so a name is an image slot exactly when
// it is a key here. Names must match exactly, case included.
bool IsImageSlot(std::string_view name) {
    static const std::unordered_map<std::string_view, bool> kSlots = {
        {"bkimage", true},
        {"normalimage", true},
        {"hotimage", true},
        {"pushedimage", true},
        {"focusedimage", true},
        {"disabledimage", true},
        {"selectedimage", true},
        {"selectedhotimage", true},
        {"selectedpushedimage", true},
        {"selecteddisabledimage", true},
        {"foreimage", true},
        {"hotforeimage", true},
        {"selectedforeimage", true},
        {"thumbimage", true},
        {"thumbhotimage", true},
        {"thumbpushedimage", true},
        {"disabledforeimage", true},
    };
    return kSlots.contains(name);
}

using Setter = bool (*)(CControlUI&, std::string_view);

// "<state><part>" and part colour attribute names, for parsing them once.
struct NamedColor {
    // Picks which fields mean something: state and part for "<state><part>" names, partColor for
    // the four part-colour names; the unused ones stay value-initialised.
    bool isState;
    ColorState state;
    ColorPart part;
    PartColor partColor;
};

// Built once on first use by the lambda, then shared read-only. It holds 7 states × 3 parts = 21
// composed names plus 4 part-colour names, 25 in all; e.g. "hot" + "bkcolor" gives "hotbkcolor" →
// {Hot, Bk}.
const std::unordered_map<std::string, NamedColor>& ColorAttributes() {
    static const std::unordered_map<std::string, NamedColor> table = [] {
        std::unordered_map<std::string, NamedColor> t;
        const std::pair<const char*, ColorState> states[] = {
            {"disabled", ColorState::Disabled},
            {"selectedpushed", ColorState::SelectedPushed},
            {"selectedhot", ColorState::SelectedHot},
            {"selected", ColorState::Selected},
            {"pushed", ColorState::Pushed},
            {"hot", ColorState::Hot},
            {"focused", ColorState::Focused},
        };
        const std::pair<const char*, ColorPart> parts[] = {{"bkcolor", ColorPart::Bk},
                                                           {"textcolor", ColorPart::Text},
                                                           {"bordercolor", ColorPart::Border}};
        for (const auto& [stateName, state] : states) {
            for (const auto& [partName, part] : parts) {
                // Keys are whole names, so "selected" and "selectedpushed" never clash despite the
                // shared prefix, and the order of the states array does not matter.
                t[std::string(stateName) + partName] = NamedColor{true, state, part, {}};
            }
        }
        const std::pair<const char*, PartColor> extra[] = {
            {"forecolor", PartColor::Fore},
            {"thumbcolor", PartColor::Thumb},
            {"scrollbarcolor", PartColor::ScrollBar},
            {"prompttextcolor", PartColor::PromptText}};
        for (const auto& [name, part] : extra) t[name] = NamedColor{false, {}, {}, part};
        return t;
    }();
    return table;
}

// The With* helpers serve the setter table. A value that does not parse is logged and the field
// keeps its value, and they return true either way because the name itself was recognised. apply
// runs only with a parsed value.
template <typename F>
bool WithInt(CControlUI& c, std::string_view name, std::string_view v, F apply) {
    auto n = ParseInt(v);
    if (!n) {
        ReportBadAttribute(c, name, v);
        return true;
    }
    apply(*n);
    return true;
}

template <typename F>
bool WithBool(CControlUI& c, std::string_view name, std::string_view v, F apply) {
    auto b = ParseBool(v);
    if (!b) {
        ReportBadAttribute(c, name, v);
        return true;
    }
    apply(*b);
    return true;
}

template <typename F>
bool WithColor(CControlUI& c, std::string_view name, std::string_view v, F apply) {
    auto color = ParseColor(v);
    if (!color) {
        ReportBadAttribute(c, name, v);
        return true;
    }
    apply(*color);
    return true;
}

template <typename F>
bool WithRect(CControlUI& c, std::string_view name, std::string_view v, F apply) {
    auto r = ParseRect(v);
    if (!r) {
        ReportBadAttribute(c, name, v);
        return true;
    }
    apply(*r);
    return true;
}

}  // namespace

// Accepts three spellings; for base "Control" these are "Control", "ControlUI" and "CControlUI".
// Matching is case-sensitive, so "control" or "CControl" fail.
bool ClassNameMatches(std::string_view asked, std::string_view base) {
    if (asked == base) return true;
    // The size tests come first, so each substr stays inside asked.
    if (asked.size() == base.size() + 2 && asked.substr(0, base.size()) == base &&
        asked.substr(base.size()) == "UI")
        return true;
    return asked.size() == base.size() + 3 && asked.front() == 'C' &&
           asked.substr(1, base.size()) == base && asked.substr(base.size() + 1) == "UI";
}

// Silent unless debug logging is on. The message says the default was kept, which is what the
// With* helpers do.
void ReportBadAttribute(const CControlUI& control, std::string_view name, std::string_view value) {
    if (!platform::DebugEnabled()) return;
    platform::DebugOutput("skin: bad value '" + std::string(value) + "' for attribute '" +
                          std::string(name) + "' of control '" + control.GetName() + "' (" +
                          std::string(control.GetClass()) + "); default kept");
}

CControlUI::CControlUI() = default;

// A control that was never given a manager skips this call.
CControlUI::~CControlUI() {
    if (manager_ != nullptr) manager_->ForgetControl(this);
}

std::string_view CControlUI::GetClass() const {
    return "Control";
}

bool CControlUI::IsClass(std::string_view className) const {
    return ClassNameMatches(className, "Control");
}

// Parent and manager are stored before InitControls runs, so the init pass sees the control
// already linked. With init false, or a null manager when leaving a tree, only the links change.
void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    parent_ = parent;
    manager_ = manager;
    if (init && manager != nullptr) manager->InitControls(this, parent);
}

// A leaf can only match itself; CContainerUI overrides this to visit its children.
CControlUI* CControlUI::FindControl(const std::function<bool(CControlUI&)>& match) {
    return match(*this) ? this : nullptr;
}

// The old name is moved out and handed to RenameControl, so the manager is told both names.
// Setting the same name again reports nothing.
void CControlUI::SetName(std::string name) {
    if (name == name_) return;
    std::string old = std::move(name_);
    name_ = std::move(name);
    if (manager_ != nullptr) manager_->RenameControl(this, old);
}

// Only non-empty key texts are translated, and a key with no translation shows as the raw key.
// Text set through SetText comes back unchanged.
std::string CControlUI::GetText() const {
    if (text_.empty() || !textIsKey_) return text_;
    auto translated = CResourceManager::GetInstance().Translate(text_);
    return translated ? *translated : text_;
}

// The text and the key flag both count, so setting the same string as a key after it was plain
// text still reports a change.
void CControlUI::AssignText(std::string text, bool isKey) {
    if (text == text_ && isKey == textIsKey_) return;
    text_ = std::move(text);
    textIsKey_ = isKey;
    TextChanged();
}

// Unlike the text, the tooltip is always looked up as a language key, and the stored string is the
// fallback. The tooltip title and the prompt text are read the same way.
std::string CControlUI::GetToolTip() const {
    if (tooltip_.empty()) return tooltip_;
    auto translated = CResourceManager::GetInstance().Translate(tooltip_);
    return translated ? *translated : tooltip_;
}

void CControlUI::SetToolTip(std::string tooltip) {
    tooltip_ = std::move(tooltip);
    Invalidate();
}

std::string CControlUI::GetToolTipTitle() const {
    if (tooltipTitle_.empty()) return tooltipTitle_;
    auto translated = CResourceManager::GetInstance().Translate(tooltipTitle_);
    return translated ? *translated : tooltipTitle_;
}

void CControlUI::SetToolTipTitle(std::string title) {
    tooltipTitle_ = std::move(title);
}

// The nearest name wins. For a button inside a layout with virtualwnd "a", itself inside one with
// "b", the result is "a".
std::string CControlUI::GetVirtualWnd() const {
    for (const CControlUI* c = this; c != nullptr; c = c->parent_) {
        if (!c->virtualWnd_.empty()) return c->virtualWnd_;
    }
    return {};
}

// Effective visibility is visible_ && internVisible_. Under a hidden ancestor, changing the own
// flag stores it but reports nothing and asks for no relayout; e.g. hiding a control on an
// unselected tab page changes nothing on screen now.
void CControlUI::SetVisible(bool visible) {
    if (visible_ == visible) return;
    bool wasVisible = IsVisible();
    visible_ = visible;
    if (wasVisible != IsVisible()) {
        if (manager_ != nullptr) {
            // The focus does not stay on a control that just became invisible.
            if (!IsVisible() && manager_->GetFocus() == this) manager_->SetFocus(nullptr);
            manager_->ReportChange(*this, ControlChange::VisibilityChanged);
        }
        // A visibility change can move siblings, so the parent's layout is requested, not just
        // this control's.
        NeedParentUpdate();
    }
}

// Same focus handling and change report as SetVisible, but no relayout is requested.
void CControlUI::SetInternVisible(bool visible) {
    if (internVisible_ == visible) return;
    bool wasVisible = IsVisible();
    internVisible_ = visible;
    if (wasVisible != IsVisible() && manager_ != nullptr) {
        if (!IsVisible() && manager_->GetFocus() == this) manager_->SetFocus(nullptr);
        manager_->ReportChange(*this, ControlChange::VisibilityChanged);
    }
}

// Any disabled ancestor makes this false, whatever this control's own flag says.
bool CControlUI::IsEnabled() const {
    for (const CControlUI* c = this; c != nullptr; c = c->parent_) {
        if (!c->enabled_) return false;
    }
    return true;
}

// Re-enabling leaves the focus alone. Disabling clears it only when it sits on this control or
// inside its subtree.
void CControlUI::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled && manager_ != nullptr) {
        // The focus may sit anywhere inside the subtree that just went dark.
        for (const CControlUI* c = manager_->GetFocus(); c != nullptr; c = c->parent_) {
            // Reaching this control means the focus holder is this control or one of its
            // descendants.
            if (c == this) {
                manager_->SetFocus(nullptr);
                break;
            }
        }
    }
    Invalidate();
}

void CControlUI::SetFocus() {
    if (manager_ != nullptr) manager_->SetFocus(this);
}

// Reads enabled_ on each control directly, which gives the same answer as IsEnabled in one walk.
// Ancestors must let the mouse through to children (mouseChildEnabled_) but need not be
// mouse-enabled themselves.
bool CControlUI::AcceptsUserInput() const {
    if (!IsVisible() || !enabled_ || !mouseEnabled_) return false;
    for (const CControlUI* p = parent_; p != nullptr; p = p->parent_) {
        if (!p->IsVisible() || !p->enabled_ || !p->mouseChildEnabled_) return false;
    }
    return true;
}

void CControlUI::SetBkColor(Color c) {
    colors_.bk = c;
    Invalidate();
}
void CControlUI::SetBorderColor(Color c) {
    colors_.border = c;
    Invalidate();
}
void CControlUI::SetBorderSize(int size) {
    colors_.borderSize = size;
    Invalidate();
}
void CControlUI::SetTextColor(Color c) {
    colors_.text = c;
    Invalidate();
}
void CControlUI::SetDisabledTextColor(Color c) {
    colors_.disabledText = c;
    Invalidate();
}

// State colours live in one flat array indexed state * kColorParts + part. E.g. Hot (5) with Text
// (1) gives 5 * 3 + 1 = 16, and the last pair, Focused with Border, gives 20 of the 21 slots. A
// pair never set reads as nullopt.
std::optional<Color> CControlUI::GetStateColor(ColorState state, ColorPart part) const {
    return stateColors_[static_cast<std::size_t>(state) * kColorParts +
                        static_cast<std::size_t>(part)];
}

void CControlUI::SetStateColor(ColorState state, ColorPart part, std::optional<Color> color) {
    stateColors_[static_cast<std::size_t>(state) * kColorParts + static_cast<std::size_t>(part)] =
        color;
    Invalidate();
}

std::optional<Color> CControlUI::GetPartColor(PartColor part) const {
    return partColors_[static_cast<std::size_t>(part)];
}

void CControlUI::SetPartColor(PartColor part, std::optional<Color> color) {
    partColors_[static_cast<std::size_t>(part)] = color;
    Invalidate();
}

std::string CControlUI::GetPromptText() const {
    if (prompt_.empty()) return prompt_;
    auto translated = CResourceManager::GetInstance().Translate(prompt_);
    return translated ? *translated : prompt_;
}

std::string CControlUI::GetImage(std::string_view slot) const {
    auto it = images_.find(slot);
    return it == images_.end() ? std::string() : it->second;
}

// An empty description removes the slot, so GetImage returns "" for it and Images() no longer
// lists it. Setting the stored value again changes nothing and repaints nothing.
void CControlUI::SetImage(std::string_view slot, std::string description) {
    auto it = images_.find(slot);
    if (it != images_.end() && it->second == description) return;
    if (description.empty()) {
        if (it != images_.end()) images_.erase(it);
    } else {
        images_[std::string(slot)] = std::move(description);
    }
    Invalidate();
}

// Negative sizes are ignored without a log line. A change asks for the parent's layout, since the
// parent places this control.
void CControlUI::SetFixedWidth(int cx) {
    if (cx < 0) return;
    geometry_.fixedWidth = cx;
    NeedParentUpdate();
}
void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0) return;
    geometry_.fixedHeight = cy;
    NeedParentUpdate();
}
void CControlUI::SetMinWidth(int cx) {
    if (cx < 0) return;
    geometry_.minWidth = cx;
    NeedParentUpdate();
}
void CControlUI::SetMaxWidth(int cx) {
    if (cx < 0) return;
    geometry_.maxWidth = cx;
    NeedParentUpdate();
}
void CControlUI::SetMinHeight(int cy) {
    if (cy < 0) return;
    geometry_.minHeight = cy;
    NeedParentUpdate();
}
void CControlUI::SetMaxHeight(int cy) {
    if (cy < 0) return;
    geometry_.maxHeight = cy;
    NeedParentUpdate();
}
void CControlUI::SetPadding(const Rect& padding) {
    geometry_.padding = padding;
    NeedParentUpdate();
}
void CControlUI::SetFloat(bool floating) {
    geometry_.floating = floating;
    NeedParentUpdate();
}
void CControlUI::SetFloatPos(const Rect& pos) {
    geometry_.floatPos = pos;
    NeedParentUpdate();
}

// Lookup order is the setter table, then image slot names, then the colour names, and only then a
// custom attribute. Every recognised name returns true even when its value is rejected, so false
// means the name itself is unknown.
bool CControlUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = CControlUI;
    // Built once and shared by all controls. Each entry is a captureless lambda converted to the
    // Setter pointer; being defined inside a member function, the lambdas may touch private
    // fields.
    static const std::unordered_map<std::string_view, Setter> kSetters = {
        {"name",
         [](C& c, std::string_view v) {
             c.SetName(std::string(v));
             return true;
         }},
        {"text",
         [](C& c, std::string_view v) {
             c.SetTextKey(std::string(v));
             return true;
         }},
        {"tooltip",
         [](C& c, std::string_view v) {
             c.SetToolTip(std::string(v));
             return true;
         }},
        {"tooltiptitle",
         [](C& c, std::string_view v) {
             c.SetToolTipTitle(std::string(v));
             return true;
         }},
        {"prompttext",
         [](C& c, std::string_view v) {
             c.prompt_ = std::string(v);
             c.Invalidate();
             return true;
         }},
        {"cursor",
         [](C& c, std::string_view v) {
             c.cursor_ = std::string(v);
             return true;
         }},
        {"userdata",
         [](C& c, std::string_view v) {
             c.SetUserData(std::string(v));
             return true;
         }},
        {"virtualwnd",
         [](C& c, std::string_view v) {
             c.SetVirtualWnd(std::string(v));
             return true;
         }},
        {"tag",
         [](C& c, std::string_view v) {
             // The parsed int is converted to uintptr_t, so a negative tag wraps around; e.g. -1
             // becomes the largest uintptr_t.
             return WithInt(c, "tag", v, [&](int n) { c.SetTag(static_cast<std::uintptr_t>(n)); });
         }},
        {"visible",
         [](C& c, std::string_view v) {
             return WithBool(c, "visible", v, [&](bool b) { c.SetVisible(b); });
         }},
        {"enabled",
         [](C& c, std::string_view v) {
             return WithBool(c, "enabled", v, [&](bool b) { c.SetEnabled(b); });
         }},
        {"mouse",
         [](C& c, std::string_view v) {
             return WithBool(c, "mouse", v, [&](bool b) { c.SetMouseEnabled(b); });
         }},
        {"mousechild",
         [](C& c, std::string_view v) {
             return WithBool(c, "mousechild", v, [&](bool b) { c.SetMouseChildEnabled(b); });
         }},
        {"keyboard",
         [](C& c, std::string_view v) {
             return WithBool(c, "keyboard", v, [&](bool b) { c.SetKeyboardEnabled(b); });
         }},
        {"menu",
         [](C& c, std::string_view v) {
             return WithBool(c, "menu", v, [&](bool b) { c.SetContextMenuUsed(b); });
         }},
        {"groupscope",
         [](C& c, std::string_view v) {
             return WithBool(c, "groupscope", v, [&](bool b) { c.SetGroupScope(b); });
         }},
        {"float",
         [](C& c, std::string_view v) {
             return WithBool(c, "float", v, [&](bool b) { c.SetFloat(b); });
         }},
        {"width",
         [](C& c, std::string_view v) {
             return WithInt(c, "width", v, [&](int n) { c.SetFixedWidth(n); });
         }},
        {"height",
         [](C& c, std::string_view v) {
             return WithInt(c, "height", v, [&](int n) { c.SetFixedHeight(n); });
         }},
        {"minwidth",
         [](C& c, std::string_view v) {
             return WithInt(c, "minwidth", v, [&](int n) { c.SetMinWidth(n); });
         }},
        {"maxwidth",
         [](C& c, std::string_view v) {
             return WithInt(c, "maxwidth", v, [&](int n) { c.SetMaxWidth(n); });
         }},
        {"minheight",
         [](C& c, std::string_view v) {
             return WithInt(c, "minheight", v, [&](int n) { c.SetMinHeight(n); });
         }},
        {"maxheight",
         [](C& c, std::string_view v) {
             return WithInt(c, "maxheight", v, [&](int n) { c.SetMaxHeight(n); });
         }},
        {"pos",
         [](C& c, std::string_view v) {
             // "pos" sets the float position and the fixed size together. A negative Width() or
             // Height() leaves that fixed size as it was.
             return WithRect(c, "pos", v, [&](const Rect& r) {
                 c.SetFloatPos(r);
                 if (r.Width() >= 0) c.SetFixedWidth(r.Width());
                 if (r.Height() >= 0) c.SetFixedHeight(r.Height());
             });
         }},
        {"padding",
         [](C& c, std::string_view v) {
             return WithRect(c, "padding", v, [&](const Rect& r) { c.SetPadding(r); });
         }},
        {"bkcolor",
         [](C& c, std::string_view v) {
             return WithColor(c, "bkcolor", v, [&](Color k) { c.SetBkColor(k); });
         }},
        {"bkcolor2",
         [](C& c, std::string_view v) {
             return WithColor(c, "bkcolor2", v, [&](Color k) { c.colors_.bk2 = k; });
         }},
        {"bordercolor",
         [](C& c, std::string_view v) {
             return WithColor(c, "bordercolor", v, [&](Color k) { c.SetBorderColor(k); });
         }},
        {"focusbordercolor",
         [](C& c, std::string_view v) {
             return WithColor(c, "focusbordercolor", v,
                              [&](Color k) { c.colors_.focusBorder = k; });
         }},
        {"textcolor",
         [](C& c, std::string_view v) {
             return WithColor(c, "textcolor", v, [&](Color k) { c.SetTextColor(k); });
         }},
        {"disabledtextcolor",
         [](C& c, std::string_view v) {
             return WithColor(c, "disabledtextcolor", v,
                              [&](Color k) { c.SetDisabledTextColor(k); });
         }},
        {"bordersize",
         [](C& c, std::string_view v) {
             return WithInt(c, "bordersize", v, [&](int n) { c.SetBorderSize(n); });
         }},
        {"borderround",
         [](C& c, std::string_view v) {
             // "borderround" parses a size rather than a rectangle. A bad value is logged and the
             // previous radius stays.
             auto s = ParseSize(v);
             if (!s)
                 ReportBadAttribute(c, "borderround", v);
             else
                 c.colors_.borderRound = *s;
             return true;
         }},
        {"style",
         [](C& c, std::string_view v) {
             // The style name is recorded even when no style of that name is found. A found
             // style's attributes are applied at once, in list order, over what was set before,
             // and later SetAttribute calls override them.
             c.style_ = std::string(v);
             std::optional<std::string> list = CPaintManagerUI::FindStyle(c.manager_, v);
             if (!list) {
                 platform::DebugOutput("skin: unknown style '" + std::string(v) + "'");
             } else {
                 c.ApplyAttributeList(*list);
             }
             return true;
         }},
    };
    auto it = kSetters.find(name);
    if (it != kSetters.end()) return it->second(*this, value);
    // Any value is accepted for an image slot and stored as written; only an empty value means
    // something on its own: it clears the slot.
    if (IsImageSlot(name)) {
        SetImage(name, std::string(value));
        return true;
    }
    const auto& colors = ColorAttributes();
    // The colour table is keyed by std::string, so the name is copied for the lookup.
    if (auto named = colors.find(std::string(name)); named != colors.end()) {
        auto color = ParseColor(value);
        if (!color) {
            ReportBadAttribute(*this, name, value);
        } else if (named->second.isState) {
            SetStateColor(named->second.state, named->second.part, *color);
        } else {
            SetPartColor(named->second.partColor, *color);
        }
        return true;
    }
    // Unknown names are stored as written, the latest value winning, and can be read back through
    // GetCustomAttribute.
    KeepCustom(name, value);
    return false;
}

void CControlUI::KeepCustom(std::string_view name, std::string_view value) {
    custom_[std::string(name)] = std::string(value);
}

// A list that does not parse is rejected whole, so none of its pairs is applied. Pairs apply in
// order, so a name given twice ends with its last value.
void CControlUI::ApplyAttributeList(std::string_view list) {
    auto pairs = ParseAttributeList(list);
    if (!pairs) {
        platform::DebugOutput("skin: malformed attribute list '" + std::string(list) + "'");
        return;
    }
    for (const auto& [k, v] : *pairs) {
        if (k == "style") continue;  // a style never pulls in another: no cycles
        SetAttribute(k, v);
    }
}

std::optional<std::string> CControlUI::GetCustomAttribute(std::string_view name) const {
    auto it = custom_.find(name);
    if (it == custom_.end()) return std::nullopt;
    return it->second;
}

// Timer, focus and hover events are handled here and never climb. A ContextMenu climbs unless this
// control uses menus and has a manager, and every other input event climbs untouched.
void CControlUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEvent::Timer:
            Notify(notify::kTimer, event.wParam, event.lParam);
            return;
        case UIEvent::SetFocus:
            focused_ = true;
            Invalidate();
            return;
        case UIEvent::KillFocus:
            focused_ = false;
            Invalidate();
            return;
        case UIEvent::MouseEnter:
            Notify(notify::kMouseEnter);
            return;
        case UIEvent::MouseLeave:
            Notify(notify::kMouseLeave);
            return;
        case UIEvent::ContextMenu:
            // The notification carries the clicked point, and the event stops here, so ancestors
            // with "menu" do not send a second one.
            if (contextMenu_ && manager_ != nullptr) {
                TNotifyUI msg;
                msg.sType = std::string(notify::kMenu);
                msg.pSender = this;
                msg.ptMouse = event.ptMouse;
                manager_->SendNotify(msg);
                return;
            }
            break;
        default:
            break;
    }
    PassToParent(event);
}

// Non-input events stop here even when passed on. At the root the manager gets the event, and a
// control with neither parent nor manager drops it.
void CControlUI::PassToParent(TEventUI& event) {
    if (!IsInputEvent(event.Type)) return;
    if (parent_ != nullptr) {
        parent_->DoEvent(event);
    } else if (manager_ != nullptr) {
        manager_->OnUnhandledEvent(event);
    }
}

// The timestamp stays 0 when no message loop is installed.
void CControlUI::SendInput(UIEvent type, Point at, UINT key, unsigned keyState, int wheelDelta) {
    TEventUI event;
    event.Type = type;
    event.pSender = this;
    event.ptMouse = at;
    event.key = key;
    event.keyState = keyState;
    event.wheelDelta = wheelDelta;
    if (IMessageLoop* loop = CPaintManagerUI::GetMessageLoop()) event.dwTimestamp = loop->Now();
    DoEvent(event);
}

// The base action does nothing beyond reporting whether the control could act: visible and
// enabled, ancestors included.
bool CControlUI::Activate() {
    return IsVisible() && IsEnabled();
}

// Focus moves only to keyboard-enabled controls, and it moves before Activate runs. The result is
// Activate's, so a control that took the focus can still return false.
bool CControlUI::UserClick() {
    if (!AcceptsUserInput()) return false;
    if (manager_ != nullptr && keyboardEnabled_) manager_->SetFocus(this);
    return Activate();
}

// Returns true once the ContextMenu event is sent, whether or not any control in the chain sends a
// "menu" notification.
bool CControlUI::UserRightClick(Point at) {
    if (!AcceptsUserInput()) return false;
    SendInput(UIEvent::ContextMenu, at);
    return true;
}

// Only entering is checked. A leave is always delivered, so a control disabled or hidden while
// hovered still gets its MouseLeave.
bool CControlUI::UserHover(bool entered) {
    if (entered && !AcceptsUserInput()) return false;
    TEventUI event;
    event.Type = entered ? UIEvent::MouseEnter : UIEvent::MouseLeave;
    event.pSender = this;
    DoEvent(event);
    return true;
}

// Requests a repaint only; size and placement changes go through NeedUpdate or NeedParentUpdate.
void CControlUI::Invalidate() {
    if (manager_ != nullptr) manager_->ReportChange(*this, ControlChange::Invalidated);
}

void CControlUI::NeedUpdate() {
    if (manager_ != nullptr) manager_->ReportChange(*this, ControlChange::LayoutChanged);
}

// At the root there is no parent, so the control's own layout is reported instead.
void CControlUI::NeedParentUpdate() {
    if (manager_ == nullptr) return;
    manager_->ReportChange(parent_ != nullptr ? *parent_ : *this, ControlChange::LayoutChanged);
}

// Without a manager the notification is dropped.
void CControlUI::Notify(std::string_view type, WPARAM wParam, LPARAM lParam) {
    if (manager_ != nullptr) manager_->SendNotify(this, type, wParam, lParam);
}

void CControlUI::TextChanged() {
    if (manager_ != nullptr) manager_->ReportChange(*this, ControlChange::TextChanged);
}

}  // namespace korvan::skin
