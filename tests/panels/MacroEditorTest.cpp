// The recorder and the event list without a page: delay rules per record mode, the repeat filter,
// the row limit, the placements, the stop-button rule and the editing commands.
#include <gtest/gtest.h>

#include "panels/MacroEditor.h"
#include "panels/MacroKeys.h"
#include "skin/InputGrab.h"

namespace korvan::panels {
namespace {

using skin::RawButton;
using skin::RawKey;
using skin::RawPointer;
using skin::ScanCode;

constexpr ScanCode kA{0x1E, false};
constexpr ScanCode kB{0x30, false};
constexpr ScanCode kRightCtrl{0x1D, true};

RawKey Down(ScanCode s) {
    return {true, s};
}
RawKey Up(ScanCode s) {
    return {false, s};
}

// "down A 300" style summary of the rows.
std::vector<std::string> Summary(const MacroEditor& editor) {
    std::vector<std::string> out;
    for (const EventRow& row : editor.Rows())
        out.push_back(row.event["Action"].asString() + " " +
                      std::to_string(row.event["Type"].asInt()) + ":" +
                      std::to_string(row.event["Button"].asInt()) + " " + row.delay);
    return out;
}

TEST(MacroEditorTest, RealDelaysGoToTheRowBeforeTheNextEventAndRepeatsAreDropped) {
    MacroEditor editor;
    editor.StartRecording(kRealDelays, 1000);
    EXPECT_TRUE(editor.RecordKey(Placement::Append, Down(kA), 1000));
    // Auto-repeat of the held key.
    EXPECT_FALSE(editor.RecordKey(Placement::Append, Down(kA), 1100));
    EXPECT_FALSE(editor.RecordKey(Placement::Append, Down(kA), 1200));
    EXPECT_TRUE(editor.RecordKey(Placement::Append, Up(kA), 1300));
    EXPECT_TRUE(editor.RecordKey(Placement::Append, Down(kRightCtrl), 1325));
    EXPECT_EQ(Summary(editor),
              (std::vector<std::string>{"down 10:4 300", "up 10:4 25", "down 9:16 0"}));
    // The event's own Delay follows the shown delay.
    EXPECT_EQ(editor.Rows()[0].event["Delay"].asString(), "300");
    EXPECT_EQ(editor.Selected(), 2);
}

TEST(MacroEditorTest, DelayRulesPerRecordMode) {
    struct Case {
        int mode;
        std::uint64_t gap;
        std::vector<std::string> rows;
    } cases[] = {
        {kFixedDelay, 300, {"down 10:4 50", "up 10:4 50", "down 10:5 50"}},
        {kNoDelays, 300, {"down 10:4 0", "up 10:4 0", "down 10:5 0"}},
        // Longer than the longest measured delay.
        {kRealDelays, 70000, {"down 10:4 65535", "up 10:4 65535", "down 10:5 0"}},
    };
    for (const Case& c : cases) {
        MacroEditor editor;
        editor.StartRecording(c.mode, 0);
        std::uint64_t t = 0;
        editor.RecordKey(Placement::Append, Down(kA), t += c.gap);
        editor.RecordKey(Placement::Append, Up(kA), t += c.gap);
        editor.RecordKey(Placement::Append, Down(kB), t += c.gap);
        // The very first row of an empty macro has 0; in fixed mode it gets 50 once followed.
        EXPECT_EQ(Summary(editor), c.rows) << "mode " << c.mode;
    }
}

TEST(MacroEditorTest, FixedDelayIsCappedAndTheFirstRowOfAnEmptyMacroStartsAtZero) {
    MacroEditor editor;
    EXPECT_EQ(editor.FixedDelay(), 50);
    EXPECT_EQ(editor.SetFixedDelay(70000), 65535);
    editor.SetFixedDelay(50);
    editor.StartRecording(kFixedDelay, 0);
    editor.RecordKey(Placement::Append, Down(kA), 5);
    EXPECT_EQ(Summary(editor), (std::vector<std::string>{"down 10:4 0"}));
}

TEST(MacroEditorTest, UnknownKeysAreDropped) {
    MacroEditor editor;
    editor.StartRecording(kRealDelays, 0);
    EXPECT_FALSE(editor.RecordKey(Placement::Append, Down({0x7F, true}), 1));
    EXPECT_TRUE(editor.Rows().empty());
}

TEST(MacroEditorTest, AppendStopsAtTheRowLimit) {
    MacroEditor editor;
    Json::Value events(Json::arrayValue);
    for (int i = 0; i < MacroEditor::kMaxRows - 1; ++i)
        events.append(MakeEvent(i % 2 == 0, 4, 10, 5));
    editor.ShowEvents(events);
    editor.StartRecording(kNoDelays, 0);
    EXPECT_TRUE(editor.RecordKey(Placement::Append, Down(kB), 1));
    EXPECT_FALSE(editor.RecordKey(Placement::Append, Up(kB), 2));
    EXPECT_EQ(static_cast<int>(editor.Rows().size()), MacroEditor::kMaxRows);
    // Replacing needs no new row.
    EXPECT_TRUE(editor.RecordKey(Placement::Replace, Down(kA), 3));
}

TEST(MacroEditorTest, PlacementsBeforeAfterAndReplace) {
    const auto start = [](MacroEditor& editor) {
        Json::Value events(Json::arrayValue);
        events.append(MakeEvent(true, 1, 1, 7));   // left down
        events.append(MakeEvent(false, 1, 1, 8));  // left up
        editor.ShowEvents(events);
        editor.StartRecording(kFixedDelay, 0);
        editor.SetFixedDelay(20);
    };
    {
        MacroEditor editor;
        start(editor);
        EXPECT_FALSE(editor.RecordKey(Placement::Before, Down(kA), 1));  // needs a selection
        editor.Select(1);
        editor.RecordKey(Placement::Before, Down(kA), 1);
        editor.RecordKey(Placement::Before, Up(kA), 2);
        // Successive events line up before the row selected at the start.
        EXPECT_EQ(Summary(editor), (std::vector<std::string>{"down 1:1 7", "down 10:4 20",
                                                             "up 10:4 20", "up 1:1 8"}));
        EXPECT_EQ(editor.Selected(), 3);
    }
    {
        MacroEditor editor;
        start(editor);
        editor.Select(0);
        editor.RecordKey(Placement::After, Down(kA), 1);
        editor.RecordKey(Placement::After, Up(kA), 2);
        EXPECT_EQ(Summary(editor), (std::vector<std::string>{"down 1:1 7", "down 10:4 20",
                                                             "up 10:4 20", "up 1:1 8"}));
        EXPECT_EQ(editor.Selected(), 2);
    }
    {
        MacroEditor editor;
        start(editor);
        editor.Select(1);
        editor.RecordKey(Placement::Replace, Down(kRightCtrl), 1);
        EXPECT_EQ(Summary(editor), (std::vector<std::string>{"down 1:1 7", "down 9:16 8"}));
    }
}

TEST(MacroEditorTest, MouseButtonsRepeatsAndTheStopButton) {
    MacroEditor editor;
    editor.StartRecording(kNoDelays, 0);
    const skin::Rect stop{100, 100, 200, 140};
    const auto press = [&](RawButton b, bool down, skin::Point p = {10, 10}) {
        return editor.RecordMouse(Placement::Append, RawPointer{b, down, p}, stop, 0);
    };
    EXPECT_TRUE(press(RawButton::Right, true));
    EXPECT_FALSE(press(RawButton::Right, true));  // the same message again
    EXPECT_TRUE(press(RawButton::Right, false));
    EXPECT_TRUE(press(RawButton::Forward, true));
    EXPECT_TRUE(press(RawButton::Back, false));
    // The click that stops the recording.
    EXPECT_FALSE(press(RawButton::Left, true, {150, 120}));
    EXPECT_FALSE(press(RawButton::Left, false, {150, 120}));
    EXPECT_EQ(Summary(editor),
              (std::vector<std::string>{"down 1:2 0", "up 1:2 0", "down 1:16 0", "up 1:8 0"}));
}

TEST(MacroEditorTest, InsertMovesAndDeletes) {
    MacroEditor editor;
    editor.SetFixedDelay(30);
    editor.InsertMouseEvent(0);        // left down, at the top
    editor.InsertMouseEvent(1);        // left up, after it
    editor.InsertMouseEvent(12, 300);  // move up, distance kept in one byte
    EXPECT_EQ(Summary(editor),
              (std::vector<std::string>{"down 1:1 30", "up 1:1 30", "down 5:44 30"}));
    EXPECT_EQ(MacroEditor::NameText(editor.Rows()[2].event), "mouse_move_to_up_text");
    EXPECT_TRUE(editor.MoveRow(RowMove::Top));
    EXPECT_FALSE(editor.MoveRow(RowMove::Up));
    EXPECT_EQ(editor.Selected(), 0);
    EXPECT_TRUE(editor.MoveRow(RowMove::Bottom));
    EXPECT_FALSE(editor.MoveRow(RowMove::Down));
    editor.Select(0);
    EXPECT_TRUE(editor.MoveRow(RowMove::Down));
    EXPECT_EQ(Summary(editor),
              (std::vector<std::string>{"up 1:1 30", "down 1:1 30", "down 5:44 30"}));
    EXPECT_TRUE(editor.DeleteRow());
    EXPECT_FALSE(editor.DeleteRow());
    EXPECT_EQ(editor.Rows().size(), 2u);
    editor.DeleteAllRows();
    EXPECT_TRUE(editor.Rows().empty());
}

TEST(MacroEditorTest, ShownDelaysAndNames) {
    Json::Value events(Json::arrayValue);
    for (const char* delay : {"300", "70000", "-5", ""}) {
        Json::Value e = MakeEvent(true, 4, 10, 0);
        e["Delay"] = delay;
        events.append(e);
    }
    Json::Value number = MakeEvent(false, 0x02, 9, 0);
    number["Delay"] = 12;  // a number, as other files write it
    events.append(number);
    MacroEditor editor;
    editor.ShowEvents(events);
    std::vector<std::string> delays;
    for (const EventRow& row : editor.Rows()) delays.push_back(row.delay);
    EXPECT_EQ(delays, (std::vector<std::string>{"300", "65535", "65535", "0", "12"}));
    EXPECT_EQ(MacroEditor::NameText(editor.Rows()[0].event), "keyboard_key_A");
    EXPECT_EQ(MacroEditor::NameText(editor.Rows()[4].event), "keyboard_key_LShift");
    EXPECT_EQ(EventNameText(1, 8, true), "mouse_key_back");
    EXPECT_EQ(EventNameText(2, 1, true), "");
}

TEST(MacroKeysTest, EveryRecordableKeyHasItsOwnScanCode) {
    const auto keys = MacroKeyTable();
    for (int i = 0; i < kRecordableKeyCount; ++i) {
        const MacroKey& key = keys[static_cast<std::size_t>(i)];
        EXPECT_EQ(MacroKeyOfScan(key.scan), &key) << key.text;
    }
}

}  // namespace
}  // namespace korvan::panels
