/*
 * Holds the shown macro's events as rows, each a JSON event plus its delay text, together with a
 * selected row index, and edits them. It loads events, records keys and mouse buttons at a
 * placement relative to the selection, inserts fixed mouse events, and moves and deletes rows.
 * Each change is reported to the view after rows_ has changed, so the view can read the row at the
 * reported index. StartRecording sets the mode and start time that NextDelay measures from.
 * ToMacroRows and Stored pass the rows to and from storage.
 */
#include "panels/MacroEditor.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "panels/MacroKeys.h"
#include "storage/JsonAccess.h"

namespace korvan::panels {
namespace {

// Largest delay a row holds. Measured or read delays above kLongestMeasured, and negative ones,
// are shown as this value, e.g. 70000 ms becomes 65535.
constexpr std::uint16_t kMaxDelay = 65535;
constexpr std::uint64_t kLongestMeasured = 65534;

std::size_t At(int index) {
    return static_cast<std::size_t>(index);
}

// from_chars accepts no leading '+', so it is skipped first. Unparsable text gives 0, e.g. "+250"
// gives 250 and "abc" gives 0.
long long ParseDecimal(const std::string& text) {
    long long value = 0;
    const char* begin = text.data();
    if (!text.empty() && text[0] == '+') ++begin;
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

using storage::json::Member;

// Events come from files: a member of another type reads as none.
int TypeOf(const Json::Value& event) {
    const Json::Value& type = Member(event, "Type");
    return type.isInt() ? type.asInt() : 0;
}

// A Delay stored as a string or an integer becomes text; any other value reads as "0".
std::string DelayText(const Json::Value& delay) {
    if (delay.isString()) return delay.asString();
    if (delay.isIntegral()) return std::to_string(delay.asLargestInt());
    return "0";
}

std::string StyledText(const Json::Value& value) {
    // Events are written with three-space indentation; this is the text ToMacroRows hands to
    // storage.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    return Json::writeString(builder, value);
}

}  // namespace

Json::Value MakeEvent(bool down, int button, int type, std::uint16_t delay) {
    Json::Value event(Json::objectValue);
    event["Action"] = down ? "down" : "up";
    event["Button"] = button;
    event["Type"] = type;
    // The delay is stored as decimal text, matching the row's delay string.
    event["Delay"] = std::to_string(delay);
    return event;
}

void MacroEditor::Select(int index) {
    // An out-of-range index clears the selection instead of failing.
    selected_ = index >= 0 && index < static_cast<int>(rows_.size()) ? index : -1;
    NotifySelection(false);
}

void MacroEditor::ShowEvents(const Json::Value& events) {
    rows_.clear();
    selected_ = -1;
    if (events.isArray()) {
        rows_.reserve(events.size());
        for (const Json::Value& event : events) {
            // Non-object entries are skipped, so row indices count only object entries.
            if (!event.isObject()) continue;
            const long long delay = ParseDecimal(DelayText(Member(event, "Delay")));
            const long long shown =
                delay < 0 || delay > static_cast<long long>(kLongestMeasured) ? kMaxDelay : delay;
            rows_.push_back({event, std::to_string(shown)});
        }
    }
    if (view_) view_->RowsReset();
}

std::vector<storage::MacroRow> MacroEditor::ToMacroRows() const {
    std::vector<storage::MacroRow> out;
    out.reserve(rows_.size());
    for (const EventRow& row : rows_) out.push_back({row.delay, StyledText(row.event)});
    return out;
}

void MacroEditor::Stored(const std::vector<storage::MacroRow>& rows) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Walks only the rows both lists have. A changed delay is taken over and reported. Stored
    // event text that parses replaces the row's event without a notice, while unparsable text
    // keeps the old event.
    for (std::size_t i = 0; i < rows.size() && i < rows_.size(); ++i) {
        if (rows_[i].delay != rows[i].delay) {
            rows_[i].delay = rows[i].delay;
            Notify(&IEventRowsView::RowChanged, static_cast<int>(i));
        }
        Json::Value parsed;
        const std::string& text = rows[i].event;
        if (reader->parse(text.data(), text.data() + text.size(), &parsed, nullptr))
            rows_[i].event = std::move(parsed);
    }
}

void MacroEditor::SetDelayText(int index, std::string text) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    // Neither the event's Delay member nor the view is updated; ToMacroRows reads the row's delay
    // text.
    rows_[At(index)].delay = std::move(text);
}

std::uint16_t MacroEditor::SetFixedDelay(unsigned long value) {
    fixedDelay_ = static_cast<std::uint16_t>(std::min<unsigned long>(value, kMaxDelay));
    return fixedDelay_;
}

void MacroEditor::StartRecording(int mode, std::uint64_t now) {
    recordMode_ = mode;
    recordStart_ = now;
}

std::uint16_t MacroEditor::NextDelay(std::uint64_t now) {
    // Fixed mode gives every event the fixed delay and no-delay mode gives 0; only real mode
    // measures.
    if (recordMode_ == kFixedDelay) return fixedDelay_;
    if (recordMode_ == kNoDelays) return 0;
    // A real delay is the time since the previous event, or since the recording start, and that
    // moment becomes the new start, e.g. start 1000 and now 1250 give 250. A clock that went back
    // gives 0.
    const std::uint64_t elapsed = now >= recordStart_ ? now - recordStart_ : 0;
    recordStart_ = now;
    return elapsed > kLongestMeasured ? kMaxDelay : static_cast<std::uint16_t>(elapsed);
}

void MacroEditor::SetRowDelay(int index, std::uint16_t delay) {
    EventRow& row = rows_[At(index)];
    row.delay = std::to_string(delay);
    // Unlike SetDelayText, this also writes the event's Delay and redraws the row.
    row.event["Delay"] = row.delay;
    Notify(&IEventRowsView::RowChanged, index);
}

bool MacroEditor::RecordKey(Placement placement, const skin::RawKey& key, std::uint64_t now) {
    // Placements that need a selection drop events without one, before they count as seen.
    if (placement != Placement::Append && selected_ < 0) return false;
    // Auto-repeat is tracked per placement: a down of the key last pressed is dropped until its up
    // arrives.
    std::optional<skin::ScanCode>& last = lastKeyDown_[At(static_cast<int>(placement))];
    if (key.down) {
        if (last == key.scan) return false;  // auto-repeat
        last = key.scan;
    } else if (last == key.scan) {
        last.reset();
    }
    // Unknown scan codes are dropped, but only after the repeat tracking.
    const MacroKey* found = MacroKeyOfScan(key.scan);
    if (!found) return false;
    // A table entry with usage 0 is a modifier: its modifier value becomes the Button, and the
    // type is kModifierType.
    const bool modifier = found->usage == 0;
    Json::Value event = MakeEvent(key.down, modifier ? found->modifier : found->usage,
                                  modifier ? kModifierType : kKeyType, 0);
    return Place(placement, std::move(event), now);
}

bool MacroEditor::RecordMouse(Placement placement, const skin::RawPointer& pointer,
                              std::optional<skin::Rect> stopButton, std::uint64_t now) {
    const int row = MouseRowOf(pointer.button, pointer.down);
    // Button states with no table row are dropped, and so are non-append placements without a
    // selection.
    if (row < 0 || (placement != Placement::Append && selected_ < 0)) return false;
    int& last = lastMouseRow_[At(static_cast<int>(placement))];
    // The same row twice in a row is dropped, so a repeated down counts once.
    if (last == row) return false;
    last = row;
    // A left click on the stop button is tracked but not recorded.
    if (pointer.button == skin::RawButton::Left && stopButton &&
        stopButton->Contains(pointer.point))
        return false;
    const MouseEventRow& entry = MouseEventTable()[At(row)];
    // The table's type byte carries the down flag; the rest of that byte is the event type.
    Json::Value event = MakeEvent((entry.typeByte & kDownFlag) != 0, entry.button,
                                  entry.typeByte & ~kDownFlag & 0xFF, 0);
    return Place(placement, std::move(event), now);
}

bool MacroEditor::Place(Placement placement, Json::Value event, std::uint64_t now) {
    // Replace keeps the selected row's delay and takes only Action, Button and Type from the new
    // event.
    if (placement == Placement::Replace) {
        if (selected_ < 0) return false;
        EventRow& row = rows_[At(selected_)];
        for (const char* member : {"Action", "Button", "Type"}) row.event[member] = event[member];
        Notify(&IEventRowsView::RowChanged, selected_);
        return true;
    }
    if (placement != Placement::Append && selected_ < 0) return false;
    // Once kMaxRows rows exist, recorded events are no longer placed.
    if (static_cast<int>(rows_.size()) >= kMaxRows) return false;

    int index = static_cast<int>(rows_.size());
    int previous = index - 1;
    int select = index;
    // Append puts the row last. Before inserts at the selection and keeps the original row
    // selected, now one lower, e.g. with row 1 selected it inserts at 1 and selects 2. After
    // inserts below the selection and selects the new row, so repeated events keep their order.
    if (placement == Placement::Before) {
        index = selected_;
        previous = selected_ - 1;
        select = selected_ + 1;
    } else if (placement == Placement::After) {
        index = selected_ + 1;
        previous = selected_;
        select = index;
    }
    const std::uint16_t d = NextDelay(now);
    // The new row's own delay is 0, or the fixed delay in fixed mode when other rows exist. It
    // stands for the gap to an event not yet recorded.
    const std::uint16_t own = rows_.empty() || recordMode_ != kFixedDelay ? 0 : fixedDelay_;
    event["Delay"] = std::to_string(own);
    rows_.insert(rows_.begin() + index, EventRow{std::move(event), std::to_string(own)});
    Notify(&IEventRowsView::RowInserted, index);
    // A row's delay is the time from its event to the next one.
    if (recorded_ && rows_.size() > 1 && previous >= 0) SetRowDelay(previous, d);
    // The first event placed only sets recorded_, so no earlier row receives a delay for it.
    recorded_ = true;
    selected_ = select;
    NotifySelection(true);
    return true;
}

void MacroEditor::InsertMouseEvent(int mouseRow, int distance) {
    // Only the 14 mouse table rows are accepted. Rows 10 and up carry the distance's low byte as
    // Button, e.g. 300 gives 44.
    if (mouseRow < 0 || mouseRow >= 14) return;
    const MouseEventRow& entry = MouseEventTable()[At(mouseRow)];
    const int button = mouseRow >= 10 ? (distance & 0xFF) : entry.button;
    Json::Value event = MakeEvent((entry.typeByte & kDownFlag) != 0, button,
                                  entry.typeByte & ~kDownFlag & 0xFF, fixedDelay_);
    // The event goes below the selection, or first when nothing is selected; it gets the fixed
    // delay and becomes the selected row.
    const int index = selected_ < 0 ? 0 : selected_ + 1;
    rows_.insert(rows_.begin() + index, EventRow{std::move(event), std::to_string(fixedDelay_)});
    Notify(&IEventRowsView::RowInserted, index);
    selected_ = index;
    NotifySelection(true);
}

bool MacroEditor::MoveRow(RowMove move) {
    if (selected_ < 0) return false;
    const int last = static_cast<int>(rows_.size()) - 1;
    int target = selected_;
    switch (move) {
        case RowMove::Up:
            target = selected_ - 1;
            break;
        case RowMove::Down:
            target = selected_ + 1;
            break;
        case RowMove::Top:
            target = 0;
            break;
        case RowMove::Bottom:
            target = last;
            break;
    }
    // Moving past either end, or onto the row's own place, is refused with false.
    if (target == selected_ || target < 0 || target > last) return false;
    EventRow row = std::move(rows_[At(selected_)]);
    rows_.erase(rows_.begin() + selected_);
    // Removal is reported before insertion, so the view's indices match the editor's at each step.
    Notify(&IEventRowsView::RowRemoved, selected_);
    rows_.insert(rows_.begin() + target, std::move(row));
    Notify(&IEventRowsView::RowInserted, target);
    selected_ = target;
    NotifySelection(true);
    return true;
}

bool MacroEditor::DeleteRow() {
    if (selected_ < 0) return false;
    rows_.erase(rows_.begin() + selected_);
    Notify(&IEventRowsView::RowRemoved, selected_);
    // The selection is cleared rather than moved to a neighbouring row.
    selected_ = -1;
    NotifySelection(false);
    return true;
}

void MacroEditor::DeleteAllRows() {
    rows_.clear();
    selected_ = -1;
    if (view_) view_->RowsReset();
}

// Calls the given view member with index when a view is set.
void MacroEditor::Notify(void (IEventRowsView::*change)(int), int index) const {
    if (view_) (view_->*change)(index);
}

void MacroEditor::NotifySelection(bool reveal) const {
    if (view_) view_->SelectionChanged(selected_, reveal);
}

bool MacroEditor::IsDown(const Json::Value& event) {
    return storage::json::ToString(Member(event, "Action")) == "down";
}

bool MacroEditor::IsKeyEvent(const Json::Value& event) {
    const int type = TypeOf(event);
    return type == kKeyType || type == kModifierType;
}

bool MacroEditor::IsMove(const Json::Value& event) {
    const int type = TypeOf(event);
    return type == kMoveXType || type == kMoveYType;
}

std::string MacroEditor::NameText(const Json::Value& event) {
    const Json::Value& button = Member(event, "Button");
    // A non-integer Button is passed as -1.
    return std::string(
        EventNameText(TypeOf(event), button.isInt() ? button.asInt() : -1, IsDown(event)));
}

}  // namespace korvan::panels
