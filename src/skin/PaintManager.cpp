/*
 * Ties one window's control tree to the process-wide message loop. It keeps a registry of the
 * tree's controls and their names, hands notifications to notifiers, runs message filters, tracks
 * keyboard focus and maps per-control timers onto loop timers. Every posted or timer callback
 * captures self_ weakly, and the destructor nulls the pointer it holds, so work arriving after the
 * manager is gone is dropped. Controls enter the registry through InitControls and leave through
 * ReapObjects and ForgetControl, which also drop their names, focus and timers. The loop pointer
 * and the list of live managers sit under one process-wide mutex.
 */
#include "skin/PaintManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/DebugLog.h"
#include "skin/Layout.h"

namespace korvan::skin {

namespace {

// Process-wide state under one mutex: the loop given to SetMessageLoop and every live manager,
// added by the constructor and removed by the destructor.
struct Globals {
    std::mutex mutex;
    IMessageLoop* loop = nullptr;
    std::vector<CPaintManagerUI*> managers;
};

// A function-local static, so the globals are built on first use whatever the static
// initialisation order.
Globals& G() {
    static Globals globals;
    return globals;
}

template <typename T>
bool AddUnique(std::vector<T*>& list, T* item) {
    // Null or an item already present is refused, so each list holds an item at most once and the
    // Add methods can report false.
    if (item == nullptr || std::find(list.begin(), list.end(), item) != list.end()) return false;
    list.push_back(item);
    return true;
}

template <typename T>
bool RemoveItem(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace

// ---- process-wide ----

void CPaintManagerUI::SetMessageLoop(IMessageLoop* loop) {
    std::lock_guard lock(G().mutex);
    G().loop = loop;
}

IMessageLoop* CPaintManagerUI::GetMessageLoop() {
    std::lock_guard lock(G().mutex);
    return G().loop;
}

void CPaintManagerUI::SetResourcePath(std::filesystem::path folder) {
    CResourceManager::GetInstance().SetResourcePath(std::move(folder));
}

std::filesystem::path CPaintManagerUI::GetResourcePath() {
    return CResourceManager::GetInstance().GetResourcePath();
}

std::vector<CPaintManagerUI*> CPaintManagerUI::AllManagers() {
    std::lock_guard lock(G().mutex);
    // Returns a copy so callers iterate without holding the lock.
    return G().managers;
}

void CPaintManagerUI::ReloadAllTexts() {
    // Walks a snapshot taken under the lock; the lock is not held while each manager reloads.
    for (CPaintManagerUI* manager : AllManagers()) manager->ReloadTexts();
}

// self_ holds a pointer to this manager; callbacks keep only a weak reference to it.
CPaintManagerUI::CPaintManagerUI() : self_(std::make_shared<CPaintManagerUI*>(this)) {
    std::lock_guard lock(G().mutex);
    G().managers.push_back(this);
}

CPaintManagerUI::~CPaintManagerUI() {
    {
        std::lock_guard lock(G().mutex);
        RemoveItem(G().managers, this);
    }
    *self_ = nullptr;
    // Once self_ is nulled, any callback that still locks it sees null and returns. The timers are
    // then killed so the loop stops firing them, and only after that is the tree destroyed.
    RemoveAllTimers();
    root_.reset();
}

// ---- window ----

void CPaintManagerUI::Init(WindowHandle window, std::string name) {
    window_ = window;
    name_ = std::move(name);
}

void CPaintManagerUI::SetClientSize(Size size) {
    // The same size does nothing, so repeated size messages cause no relayout and no windowsize
    // notification.
    if (size == clientSize_) return;
    clientSize_ = size;
    Relayout();
    // Sent after Relayout so receivers see the new positions.
    if (root_) SendNotify(root_.get(), notify::kWindowSize, 0, 0);
}

// ---- tree ----

bool CPaintManagerUI::AttachDialog(std::unique_ptr<CControlUI> root) {
    if (!root) return false;
    if (root_) {
        // Forgets every control of the old tree (observers, names, focus, timers) while it still
        // exists, before it is destroyed.
        ReapObjects(root_.get());
        root_.reset();
    }
    // focus_ is cleared even when there was no old tree.
    focus_ = nullptr;
    root_ = std::move(root);
    root_->SetManager(this, nullptr, true);
    Relayout();
    return true;
}

std::unique_ptr<CControlUI> CPaintManagerUI::DetachDialog() {
    if (!root_) return nullptr;
    // Controls are forgotten while still attached, then the tree is taken from this manager and
    // handed to the caller.
    ReapObjects(root_.get());
    root_->SetManager(nullptr, nullptr, false);
    return std::move(root_);
}

void CPaintManagerUI::InitControls(CControlUI* control, CControlUI* /*parent*/) {
    if (control == nullptr) return;
    std::vector<CControlUI*> added;
    // The visitor returns false so FindControl visits every control of the subtree.
    control->FindControl([&](CControlUI& c) {
        c.manager_ = this;
        // insert reports duplicates, so a control already registered is neither indexed by name
        // again nor reported as added twice.
        if (controls_.insert(&c).second) {
            added.push_back(&c);
            if (!c.GetName().empty()) AddName(&c);
        }
        return false;
    });
    // Runs only after the whole subtree is registered, so a control's DoInit can already find
    // other new controls by name; inited_ makes DoInit run once per control.
    for (CControlUI* c : added) {
        if (!std::exchange(c->inited_, true)) c->DoInit();
    }
    // Observers hear Added only once every new control has been initialised.
    for (CControlUI* c : added) ReportChange(*c, ControlChange::Added);
}

void CPaintManagerUI::ForgetControl(CControlUI* control) {
    // An unregistered control is ignored, so a second call for the same control does nothing.
    if (controls_.erase(control) == 0) return;
    // Observers are told first, while the control's name, focus and timers are still in place; the
    // copy lets an observer remove itself.
    for (IControlObserver* observer : std::vector(observers_)) {
        observer->OnControlChanged(*control, ControlChange::Removed);
    }
    if (!control->GetName().empty()) RemoveName(control, control->GetName());
    if (focus_ == control) focus_ = nullptr;
    // Drops every timer of the control, whatever its id.
    KillTimer(control);
}

void CPaintManagerUI::ReapObjects(CControlUI* control) {
    if (control == nullptr) return;
    std::vector<CControlUI*> all;
    // Collects the subtree first and forgets afterwards, so ForgetControl never runs in the middle
    // of the traversal.
    control->FindControl([&](CControlUI& c) {
        all.push_back(&c);
        return false;
    });
    for (CControlUI* c : all) ForgetControl(c);
}

bool CPaintManagerUI::IsInTree(const CControlUI* control) const {
    return controls_.contains(control);
}

// ---- lookups ----

CControlUI* CPaintManagerUI::FindControl(std::string_view name) const {
    // Several controls may share a name; the list is put into tree order lazily, on the first
    // lookup after a second control was added.
    auto it = names_.find(std::string(name));
    if (it == names_.end() || it->second.controls.empty()) return nullptr;
    NameEntry& entry = it->second;
    if (!entry.ordered && root_) {
        std::unordered_map<const CControlUI*, std::size_t> order;
        std::size_t n = 0;
        // Numbers every control in the order the root's FindControl visits it and keeps those with
        // this name. Example: if "ok" controls B then A were added but A is visited at 3 and B at
        // 7, sorting puts A first and A is returned.
        root_->FindControl([&](CControlUI& c) {
            if (c.GetName() == name) order[&c] = n;
            ++n;
            return false;
        });
        std::stable_sort(entry.controls.begin(), entry.controls.end(),
                         [&](CControlUI* a, CControlUI* b) {
                             auto ia = order.find(a), ib = order.find(b);
                             // Controls not reached from the root sort last, and stable_sort keeps
                             // them in the order they were added.
                             std::size_t oa = ia == order.end() ? SIZE_MAX : ia->second;
                             std::size_t ob = ib == order.end() ? SIZE_MAX : ib->second;
                             return oa < ob;
                         });
        entry.ordered = true;
    }
    return entry.controls.front();
}

void CPaintManagerUI::AddName(CControlUI* control) {
    NameEntry& entry = names_[control->GetName()];
    entry.controls.push_back(control);
    // A single control is in order by itself; a second one makes the list need sorting again.
    if (entry.controls.size() > 1) entry.ordered = false;
}

void CPaintManagerUI::RemoveName(CControlUI* control, const std::string& name) {
    auto it = names_.find(name);
    if (it == names_.end()) return;
    auto& list = it->second.controls;
    // Subtrees mostly leave from the back (lists emptied, rows removed last first).
    auto found = std::find(list.rbegin(), list.rend(), control);
    // std::next(found).base() turns the reverse iterator into the forward iterator of the same
    // element; erasing keeps the others' order.
    if (found != list.rend()) list.erase(std::next(found).base());
    // Empty entries are erased, so FindControl never meets a name with no controls.
    if (list.empty()) names_.erase(it);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, std::string_view name) const {
    if (parent == nullptr) parent = root_.get();
    // Walks the live tree rather than names_, taking the first match in traversal order; a null
    // parent means the root.
    if (parent == nullptr || name.empty()) return nullptr;
    return parent->FindControl([&](CControlUI& c) { return c.GetName() == name; });
}

CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* parent, std::string_view className,
                                                   int index) const {
    auto all = FindSubControlsByClass(parent, className);
    // The index counts matches in traversal order; with two matches, index 2 or -1 gives null.
    if (index < 0 || index >= static_cast<int>(all.size())) return nullptr;
    return all[static_cast<std::size_t>(index)];
}

std::vector<CControlUI*> CPaintManagerUI::FindSubControlsByClass(CControlUI* parent,
                                                                 std::string_view className) const {
    std::vector<CControlUI*> found;
    if (parent == nullptr) parent = root_.get();
    if (parent == nullptr) return found;
    parent->FindControl([&](CControlUI& c) {
        if (c.IsClass(className)) found.push_back(&c);
        return false;
    });
    return found;
}

void CPaintManagerUI::RenameControl(CControlUI* control, std::string_view oldName) {
    // Only registered controls are re-indexed; the control must already carry its new name, and
    // oldName picks the entry it leaves.
    if (!controls_.contains(control)) return;
    if (!oldName.empty()) RemoveName(control, std::string(oldName));
    if (!control->GetName().empty()) AddName(control);
}

// ---- notifications ----

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    return AddUnique(notifiers_, notifier);
}
bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    return RemoveItem(notifiers_, notifier);
}

void CPaintManagerUI::Deliver(TNotifyUI& msg) {
    // The virtual window is read from the sender at delivery, so a posted message uses the
    // sender's value when it runs.
    if (msg.pSender != nullptr) msg.sVirtualWnd = msg.pSender->GetVirtualWnd();
    // A receiver may remove itself (or others) while handling.
    for (INotifyUI* notifier : std::vector(notifiers_)) {
        // Skips receivers that an earlier receiver removed during this delivery.
        if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) continue;
        notifier->Notify(msg);
        if (msg.pSender != nullptr && !IsInTree(msg.pSender)) break;  // sender deleted itself
    }
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async) {
    IMessageLoop* loop = GetMessageLoop();
    // The tick is taken at send time, so a posted message keeps the tick it was sent at; without a
    // loop it is 0 and delivery is synchronous even when async is asked.
    msg.dwTimestamp = loop != nullptr ? loop->Now() : 0;
    if (!async || loop == nullptr) {
        Deliver(msg);
        return;
    }
    std::weak_ptr<CPaintManagerUI*> weak = self_;
    // The message is copied into the task; it is dropped when the manager has gone or the sender
    // has left the tree by the time it runs.
    loop->Post([weak, msg]() mutable {
        auto self = weak.lock();
        if (!self || *self == nullptr) return;
        CPaintManagerUI* manager = *self;
        if (msg.pSender != nullptr && !manager->IsInTree(msg.pSender)) return;
        manager->Deliver(msg);
    });
}

void CPaintManagerUI::SendNotify(CControlUI* control, std::string_view type, WPARAM wParam,
                                 LPARAM lParam, bool async) {
    TNotifyUI msg;
    msg.sType = std::string(type);
    msg.pSender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, async);
}

// ---- message filters ----

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) {
    return AddUnique(preFilters_, filter);
}
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) {
    return RemoveItem(preFilters_, filter);
}
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    return AddUnique(filters_, filter);
}
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
    return RemoveItem(filters_, filter);
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Iterates a copy so filters may add or remove filters. The first filter that sets handled
    // ends the walk and supplies the result; otherwise result is untouched and false is returned.
    for (IMessageFilterUI* filter : std::vector(preFilters_)) {
        bool handled = false;
        LRESULT r = filter->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    return false;
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Same walk as PreMessageHandler, over the second filter list.
    for (IMessageFilterUI* filter : std::vector(filters_)) {
        bool handled = false;
        LRESULT r = filter->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    return false;
}

// ---- focus ----

void CPaintManagerUI::SetFocus(CControlUI* control, bool byKeyboard) {
    // Setting the focused control again only switches between the keyboard and mouse look of
    // focus, repainting when it changes.
    if (control == focus_) {
        if (focusVisible_ != byKeyboard && focus_ != nullptr) {
            focusVisible_ = byKeyboard;
            focus_->Invalidate();
        }
        return;
    }
    // A control outside the tree, hidden or disabled is refused, and the old focus stays.
    if (control != nullptr &&
        (!IsInTree(control) || !control->IsVisible() || !control->IsEnabled())) {
        return;
    }
    if (CControlUI* old = focus_) {
        // focus_ is cleared before the old control's KillFocus event, so its handlers see nothing
        // focused; the event's pSender is the control gaining focus, which may be null.
        focus_ = nullptr;
        TEventUI event;
        event.Type = UIEvent::KillFocus;
        event.pSender = control;
        old->DoEvent(event);
        // The notification is skipped when the old control's handling removed it from the tree.
        if (IsInTree(old)) SendNotify(old, notify::kKillFocus);
    }
    focusVisible_ = byKeyboard;
    // Checked again because the old control's KillFocus handling may have removed the new one; a
    // null control leaves nothing focused.
    if (control != nullptr && IsInTree(control)) {
        focus_ = control;
        TEventUI event;
        event.Type = UIEvent::SetFocus;
        event.pSender = control;
        control->DoEvent(event);
        if (IsInTree(control)) SendNotify(control, notify::kSetFocus);
    }
}

CControlUI* CPaintManagerUI::NextFocusable(bool forward) const {
    if (!root_) return nullptr;
    std::vector<CControlUI*> order;
    root_->FindControl([&](CControlUI& c) {
        // The current focus is kept even when it no longer qualifies, so its position can be found
        // in the list.
        if (&c == focus_ || (c.IsFocusable() && c.IsKeyboardEnabled() && c.AcceptsUserInput())) {
            order.push_back(&c);
        }
        return false;
    });
    if (order.empty()) return nullptr;
    auto at = std::find(order.begin(), order.end(), focus_);
    // With no focused control in the list, forward starts at the first candidate and backward at
    // the last.
    if (at == order.end()) return forward ? order.front() : order.back();
    // With a single entry, that entry is the focus itself.
    if (order.size() == 1) return focus_->IsFocusable() ? focus_ : nullptr;
    std::size_t i = static_cast<std::size_t>(at - order.begin());
    std::size_t n = order.size();
    // Wraps around: with 3 candidates and focus at 0, backward gives (0 + 3 - 1) % 3 = 2.
    return order[forward ? (i + 1) % n : (i + n - 1) % n];
}

CControlUI* CPaintManagerUI::MoveFocus(bool forward) {
    CControlUI* next = NextFocusable(forward);
    if (next != nullptr) SetFocus(next, true);
    return next;
}

void CPaintManagerUI::OnUnhandledEvent(TEventUI& event) {
    // Tab with neither Ctrl nor Alt moves focus, backward when Shift is held.
    if (event.Type == UIEvent::KeyDown && event.key == vk::kTab &&
        (event.keyState & (keystate::kControl | keystate::kAlt)) == 0) {
        MoveFocus((event.keyState & keystate::kShift) == 0);
    } else if (event.Type == UIEvent::ContextMenu && event.pSender != nullptr &&
               IsInTree(event.pSender)) {
        TNotifyUI msg;
        msg.sType = std::string(notify::kMenu);
        msg.pSender = event.pSender;
        msg.ptMouse = event.ptMouse;
        SendNotify(msg);
    }
}

// ---- timers ----

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
    IMessageLoop* loop = GetMessageLoop();
    if (loop == nullptr || control == nullptr) return false;
    // On the UI thread the timer is set directly; from another thread, true only means the request
    // was queued.
    if (loop->IsUiThread()) return SetTimerHere(control, id, elapseMs);
    // From another thread: carried over to the UI thread, and dropped there when the window or
    // the control has gone in the meantime.
    std::weak_ptr<CPaintManagerUI*> weak = self_;
    loop->Post([weak, control, id, elapseMs] {
        auto self = weak.lock();
        if (self && *self != nullptr && (*self)->IsInTree(control)) {
            (*self)->SetTimerHere(control, id, elapseMs);
        }
    });
    return true;
}

bool CPaintManagerUI::SetTimerHere(CControlUI* control, UINT id, UINT elapseMs) {
    IMessageLoop* loop = GetMessageLoop();
    if (loop == nullptr || !IsInTree(control)) return false;
    // An existing timer with the same control, id and period is left running, so its countdown
    // does not restart; a different period replaces it.
    auto running = std::find_if(timers_.begin(), timers_.end(), [&](const TimerEntry& t) {
        return t.control == control && t.id == id;
    });
    if (running != timers_.end() && running->elapseMs == elapseMs) return true;
    KillTimerHere(control, id);
    std::weak_ptr<CPaintManagerUI*> weak = self_;
    TimerId timer = loop->SetTimer(elapseMs, [weak, control, id] {
        auto self = weak.lock();
        if (self && *self != nullptr) (*self)->FireTimer(control, id);
    });
    timers_.push_back({control, id, elapseMs, timer});
    return true;
}

void CPaintManagerUI::FireTimer(CControlUI* control, UINT id) {
    // A firing for a timer whose entry was already removed ends here without an event.
    if (!HasTimer(control, id)) return;
    TEventUI event;
    event.Type = UIEvent::Timer;
    event.pSender = control;
    event.wParam = id;
    IMessageLoop* loop = GetMessageLoop();
    event.dwTimestamp = loop != nullptr ? loop->Now() : 0;
    control->DoEvent(event);
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
    IMessageLoop* loop = GetMessageLoop();
    // Off the UI thread the kill is queued, and true only means it was queued.
    if (loop != nullptr && !loop->IsUiThread()) {
        std::weak_ptr<CPaintManagerUI*> weak = self_;
        loop->Post([weak, control, id] {
            auto self = weak.lock();
            if (self && *self != nullptr) (*self)->KillTimerHere(control, id);
        });
        return true;
    }
    return KillTimerHere(control, id);
}

bool CPaintManagerUI::KillTimerHere(CControlUI* control, UINT id) {
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const TimerEntry& t) { return t.control == control && t.id == id; });
    if (it == timers_.end()) return false;
    // The loop timer is killed only when a loop is set; the entry is removed either way.
    if (IMessageLoop* loop = GetMessageLoop()) loop->KillTimer(it->loopTimer);
    timers_.erase(it);
    return true;
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
    IMessageLoop* loop = GetMessageLoop();
    // Removes every id of this control, killing each loop timer in the same pass.
    std::erase_if(timers_, [&](const TimerEntry& t) {
        if (t.control != control) return false;
        if (loop != nullptr) loop->KillTimer(t.loopTimer);
        return true;
    });
}

void CPaintManagerUI::RemoveAllTimers() {
    IMessageLoop* loop = GetMessageLoop();
    if (loop != nullptr) {
        for (const auto& t : timers_) loop->KillTimer(t.loopTimer);
    }
    timers_.clear();
}

bool CPaintManagerUI::HasTimer(const CControlUI* control, UINT id) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const TimerEntry& t) { return t.control == control && t.id == id; });
}

// ---- DPI ----

void CPaintManagerUI::SetDPI(int dpi) {
    // Zero, negative or unchanged DPI is ignored; a change lays the tree out again.
    if (dpi <= 0 || dpi == dpi_) return;
    dpi_ = dpi;
    Relayout();
}

// ---- fonts and styles ----

const FontInfo* CPaintManagerUI::GetFont(int id) const {
    // The window's own font table wins, and the resource manager's shared table is the fallback.
    if (const FontInfo* own = fonts_.Get(id)) return own;
    return CResourceManager::GetInstance().Fonts().Get(id);
}

const FontInfo* CPaintManagerUI::GetDefaultFont() const {
    if (const FontInfo* own = fonts_.Default()) return own;
    return CResourceManager::GetInstance().Fonts().Default();
}

std::optional<std::string> CPaintManagerUI::FindStyle(const CPaintManagerUI* window,
                                                      std::string_view name) {
    // window may be null, and then only the shared styles are searched.
    if (window != nullptr) {
        if (auto own = window->styles_.GetStyle(name)) return own;
    }
    return CResourceManager::GetInstance().Styles().GetStyle(name);
}

std::optional<std::string> CPaintManagerUI::FindClassDefault(const CPaintManagerUI* window,
                                                             std::string_view className) {
    if (window != nullptr) {
        if (auto own = window->styles_.GetClassDefault(className)) return own;
    }
    return CResourceManager::GetInstance().Styles().GetClassDefault(className);
}

// ---- observers and layout ----

void CPaintManagerUI::AddObserver(IControlObserver* observer) {
    AddUnique(observers_, observer);
}
void CPaintManagerUI::RemoveObserver(IControlObserver* observer) {
    RemoveItem(observers_, observer);
}

void CPaintManagerUI::ReportChange(CControlUI& control, ControlChange change) {
    if (observers_.empty()) return;
    for (IControlObserver* observer : std::vector(observers_)) {
        observer->OnControlChanged(control, change);
    }
}

void CPaintManagerUI::Relayout() {
    // No layout without a tree or with an empty client area; the tree gets the client rectangle at
    // origin 0,0 and the current DPI.
    if (!root_ || clientSize_.cx <= 0 || clientSize_.cy <= 0) return;
    LayoutTree(*root_, Rect{0, 0, clientSize_.cx, clientSize_.cy}, dpi_);
    ReportChange(*root_, ControlChange::LayoutChanged);
}

void CPaintManagerUI::ReloadTexts() {
    if (!root_) return;
    root_->FindControl([&](CControlUI& c) {
        // Only controls with a text key or tooltip are reported to the observers.
        if (!c.GetTextKey().empty() || !c.GetToolTip().empty()) {
            ReportChange(c, ControlChange::TextChanged);
        }
        return false;
    });
}

}  // namespace korvan::skin
