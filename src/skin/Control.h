#pragma once
// CControlUI, the base of every windowless control in a skin tree: identity (name, class), text
// (only a text marked as a language key shows its translation), tooltip, user data and tag, state
// flags, colours, images, geometry attributes as plain data, styles and free-form attributes.
// Controls talk to their window through the CPaintManagerUI that owns the tree; the User* entry
// points are what the renderer (and tests) call for user input, and they always notify.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skin/UIDefs.h"

namespace korvan::skin {

class CPaintManagerUI;
class CContainerUI;
class CControlUI;

// Events a control receives from its window (as opposed to notifications it sends). Timer,
// focus and hover events concern the control itself; the input events (from ContextMenu on) go
// to the control under the mouse (or holding the focus, for keys) and climb to its parent when
// it does not handle them.
enum class UIEvent {
    Timer,
    SetFocus,
    KillFocus,
    MouseEnter,
    MouseLeave,
    ContextMenu,
    ButtonDown,
    ButtonUp,
    DoubleClick,
    MouseMove,
    RightButtonDown,
    RightButtonUp,
    ScrollWheel,  // wheelDelta: 120 per notch, positive away from the user
    KeyDown,      // key: a vk:: code
};

// True for the events that climb to the parent when unhandled.
constexpr bool IsInputEvent(UIEvent type) {
    return type >= UIEvent::ContextMenu;
}

struct TEventUI {
    UIEvent Type = UIEvent::Timer;
    CControlUI* pSender = nullptr;  // where the event started (input events keep it while climbing)
    std::uint64_t dwTimestamp = 0;
    Point ptMouse;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT key = 0;
    unsigned keyState = 0;  // keystate:: flags
    int wheelDelta = 0;
};

// Text alignment flags of the "align"/"valign" attributes.
namespace align {
inline constexpr unsigned kLeft = 0x0;
inline constexpr unsigned kCenter = 0x1;
inline constexpr unsigned kRight = 0x2;
inline constexpr unsigned kTop = 0x0;
inline constexpr unsigned kVCenter = 0x4;
inline constexpr unsigned kBottom = 0x8;
inline constexpr unsigned kSingleLine = 0x20;
inline constexpr unsigned kEndEllipsis = 0x8000;
}  // namespace align

// Size and placement attributes, in unscaled (96 DPI) pixels. The layout pass fills `pos`.
struct Geometry {
    int fixedWidth = 0;  // 0: take a share of the free space
    int fixedHeight = 0;
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 9999;
    int maxHeight = 9999;
    Rect padding;           // outer margin inside the parent
    bool floating = false;  // placed by `floatPos` inside the parent, outside the flow
    Rect floatPos;          // "pos" attribute: left, top, right, bottom relative to the parent
    Rect pos;               // computed: the control's rectangle in window coordinates (scaled)
};

struct Colors {
    Color bk = 0;
    Color bk2 = 0;
    Color border = 0;
    Color focusBorder = 0;
    Color text = 0;
    Color disabledText = 0;
    int borderSize = 0;
    Size borderRound;
};

// State colours the painter picks from, written "<state><part>" ("hotbkcolor",
// "selectedtextcolor", "disabledbordercolor" ...), parsed once when the attribute is set.
enum class ColorState { Disabled, SelectedPushed, SelectedHot, Selected, Pushed, Hot, Focused };
enum class ColorPart { Bk, Text, Border };
// Colours of a control's parts: "forecolor", "thumbcolor", "scrollbarcolor", "prompttextcolor".
enum class PartColor { Fore, Thumb, ScrollBar, PromptText };

class CControlUI {
  public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // Class name as reported to layouts and lookups ("Control", "Button", ...).
    virtual std::string_view GetClass() const;
    // True when the control is, or derives from, the class of that name (with or without "UI").
    virtual bool IsClass(std::string_view className) const;

    // ---- tree ----
    CControlUI* GetParent() const { return parent_; }
    CPaintManagerUI* GetManager() const { return manager_; }
    // Called when the control enters (or, with null, leaves) a window's tree.
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
    // Visits this control and every descendant in tree order; stop by returning true.
    virtual CControlUI* FindControl(const std::function<bool(CControlUI&)>& match);
    // Called once, when the control first enters a window's tree (its manager is set, its
    // children are in place and its name can be found).
    virtual void DoInit() {}

    // ---- identity and texts ----
    const std::string& GetName() const { return name_; }
    void SetName(std::string name);
    // The text as shown: the translation when the text is marked as a language key.
    virtual std::string GetText() const;
    // The stored text (a key stays a key).
    const std::string& GetTextKey() const { return text_; }
    bool IsTextKey() const { return textIsKey_; }
    // Plain text, shown as it is (user input, names): never translated.
    void SetText(std::string text) { AssignText(std::move(text), false); }
    // A language key, shown translated (the layout's text attribute sets texts this way).
    void SetTextKey(std::string key) { AssignText(std::move(key), true); }
    std::string GetToolTip() const;
    void SetToolTip(std::string tooltip);
    // A bold first line over the tooltip ("tooltiptitle"; a language key like the tooltip).
    std::string GetToolTipTitle() const;
    void SetToolTipTitle(std::string title);
    const std::string& GetUserData() const { return userData_; }
    void SetUserData(std::string data) { userData_ = std::move(data); }
    std::uintptr_t GetTag() const { return tag_; }
    void SetTag(std::uintptr_t tag) { tag_ = tag; }
    // Name of the virtual window this subtree's notifications go to ("" none).
    std::string GetVirtualWnd() const;
    void SetVirtualWnd(std::string name) { virtualWnd_ = std::move(name); }
    // Option groups are exclusive inside the nearest scope (see COptionUI).
    bool IsGroupScope() const { return groupScope_; }
    void SetGroupScope(bool scope) { groupScope_ = scope; }

    // ---- state ----
    virtual bool IsVisible() const { return visible_ && internVisible_; }
    bool IsVisibleFlag() const { return visible_; }
    virtual void SetVisible(bool visible = true);
    // Hidden by an ancestor (a hidden container or an unselected tab page).
    virtual void SetInternVisible(bool visible = true);
    // Enabled itself and inside enabled ancestors: disabling a container disables its subtree.
    virtual bool IsEnabled() const;
    // The control's own flag, whatever its ancestors say.
    bool IsEnabledFlag() const { return enabled_; }
    virtual void SetEnabled(bool enabled = true);
    bool IsMouseEnabled() const { return mouseEnabled_; }
    void SetMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
    bool IsMouseChildEnabled() const { return mouseChildEnabled_; }
    void SetMouseChildEnabled(bool enabled) { mouseChildEnabled_ = enabled; }
    bool IsKeyboardEnabled() const { return keyboardEnabled_; }
    void SetKeyboardEnabled(bool enabled) { keyboardEnabled_ = enabled; }
    bool IsFocused() const { return focused_; }
    void SetFocus();
    // Whether user input may reach the control: visible, enabled, mouse enabled, and every
    // ancestor visible, enabled and letting the mouse through to its children.
    bool AcceptsUserInput() const;

    // ---- looks ----
    const Colors& GetColors() const { return colors_; }
    void SetBkColor(Color c);
    Color GetBkColor() const { return colors_.bk; }
    void SetBorderColor(Color c);
    void SetBorderSize(int size);
    void SetTextColor(Color c);
    Color GetTextColor() const { return colors_.text; }
    void SetDisabledTextColor(Color c);
    Color GetDisabledTextColor() const { return colors_.disabledText; }
    std::optional<Color> GetStateColor(ColorState state, ColorPart part) const;
    void SetStateColor(ColorState state, ColorPart part, std::optional<Color> color);
    std::optional<Color> GetPartColor(PartColor part) const;
    void SetPartColor(PartColor part, std::optional<Color> color);
    // Text shown dimmed while the control shows no text of its own ("prompttext", a key).
    std::string GetPromptText() const;
    // The mouse pointer the skin asks for over the control ("cursor": "hand", or "" default).
    const std::string& GetCursor() const { return cursor_; }
    // Images by slot name ("bkimage", "normalimage", "hotimage", "pushedimage", "focusedimage",
    // "disabledimage", "selectedimage", "foreimage", ...), each an image description.
    std::string GetImage(std::string_view slot) const;
    void SetImage(std::string_view slot, std::string description);
    const std::map<std::string, std::string, std::less<>>& Images() const { return images_; }
    std::string GetBkImage() const { return GetImage("bkimage"); }
    void SetBkImage(std::string description) { SetImage("bkimage", std::move(description)); }
    std::string GetForeImage() const { return GetImage("foreimage"); }
    void SetForeImage(std::string description) { SetImage("foreimage", std::move(description)); }
    std::string GetNormalImage() const { return GetImage("normalimage"); }
    void SetNormalImage(std::string description) {
        SetImage("normalimage", std::move(description));
    }

    // ---- geometry ----
    const Geometry& GetGeometry() const { return geometry_; }
    const Rect& GetPos() const { return geometry_.pos; }
    // Set by the layout pass (or a renderer); does not relayout.
    void SetPos(const Rect& pos) { geometry_.pos = pos; }
    void SetFixedWidth(int cx);
    void SetFixedHeight(int cy);
    int GetFixedWidth() const { return geometry_.fixedWidth; }
    int GetFixedHeight() const { return geometry_.fixedHeight; }
    void SetMinWidth(int cx);
    void SetMaxWidth(int cx);
    void SetMinHeight(int cy);
    void SetMaxHeight(int cy);
    void SetPadding(const Rect& padding);
    void SetFloat(bool floating);
    void SetFloatPos(const Rect& pos);

    // ---- attributes ----
    // Applies one attribute. Known names set typed fields (bad values keep the default and
    // write a log line); unknown names are kept as text. Returns false for unknown names.
    virtual bool SetAttribute(std::string_view name, std::string_view value);
    // Applies `name="value" ...` pairs in order.
    void ApplyAttributeList(std::string_view list);
    // An attribute this class does not know, as written.
    std::optional<std::string> GetCustomAttribute(std::string_view name) const;
    const std::map<std::string, std::string, std::less<>>& CustomAttributes() const {
        return custom_;
    }
    const std::string& GetStyleName() const { return style_; }

    // ---- events and user actions ----
    // Handles an event. The base handles timer, focus and hover events and gives input events
    // to the parent (at the root: to the window's paint manager); controls override it for the
    // input they act on and call the base for the rest.
    virtual void DoEvent(TEventUI& event);
    // Delivers an input event at this control, as the renderer does: it starts here (its
    // sender) and climbs while unhandled.
    void SendInput(UIEvent type, Point at = {}, UINT key = 0, unsigned keyState = 0,
                   int wheelDelta = 0);
    // Whether Tab may move the keyboard focus here (controls that act on keys).
    virtual bool IsFocusable() const { return false; }
    // Sends "menu" for right clicks on itself or its children ("menu" attribute); otherwise the
    // request climbs, and a request nobody takes reports "menu" for the clicked control.
    bool IsContextMenuUsed() const { return contextMenu_; }
    void SetContextMenuUsed(bool used) { contextMenu_ = used; }
    // The control's action (buttons click, options toggle). False when it cannot act now.
    virtual bool Activate();
    // A user click: no effect when the control does not accept input.
    bool UserClick();
    // A user right click: a ContextMenu event (see IsContextMenuUsed).
    bool UserRightClick(Point at = {});
    // The mouse entered (true) or left the control ("msenter" / "msleave").
    bool UserHover(bool entered);

    // ---- change reports to the renderer ----
    void Invalidate();
    void NeedUpdate();
    void NeedParentUpdate();

  protected:
    virtual void AssignText(std::string text, bool isKey);
    // Hands an input event to the parent, or to the paint manager at the root.
    void PassToParent(TEventUI& event);
    // Sends a notification from this control through its window (no window: nothing).
    void Notify(std::string_view type, WPARAM wParam = 0, LPARAM lParam = 0);
    void TextChanged();
    void KeepCustom(std::string_view name, std::string_view value);

    CPaintManagerUI* manager_ = nullptr;
    CControlUI* parent_ = nullptr;

  private:
    friend class CPaintManagerUI;
    friend class CDialogBuilder;
    std::string name_;
    std::string text_;
    std::string tooltip_;
    std::string tooltipTitle_;
    std::string userData_;
    std::uintptr_t tag_ = 0;
    std::string virtualWnd_;
    std::string style_;
    bool textIsKey_ = false;
    bool inited_ = false;
    bool contextMenu_ = false;
    bool groupScope_ = false;
    bool visible_ = true;
    bool internVisible_ = true;
    bool enabled_ = true;
    bool mouseEnabled_ = true;
    bool mouseChildEnabled_ = true;
    bool keyboardEnabled_ = true;
    bool focused_ = false;
    Colors colors_;
    static constexpr std::size_t kColorStates = 7;
    static constexpr std::size_t kColorParts = 3;
    std::array<std::optional<Color>, kColorStates * kColorParts> stateColors_;
    std::array<std::optional<Color>, 4> partColors_;
    std::string prompt_;
    std::string cursor_;
    Geometry geometry_;
    std::map<std::string, std::string, std::less<>> images_;
    std::map<std::string, std::string, std::less<>> custom_;
};

// True when `asked` names the class `base` as "Base", "BaseUI" or "CBaseUI".
bool ClassNameMatches(std::string_view asked, std::string_view base);

// Writes the log line for an attribute value that did not parse.
void ReportBadAttribute(const CControlUI& control, std::string_view name, std::string_view value);

}  // namespace korvan::skin
