/*
 * Drives the macro page. The name list mirrors the macro library, and the action list shows the
 * selected macro's event rows. Buttons, menu commands and hook input become MacroEditor edits. The
 * editor holds the rows and reports each change back through the IEventRowsView overrides, so list
 * item i shows editor row i, with any damaged-file notice added after them. Library calls first
 * copy the name list's selection into the library with SelectMacro. Most edits end in SaveMacro,
 * which refuses when no macro is selected or the shown file is damaged.
 */
#include "panels/MacroControl.h"

#include <array>
#include <charconv>
#include <utility>

#include "panels/DeviceHook.h"
#include "panels/MacroKeys.h"
#include "platform/DebugLog.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"
#include "storage/JsonAccess.h"

namespace korvan::panels {
namespace {

// Controls that only make sense with a macro selected.
constexpr std::array<std::string_view, 5> kMacroControls = {
    "macro_action_layout", "mouse_move_layout", "macro_btn_export", "macro_btn_name_sub",
    "macro_btn_name_edit"};

// One menu entry that starts recording: the command name, where recorded events go relative to the
// selected row, and the record mode passed to StartRecording.
struct MenuRecord {
    std::string_view command;
    Placement placement;
    int recordMode;  // 0: the time option decides between real and fixed delays
};

// MenuCommand searches these in order. The last entry makes a recording replace the selected row's
// event, with no delays measured.
constexpr std::array<MenuRecord, 7> kMenuRecords{{
    {"redio_previous_record_time", Placement::Before, 0},
    {"redio_previous_constant_time", Placement::Before, kFixedDelay},
    {"redio_previous_ignore_time", Placement::Before, kNoDelays},
    {"redio_later_record_time", Placement::After, 0},
    {"redio_later_constant_time", Placement::After, kFixedDelay},
    {"redio_later_ignore_time", Placement::After, kNoDelays},
    {"macro_action_edit", Placement::Replace, kNoDelays},
}};

// Hook mode for each placement, looked up in MenuCommand by the placement's numeric value, so this
// order has to match the order of Placement's enumerators.
constexpr std::array<int, 4> kHookOfPlacement = {kHookAppend, kHookBefore, kHookAfter,
                                                 kHookReplace};

// "left_down" ... "back_click": the first row of the button in the mouse event table.
struct MenuButton {
    std::string_view prefix;
    // The button's down row in the mouse table. Its up row is the next one, downRow + 1, as
    // MenuCommand uses it.
    int downRow;
};
constexpr std::array<MenuButton, 5> kMenuButtons{
    {{"left_", 0}, {"right_", 2}, {"middle_", 4}, {"forward_", 6}, {"back_", 8}}};

// A pointer-move button: the edit that holds its distance and the mouse table row it inserts (10
// to 13). MacroEditor::InsertMouseEvent puts that distance into the event's Button.
struct MoveButton {
    std::string_view button;
    std::string_view edit;
    int row;
};
constexpr std::array<MoveButton, 4> kMoveButtons{{
    {"macro_inset_moveleftkey_btn", "mouse_x_left_edit", 10},
    {"macro_inset_moverightkey_btn", "mouse_x_right_edit", 11},
    {"macro_inset_moveupkey_btn", "mouse_y_up_edit", 12},
    {"macro_inset_movedownkey_btn", "mouse_y_down_edit", 13},
}};

// Key names the language files lack show as the table names them.
void ShowNameText(skin::CControlUI& label, const std::string& key) {
    // An empty key, or one the language files translate, goes through the text key. Anything else
    // is shown as raw text.
    if (key.empty() || skin::CResourceManager::GetInstance().Translate(key)) {
        label.SetTextKey(key);
        return;
    }
    // Only the part after the first "_key_" is shown, e.g. "kb_key_F13" shows as "F13". A key
    // without the marker is shown whole.
    const std::size_t mark = key.find("_key_");
    label.SetText(mark == std::string::npos ? key : key.substr(mark + 5));
}

// Distance written into each empty move edit by LoadMacroList.
constexpr int kInitialMoveDistance = 10;

// Reads a leading run of decimal digits. Text that does not start with a digit, or a value too
// large for unsigned long, leaves 0, e.g. "12ab" gives 12 and "" gives 0.
unsigned long ParseUnsigned(const std::string& text) {
    unsigned long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

// Registers the page as the editor's view, so the row and selection changes the editor reports are
// mirrored into the action list.
CMacroControlUI::CMacroControlUI() {
    editor_.SetView(this);
}

bool CMacroControlUI::IsClass(std::string_view className) const {
    return className == kClassName || CHorizontalLayoutUI::IsClass(className);
}

void CMacroControlUI::DoEvent(skin::TEventUI& event) {
    // The reveal timer fires once: it is killed on its first tick, then the editor's selected row
    // is scrolled into view. SelectionChanged sets it when a reveal is asked for.
    if (event.Type == skin::UIEvent::Timer && event.wParam == kRevealTimer) {
        if (skin::CPaintManagerUI* pm = GetManager()) pm->KillTimer(this, kRevealTimer);
        if (skin::CListUI* list = ActionList(); list && editor_.Selected() >= 0)
            list->EnsureVisible(editor_.Selected());
        return;
    }
    CHorizontalLayoutUI::DoEvent(event);
}

skin::CControlUI* CMacroControlUI::Sub(std::string_view name) const {
    // Finds a named control among this page's children. Without a paint manager nothing is found,
    // and callers skip their step. The const_cast only serves the lookup's non-const parameter.
    skin::CPaintManagerUI* pm = GetManager();
    return pm ? pm->FindSubControlByName(const_cast<CMacroControlUI*>(this), name) : nullptr;
}

skin::CListUI* CMacroControlUI::NameList() const {
    return dynamic_cast<skin::CListUI*>(Sub("macro_name_list"));
}

skin::CListUI* CMacroControlUI::ActionList() const {
    return dynamic_cast<skin::CListUI*>(Sub("macro_action_list"));
}

void CMacroControlUI::SetEnabledOf(std::string_view name, bool enabled) {
    if (skin::CControlUI* c = Sub(name)) c->SetEnabled(enabled);
}

// False when the check box is missing, so recording then measures real delays.
bool CMacroControlUI::TimeChecked() const {
    const auto* check = dynamic_cast<const skin::COptionUI*>(Sub("macro_check_time"));
    return check && check->IsSelected();
}

// ---- the library ----

void CMacroControlUI::SetFolder(const std::filesystem::path& folder) {
    library_.SetFolder(folder);
}

void CMacroControlUI::LoadMacroList() {
    // Nothing loads until SetFolder has given the library a folder.
    if (library_.Folder().empty()) return;
    // Numbers are no language texts: the edits' first values are set here.
    if (skin::CControlUI* fixed = Sub("macro_fixed_time_edit"); fixed && fixed->GetText().empty())
        fixed->SetText(std::to_string(editor_.FixedDelay()));
    // Only empty edits are filled, so distances typed earlier survive a reload.
    for (const MoveButton& move : kMoveButtons)
        if (skin::CControlUI* edit = Sub(move.edit); edit && edit->GetText().empty())
            edit->SetText(std::to_string(kInitialMoveDistance));
    // The list is rebuilt from the library's entries in order, so list index and entry index
    // match, which GetSelectedMacro relies on.
    library_.LoadMacroList();
    skin::CListUI* list = NameList();
    if (!list) return;
    list->RemoveAll();
    for (const storage::MacroEntry& entry : library_.Entries())
        list->AddItem(entry.name, entry.id, 30);
    ShowSelectedMacro();
}

int CMacroControlUI::GetSelectedMacro() const {
    const skin::CListUI* list = NameList();
    // The name list's selection wins; the library's own selection is used only when the list is
    // not found. Either way, an index outside the entries gives -1.
    const int selected = list ? list->GetCurSel() : library_.GetSelectedMacro();
    return selected >= 0 && selected < static_cast<int>(library_.Entries().size()) ? selected : -1;
}

void CMacroControlUI::ShowSelectedMacro() {
    const int selected = GetSelectedMacro();
    // The choice is copied into the library first, because ReadSelectedMacro and SelectedMacroName
    // read the library's selection.
    library_.SelectMacro(selected);
    // Each macro shown starts undamaged; ShowDamaged sets the flag again if its file is damaged.
    damaged_ = false;
    auto* nameEdit = Sub("macro_edit_macroname");
    // An entry with an empty id counts as no macro: the name edit is blanked with a space, the
    // event list is emptied and the macro-only controls are disabled.
    if (selected < 0 || library_.Entries()[static_cast<std::size_t>(selected)].id.empty()) {
        if (nameEdit) nameEdit->SetText(" ");
        editor_.ShowEvents(Json::Value(Json::arrayValue));
        SetMacroControlsEnabled(false);
        return;
    }
    SetMacroControlsEnabled(true);
    const storage::Stored<Json::Value> macro = library_.ReadSelectedMacro();
    // The events are shown before the damage notice, because ShowEvents rebuilds the action list
    // through RowsReset and would drop a row added earlier.
    editor_.ShowEvents(macro.value);
    if (macro.result.Status() == storage::StoreStatus::Damaged) ShowDamaged(macro.result.Reason());
    if (nameEdit) nameEdit->SetText(library_.SelectedMacroName());
}

void CMacroControlUI::ShowDamaged(const std::string& reason) {
    platform::DebugOutput("macro: damaged: " + reason);
    damaged_ = true;
    // Its name stays: it can be renamed, exported and deleted, but not edited.
    SetEnabledOf("mouse_move_layout", false);
    skin::CListUI* list = ActionList();
    if (!list) return;
    // The notice is a list row of its own, placed after the event rows and holding one label, so
    // the three-child checks in FillRow and OnDelayEdited never match it.
    auto row = std::make_unique<skin::CListContainerElementUI>();
    row->SetName("macro_damaged");
    row->SetFixedHeight(30);
    auto label = std::make_unique<skin::CLabelUI>();
    if (auto style = skin::CPaintManagerUI::FindStyle(GetManager(), "macro_label_text_style"))
        label->ApplyAttributeList(*style);
    label->SetTextKey("macro_damaged_text");
    row->Add(std::move(label));
    list->Add(std::move(row));
}

bool CMacroControlUI::RefuseWhileDamaged() {
    // Callers return when this is true. The message appears only when a host is set.
    if (!damaged_) return false;
    if (host_) host_->ShowMessage("macro_damaged_text");
    return true;
}

void CMacroControlUI::SetMacroControlsEnabled(bool enabled) {
    for (std::string_view name : kMacroControls) SetEnabledOf(name, enabled);
}

std::string CMacroControlUI::NewMacro() {
    const storage::Stored<std::string> made = library_.NewMacro();
    // A refused creation is reported with the full-library text and yields an empty string.
    if (!made.result) {
        if (host_) host_->ShowMessage("macro_full_text");
        return {};
    }
    // The new entry is the library's last, so it is added last to the list and selected there;
    // ShowSelectedMacro then reads it from the list.
    if (skin::CListUI* list = NameList()) {
        const auto& entry = library_.Entries().back();
        list->AddItem(entry.name, entry.id, 30);
        list->SelectItem(static_cast<int>(library_.Entries().size()) - 1, false, false);
    }
    ShowSelectedMacro();
    return made.value;
}

int CMacroControlUI::DeleteMacro() {
    // Syncs the library's selection with the list before deleting.
    library_.SelectMacro(GetSelectedMacro());
    const storage::Stored<int> deleted = library_.DeleteMacro();
    // A negative index means nothing was deleted, so list and page stay as they were.
    if (deleted.value < 0) return -1;
    if (skin::CListUI* list = NameList()) {
        list->RemoveAt(deleted.value);
        // After a delete, the first remaining macro is selected, or none when the library is
        // empty.
        list->SelectItem(library_.Entries().empty() ? -1 : 0, false, false);
    }
    ShowSelectedMacro();
    // ShowSelectedMacro left a single space in the name edit; with no macros left, the edit is
    // emptied instead.
    if (library_.Entries().empty())
        if (auto* nameEdit = Sub("macro_edit_macroname")) nameEdit->SetText("");
    return deleted.value;
}

std::string CMacroControlUI::RenameMacro(int& index) {
    library_.SelectMacro(GetSelectedMacro());
    const auto* nameEdit = Sub("macro_edit_macroname");
    const storage::MacroRenameOutcome outcome =
        library_.RenameMacro(nameEdit ? nameEdit->GetText() : std::string());
    // index is written even when the rename is not stored. The list row is retitled only on
    // success, and outcome.result is returned either way.
    index = outcome.index;
    if (!outcome.stored) return outcome.result;
    if (skin::CListUI* list = NameList())
        if (skin::CControlUI* item = list->GetItemAt(outcome.index)) item->SetText(outcome.result);
    return outcome.result;
}

storage::Stored<std::string> CMacroControlUI::ImportMacro(const std::filesystem::path& path) {
    storage::Stored<std::string> imported = library_.ImportMacro(path);
    // Refusals come back unchanged, with their reason. A stored import is added and selected like
    // a new macro.
    if (!imported.result) return imported;
    if (skin::CListUI* list = NameList()) {
        const auto& entry = library_.Entries().back();
        list->AddItem(entry.name, entry.id, 30);
        list->SelectItem(static_cast<int>(library_.Entries().size()) - 1, false, false);
    }
    ShowSelectedMacro();
    return imported;
}

storage::StoreResult CMacroControlUI::ExportMacro(const std::filesystem::path& path) const {
    return library_.ExportMacro(path);
}

storage::StoreResult CMacroControlUI::SaveMacro() {
    // The selection is refreshed from the list, so the rows are saved to the macro that is shown.
    library_.SelectMacro(GetSelectedMacro());
    if (library_.GetSelectedMacro() < 0) return storage::StoreResult::Refused("no macro selected");
    // The page shows none of a damaged file's events: saving would replace them with nothing.
    if (damaged_) return storage::StoreResult::Refused("the macro's file is damaged");
    std::vector<storage::MacroRow> rows = editor_.ToMacroRows();
    storage::StoreResult saved = library_.SaveMacro(rows);
    // On success the editor takes the stored rows back through Stored, which updates any delay or
    // event text that differs from its own.
    if (saved)
        editor_.Stored(rows);
    else if (host_)
        host_->ShowMessage("macro_save_failed_text");
    return saved;
}

// ---- the event list ----

std::unique_ptr<skin::CControlUI> CMacroControlUI::BuildRow(const EventRow& row) const {
    // Children are added as name label, direction label and delay edit. FillRow and OnDelayEdited
    // find them by these positions, 0, 1 and 2.
    auto element = std::make_unique<skin::CListContainerElementUI>();
    element->SetName("macro_action");
    element->SetFixedHeight(30);
    auto name = std::make_unique<skin::CLabelUI>();
    auto direction = std::make_unique<skin::CLabelUI>();
    auto delay = std::make_unique<skin::CEditUI>();
    delay->SetName("macro_delay");
    // The delay edit takes at most six digits. OnDelayEdited stores whatever text it holds.
    delay->SetMaxChar(6);
    delay->SetNumberOnly(true);
    skin::CPaintManagerUI* pm = GetManager();
    // Applies a named style only when the paint manager knows it; a missing style leaves the
    // control as built.
    const auto style = [&](skin::CControlUI& c, std::string_view styleName) {
        if (auto list = skin::CPaintManagerUI::FindStyle(pm, styleName))
            c.ApplyAttributeList(*list);
    };
    style(*delay, "macro_label_text_style");
    delay->SetAttribute("bkcolor", "#FF444444");
    delay->SetFixedHeight(25);
    const bool key = MacroEditor::IsKeyEvent(row.event);
    // Key and modifier events get the keyboard style; all other events get the mouse style.
    style(*name, key ? "macro_label_keyboard_style" : "macro_label_mouse_style");
    element->Add(std::move(name));
    element->Add(std::move(direction));
    element->Add(std::move(delay));
    FillRow(*element, row);
    return element;
}

void CMacroControlUI::FillRow(skin::CControlUI& rowControl, const EventRow& row) const {
    auto* element = dynamic_cast<skin::CContainerUI*>(&rowControl);
    // Rows with fewer than three children, such as the damaged notice, are left alone.
    if (!element || element->GetCount() < 3) return;
    skin::CControlUI* name = element->GetItemAt(0);
    skin::CControlUI* direction = element->GetItemAt(1);
    skin::CControlUI* delay = element->GetItemAt(2);
    ShowNameText(*name, MacroEditor::NameText(row.event));
    skin::CPaintManagerUI* pm = GetManager();
    const auto style = [&](skin::CControlUI& c, std::string_view styleName) {
        if (auto list = skin::CPaintManagerUI::FindStyle(pm, styleName))
            c.ApplyAttributeList(*list);
    };
    // Pointer moves show their Button value in the direction column; InsertMouseEvent fills it
    // with the move distance. Other events show a down or up text key.
    if (MacroEditor::IsMove(row.event)) {
        style(*direction, "macro_label_text_style");
        direction->SetText(
            std::to_string(storage::json::ToInt(storage::json::Member(row.event, "Button"))));
    } else {
        const bool down = MacroEditor::IsDown(row.event);
        style(*direction, down ? "macro_label_down_style" : "macro_label_up_style");
        direction->SetTextKey(down ? "macro_down_text" : "macro_up_text");
    }
    // The shown delay is the row's delay text, not the event's Delay member.
    delay->SetText(row.delay);
}

// These overrides keep list item i in step with editor row i; RowsReset rebuilds every item.
void CMacroControlUI::RowsReset() {
    skin::CListUI* list = ActionList();
    if (!list) return;
    list->RemoveAll();
    for (const EventRow& row : editor_.Rows()) list->Add(BuildRow(row));
}

void CMacroControlUI::RowInserted(int index) {
    // The editor has already inserted the row, so index reads the new row, and its item goes to
    // the same position.
    if (skin::CListUI* list = ActionList())
        list->AddAt(BuildRow(editor_.Rows()[static_cast<std::size_t>(index)]), index);
}

void CMacroControlUI::RowChanged(int index) {
    skin::CListUI* list = ActionList();
    if (!list) return;
    if (skin::CControlUI* row = list->GetItemAt(index))
        FillRow(*row, editor_.Rows()[static_cast<std::size_t>(index)]);
}

void CMacroControlUI::RowRemoved(int index) {
    if (skin::CListUI* list = ActionList()) list->RemoveAt(index);
}

void CMacroControlUI::SelectionChanged(int index, bool reveal) {
    skin::CListUI* list = ActionList();
    if (!list) return;
    // Scrolling into view is deferred to the reveal timer, kRevealDelayMs later, and carried out
    // in DoEvent.
    list->SelectItem(index, false, false);
    if (reveal)
        if (skin::CPaintManagerUI* pm = GetManager())
            pm->SetTimer(this, kRevealTimer, kRevealDelayMs);
}

void CMacroControlUI::ShowEvents(const std::filesystem::path& path) {
    // The file name without its extension serves as the macro id, e.g. "a1.mac" reads macro "a1".
    // Neither the selection nor the damage flag changes.
    const std::string id = path.stem().string();
    editor_.ShowEvents(library_.ReadMacroEvents(id));
}

void CMacroControlUI::EditAndSave(bool changed) {
    // Saves only when the editor reports a change, so a refused move or delete writes nothing.
    if (changed) SaveMacro();
}

void CMacroControlUI::OnDelayEdited(skin::CControlUI& edit) {
    skin::CListUI* list = ActionList();
    if (!list) return;
    // Finds the row whose third child is this very edit. The list index is also the editor's row
    // index.
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<skin::CContainerUI*>(list->GetItemAt(i));
        if (row && row->GetCount() >= 3 && row->GetItemAt(2) == &edit) {
            // The text goes into the row unchecked, and the macro is saved at once.
            editor_.SetDelayText(i, edit.GetText());
            SaveMacro();
            return;
        }
    }
}

// ---- recording ----

void CMacroControlUI::ReadFixedDelay() {
    auto* edit = dynamic_cast<skin::CEditUI*>(Sub("macro_fixed_time_edit"));
    if (!edit) return;
    // Empty or non-numeric text reads as 0. An unchanged value leaves the edit's text as typed.
    const unsigned long typed = ParseUnsigned(edit->GetText());
    if (typed == editor_.FixedDelay()) return;
    // The editor clamps values above 65535, e.g. 70000 becomes 65535. The edit is then rewritten
    // with the kept value, and its caret moves to the end.
    const std::uint16_t value = editor_.SetFixedDelay(typed);
    const std::string text = std::to_string(value);
    edit->SetText(text);
    edit->SetSel(static_cast<int>(text.size()), static_cast<int>(text.size()));
}

void CMacroControlUI::ShowRecordingState(bool recording) {
    // While recording, the name tab and the event list ignore the mouse, and the stop button takes
    // the start button's place.
    if (skin::CControlUI* tab = Sub("macro_name_tab")) {
        tab->SetMouseEnabled(!recording);
        tab->SetMouseChildEnabled(!recording);
    }
    if (skin::CListUI* list = ActionList()) {
        list->SetMouseEnabled(!recording);
        list->SetMouseChildEnabled(!recording);
    }
    SetEnabledOf("macro_tab_macroaction_edit", !recording);
    SetEnabledOf("macro_tab_macrodelay_edit", !recording);
    if (skin::CControlUI* start = Sub("macro_btn_starredio")) start->SetVisible(!recording);
    if (skin::CControlUI* stop = Sub("macro_btn_stopredio")) stop->SetVisible(recording);
}

void CMacroControlUI::StartRecording(int recordMode, int hookMode) {
    // Refused when already recording, when no macro is selected, or while the shown macro is
    // damaged.
    if (recording_) return;
    if (GetSelectedMacro() < 0) {
        if (host_) host_->ShowMessage("macro_select_first_text");
        return;
    }
    if (RefuseWhileDamaged()) return;
    // The editor's clock starts before the hook is installed; without a host the start time is 0.
    editor_.StartRecording(recordMode, host_ ? host_->Now() : 0);
    // In fixed-delay mode, the edit's current text becomes the fixed delay first.
    if (recordMode == kFixedDelay) ReadFixedDelay();
    recording_ = true;
    ShowRecordingState(true);
    const bool grabbed = host_ && host_->InstallHook(hookMode);
    if (host_) {
        host_->LockShell(true);
        // The page stays in the recording state; the stop button restores it.
        if (!grabbed) host_->ShowMessage("macro_grab_failed_text");
    }
}

void CMacroControlUI::StopRecording() {
    // Stopping twice does nothing. The recorded rows are saved after the hook is removed and the
    // shell is unlocked.
    if (!recording_) return;
    recording_ = false;
    ShowRecordingState(false);
    if (host_) {
        host_->UninstallHook();
        host_->LockShell(false);
    }
    SaveMacro();
}

// The stop button's place lets the editor drop the left click that ends the recording.
std::optional<skin::Rect> CMacroControlUI::StopButtonRect() const {
    const skin::CControlUI* stop = Sub("macro_btn_stopredio");
    if (!stop) return std::nullopt;
    return stop->GetPos();
}

void CMacroControlUI::RecordKey(Placement placement, const skin::RawKey& key) {
    // Without a host, the event time is 0.
    editor_.RecordKey(placement, key, host_ ? host_->Now() : 0);
}

void CMacroControlUI::RecordMouse(Placement placement, const skin::RawPointer& pointer) {
    editor_.RecordMouse(placement, pointer, StopButtonRect(), host_ ? host_->Now() : 0);
}

void CMacroControlUI::InsertMouseEvent(int mouseRow) {
    if (RefuseWhileDamaged()) return;
    int distance = 0;
    // Only the four move rows take a distance, read from their edit; other rows insert with
    // distance 0. The macro is saved after every insert.
    for (const MoveButton& move : kMoveButtons)
        if (move.row == mouseRow)
            if (const skin::CControlUI* edit = Sub(move.edit))
                distance = static_cast<int>(ParseUnsigned(edit->GetText()));
    editor_.InsertMouseEvent(mouseRow, distance);
    SaveMacro();
}

void CMacroControlUI::MoveRow(RowMove move) {
    if (RefuseWhileDamaged()) return;
    EditAndSave(editor_.MoveRow(move));
}

void CMacroControlUI::DeleteRow() {
    if (RefuseWhileDamaged()) return;
    EditAndSave(editor_.DeleteRow());
}

void CMacroControlUI::DeleteAllRows() {
    if (RefuseWhileDamaged()) return;
    // Unlike MoveRow and DeleteRow, clearing always saves, even when the list was already empty.
    editor_.DeleteAllRows();
    SaveMacro();
}

bool CMacroControlUI::MenuCommand(std::string_view command) {
    // Recording commands are matched first. A record mode of 0 leaves the choice between fixed and
    // real delays to the time check box.
    for (const MenuRecord& record : kMenuRecords) {
        if (record.command != command) continue;
        const int mode = record.recordMode != 0 ? record.recordMode
                                                : (TimeChecked() ? kFixedDelay : kRealDelays);
        StartRecording(mode, kHookOfPlacement[static_cast<std::size_t>(record.placement)]);
        return true;
    }
    for (const MenuButton& button : kMenuButtons) {
        // A matching prefix with an unknown action ends the search with false, without trying the
        // other prefixes.
        if (!command.starts_with(button.prefix)) continue;
        const std::string_view action = command.substr(button.prefix.size());
        if (action != "down" && action != "up" && action != "click") return false;
        // A refused insert still returns true, since the command was recognised.
        if (RefuseWhileDamaged()) return true;
        // click inserts the down row and then the up row. Each insert goes after the selected row
        // and selects itself, so up follows down, e.g. right_click adds rows 2 and 3.
        if (action == "down" || action == "click") editor_.InsertMouseEvent(button.downRow);
        if (action == "up" || action == "click") editor_.InsertMouseEvent(button.downRow + 1);
        SaveMacro();
        return true;
    }
    return false;
}

bool CMacroControlUI::OnControl(std::string_view name) {
    if (name == "macro_btn_starredio") {
        // The plain start button always appends, with the check box choosing fixed or real delays.
        StartRecording(TimeChecked() ? kFixedDelay : kRealDelays, kHookAppend);
    } else if (name == "macro_btn_stopredio") {
        StopRecording();
    } else if (name == "macro_btn_save") {
        SaveMacro();
    } else if (name == "macro_btn_cancel") {
        // Cancel reloads the selected macro from the library and replaces the editor's rows.
        ShowSelectedMacro();
    } else if (name == "macro_btn_up") {
        MoveRow(RowMove::Up);
    } else if (name == "macro_btn_down") {
        MoveRow(RowMove::Down);
    } else if (name == "macro_btn_uptop") {
        MoveRow(RowMove::Top);
    } else if (name == "macro_btn_downbottom") {
        MoveRow(RowMove::Bottom);
    } else if (name == "macro_btn_delete") {
        DeleteRow();
    } else if (name == "macro_btn_deleteall") {
        DeleteAllRows();
    } else {
        // Any other name may be a move button; a name that is none of them returns false.
        for (const MoveButton& move : kMoveButtons) {
            if (move.button != name) continue;
            InsertMouseEvent(move.row);
            return true;
        }
        return false;
    }
    return true;
}

}  // namespace korvan::panels
