#pragma once
// CPaintManagerUI: one window's control tree and what goes with it — the name map and lookups
// (whole tree, inside a subtree, by class), notification receivers and message filters, focus
// ("setfocus"/"killfocus"), timers per control and id ("timer" notifications), the DPI value,
// the window's fonts and styles, and the change observers through which a renderer follows the
// tree. Everything here runs on the UI thread, except SetTimer/KillTimer, which other threads
// may call (the change is carried over to the UI thread).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "skin/Control.h"
#include "skin/MessageLoop.h"
#include "skin/Notify.h"
#include "skin/ResourceManager.h"

namespace korvan::skin {

// What a renderer needs to hear about the tree.
enum class ControlChange {
    Invalidated,        // looks changed (colour, image, state)
    LayoutChanged,      // size or placement attributes changed; relayout the control's parent
    VisibilityChanged,  // shown or hidden (also for an ancestor's or a tab's switch)
    TextChanged,        // text, or its translation
    Added,              // entered the tree
    Removed,            // about to leave the tree (the pointer dies after this call)
};

class IControlObserver {
  public:
    virtual ~IControlObserver() = default;
    virtual void OnControlChanged(CControlUI& control, ControlChange change) = 0;
};

class CPaintManagerUI {
  public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // ---- process-wide ----
    // The UI thread's message loop; must be set before windows are created.
    static void SetMessageLoop(IMessageLoop* loop);
    static IMessageLoop* GetMessageLoop();
    static void SetResourcePath(std::filesystem::path folder);
    static std::filesystem::path GetResourcePath();
    // Every live paint manager (all windows).
    static std::vector<CPaintManagerUI*> AllManagers();
    // Every window re-announces every text (language reload).
    static void ReloadAllTexts();

    // ---- window ----
    void Init(WindowHandle window, std::string name = {});
    WindowHandle GetPaintWindow() const { return window_; }
    const std::string& GetName() const { return name_; }
    Size GetInitSize() const { return initSize_; }
    void SetInitSize(int cx, int cy) { initSize_ = {cx, cy}; }
    Size GetClientSize() const { return clientSize_; }
    // The window's client area changed: relayout and a "windowsize" notification from the root.
    void SetClientSize(Size size);

    // ---- tree ----
    // Takes the tree; the previous one is destroyed.
    bool AttachDialog(std::unique_ptr<CControlUI> root);
    CControlUI* GetRoot() const { return root_.get(); }
    std::unique_ptr<CControlUI> DetachDialog();
    // Enters a subtree into this window (name map, manager pointers). Containers call it.
    void InitControls(CControlUI* control, CControlUI* parent);
    // Forgets a subtree that leaves the window: names, focus, timers, pending notifications.
    void ReapObjects(CControlUI* control);
    // Forgets one control that is being destroyed (its children are gone already).
    void ForgetControl(CControlUI* control);
    bool IsInTree(const CControlUI* control) const;

    // ---- lookups ----
    // The first control of that name in tree order, or null.
    CControlUI* FindControl(std::string_view name) const;
    // The first control of that name inside `parent`'s subtree (parent included), or null.
    // Never looks outside the subtree.
    CControlUI* FindSubControlByName(CControlUI* parent, std::string_view name) const;
    // The index-th control of that class inside the subtree.
    CControlUI* FindSubControlByClass(CControlUI* parent, std::string_view className,
                                      int index = 0) const;
    std::vector<CControlUI*> FindSubControlsByClass(CControlUI* parent,
                                                    std::string_view className) const;
    // Called by a control whose name changed.
    void RenameControl(CControlUI* control, std::string_view oldName);

    // ---- notifications ----
    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    // Delivers to every notifier in order of registration. Async: delivered from the message
    // loop later, dropped when the sender has left the tree by then.
    void SendNotify(TNotifyUI& msg, bool async = false);
    void SendNotify(CControlUI* control, std::string_view type, WPARAM wParam = 0,
                    LPARAM lParam = 0, bool async = false);

    // ---- message filters ----
    bool AddPreMessageFilter(IMessageFilterUI* filter);
    bool RemovePreMessageFilter(IMessageFilterUI* filter);
    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // ---- focus ----
    CControlUI* GetFocus() const { return focus_; }
    // Moves the focus: "killfocus" from the old control, then "setfocus" from the new one.
    // `byKeyboard` says the user moved it with the keyboard: only such a focus is shown (a focus
    // ring) and acts on Enter and Space, so a clicked button does not repeat on Enter unseen.
    void SetFocus(CControlUI* control, bool byKeyboard = false);
    bool IsFocusVisible() const { return focus_ != nullptr && focusVisible_; }
    // Tab order: the next (or previous) focusable control in layout order, wrapping; null when
    // there is none. MoveFocus focuses it as the keyboard does.
    CControlUI* NextFocusable(bool forward) const;
    CControlUI* MoveFocus(bool forward);

    // ---- input the controls left alone ----
    // Tab and Shift+Tab move the focus; a right click nobody took reports "menu" for the
    // clicked control.
    void OnUnhandledEvent(TEventUI& event);

    // ---- timers ----
    // Starts timer `id` of the control; each period the control receives a Timer event (by
    // default a "timer" notification with wParam = id). Arming a timer that already runs with
    // the same period leaves it alone, keeping its phase: a burst of re-arms (a refresh asked for
    // on every device event) fires once per period instead of being postponed until the burst
    // ends. A different period restarts it with the new period.
    bool SetTimer(CControlUI* control, UINT id, UINT elapseMs);
    bool KillTimer(CControlUI* control, UINT id);
    void KillTimer(CControlUI* control);
    void RemoveAllTimers();
    bool HasTimer(const CControlUI* control, UINT id) const;

    // ---- DPI ----
    int GetDPI() const { return dpi_; }
    // Any positive DPI; relayouts.
    void SetDPI(int dpi);
    int GetScale() const { return dpi_ * 100 / 96; }  // percent
    int ScaleValue(int value) const { return value * dpi_ / 96; }

    // ---- fonts and styles of this window (shared ones come from the resource manager) ----
    FontTable& Fonts() { return fonts_; }
    // Own font first, then the shared one; null when neither has it.
    const FontInfo* GetFont(int id) const;
    const FontInfo* GetDefaultFont() const;
    StyleTable& Styles() { return styles_; }
    const StyleTable& Styles() const { return styles_; }
    // The window's own style (or class default) of that name, else the shared one; `window`
    // may be null (a tree without a window yet).
    static std::optional<std::string> FindStyle(const CPaintManagerUI* window,
                                                std::string_view name);
    static std::optional<std::string> FindClassDefault(const CPaintManagerUI* window,
                                                       std::string_view className);

    // ---- observers and layout ----
    void AddObserver(IControlObserver* observer);
    void RemoveObserver(IControlObserver* observer);
    void ReportChange(CControlUI& control, ControlChange change);
    // Recomputes every rectangle of the tree for the client size (see Layout.h).
    void Relayout();
    // Re-announces every text of the tree (after a language change).
    void ReloadTexts();

  private:
    struct TimerEntry {
        CControlUI* control;
        UINT id;
        UINT elapseMs;
        TimerId loopTimer;
    };
    void FireTimer(CControlUI* control, UINT id);
    void Deliver(TNotifyUI& msg);
    bool SetTimerHere(CControlUI* control, UINT id, UINT elapseMs);
    bool KillTimerHere(CControlUI* control, UINT id);

    WindowHandle window_ = 0;
    std::string name_;
    Size initSize_;
    Size clientSize_;
    std::unique_ptr<CControlUI> root_;
    // Controls of each name; a name held by several is put in tree order when looked up, so
    // registering a name costs the same however many controls share it.
    struct NameEntry {
        std::vector<CControlUI*> controls;
        bool ordered = true;
    };
    void AddName(CControlUI* control);
    void RemoveName(CControlUI* control, const std::string& name);
    mutable std::unordered_map<std::string, NameEntry> names_;
    std::unordered_set<const CControlUI*> controls_;
    std::vector<INotifyUI*> notifiers_;
    std::vector<IMessageFilterUI*> preFilters_;
    std::vector<IMessageFilterUI*> filters_;
    std::vector<IControlObserver*> observers_;
    CControlUI* focus_ = nullptr;
    bool focusVisible_ = false;
    std::vector<TimerEntry> timers_;
    int dpi_ = 96;
    FontTable fonts_;
    StyleTable styles_;
    // Lets work posted to the loop find out whether this manager still exists.
    std::shared_ptr<CPaintManagerUI*> self_;
};

}  // namespace korvan::skin
