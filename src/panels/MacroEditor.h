#pragma once
// MacroEditor: the event list of the macro page and its recorder, without the skin. It holds the
// rows (each an event of the macro file and the text of its delay edit) and the selection,
// applies the recorder's delay rules, repeat filter and row limit, and tells a view what changed
// so that a list on screen follows row by row instead of being rebuilt.
#include <json/value.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "skin/InputGrab.h"
#include "storage/MacroLibrary.h"

namespace korvan::panels {

enum class Placement { Append = 0, Before = 1, After = 2, Replace = 3 };

// recordMode values.
inline constexpr int kRealDelays = 1;
inline constexpr int kFixedDelay = 2;
inline constexpr int kNoDelays = 3;

struct EventRow {
    Json::Value event;  // Action, Button, Type, Delay and whatever else the file held
    std::string delay;  // the delay edit's text
};

class IEventRowsView {
  public:
    virtual ~IEventRowsView() = default;
    virtual void RowsReset() = 0;
    virtual void RowInserted(int index) = 0;
    virtual void RowChanged(int index) = 0;
    virtual void RowRemoved(int index) = 0;
    // -1: nothing selected. `reveal`: scroll the row into view (after a recorded event).
    virtual void SelectionChanged(int index, bool reveal) = 0;
};

enum class RowMove { Up, Down, Top, Bottom };

class MacroEditor {
  public:
    static constexpr std::uint16_t kInitialFixedDelay = 50;
    static constexpr int kMaxRows = storage::MacroLibrary::kMaxEvents;

    void SetView(IEventRowsView* view) { view_ = view; }
    const std::vector<EventRow>& Rows() const { return rows_; }
    int Selected() const { return selected_; }
    void Select(int index);

    // The macro file's events as rows; delays above 65534 and negative ones show as 65535.
    void ShowEvents(const Json::Value& events);
    // The rows as the macro library stores them; `Stored` writes the library's result back.
    std::vector<storage::MacroRow> ToMacroRows() const;
    void Stored(const std::vector<storage::MacroRow>& rows);
    void SetDelayText(int index, std::string text);

    // The fixed delay: values above 65535 become 65535. The value now in force.
    std::uint16_t SetFixedDelay(unsigned long value);
    std::uint16_t FixedDelay() const { return fixedDelay_; }
    int RecordMode() const { return recordMode_; }
    void StartRecording(int mode, std::uint64_t now);

    // True when the event became or changed a row.
    bool RecordKey(Placement placement, const skin::RawKey& key, std::uint64_t now);
    // `stopButton`: where the stop button is; a left click there is not recorded.
    bool RecordMouse(Placement placement, const skin::RawPointer& pointer,
                     std::optional<skin::Rect> stopButton, std::uint64_t now);
    // One event of the mouse event table (0-13); moves take `distance` as their button byte.
    void InsertMouseEvent(int mouseRow, int distance = 0);

    bool MoveRow(RowMove move);
    bool DeleteRow();
    void DeleteAllRows();

    // The language text of a row's name and what its direction label shows.
    static std::string NameText(const Json::Value& event);
    static bool IsKeyEvent(const Json::Value& event);
    static bool IsMove(const Json::Value& event);
    static bool IsDown(const Json::Value& event);

  private:
    std::uint16_t NextDelay(std::uint64_t now);
    // Places a new event; the rules shared by keys and buttons.
    bool Place(Placement placement, Json::Value event, std::uint64_t now);
    void SetRowDelay(int index, std::uint16_t delay);
    void Notify(void (IEventRowsView::*change)(int), int index) const;
    void NotifySelection(bool reveal) const;

    std::vector<EventRow> rows_;
    int selected_ = -1;
    IEventRowsView* view_ = nullptr;
    int recordMode_ = kRealDelays;
    std::uint16_t fixedDelay_ = kInitialFixedDelay;
    std::uint64_t recordStart_ = 0;
    // Until the first recorded event, rows already there keep their delays.
    bool recorded_ = false;
    // Per placement: the last key seen pressed and the last button event taken.
    std::array<std::optional<skin::ScanCode>, 4> lastKeyDown_{};
    std::array<int, 4> lastMouseRow_{-1, -1, -1, -1};
};

Json::Value MakeEvent(bool down, int button, int type, std::uint16_t delay);

}  // namespace korvan::panels
