// User input through the real widgets becomes the controls' user actions.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <map>

#include "SkinQtTestSupport.h"
#include "skin/ColorPalette.h"
#include "skin/ControlFactory.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/Slider.h"
#include "skin/qt/ComboDropDown.h"

namespace korvan::skin::qt::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class InputTest : public RendererTest {};

constexpr const char* kButtons = R"(<Window size="400,300">
  <VerticalLayout bkcolor="#FF101418" inset="10,10,10,10" childpadding="6">
    <Button name="ok_btn" height="30" text="OK" bkcolor="#FF2A2F38" hotbkcolor="#FF3D8BFF"/>
    <Button name="off_btn" height="30" text="Off" enabled="false"/>
    <HorizontalLayout height="30" mousechild="false">
      <Button name="hidden_btn" text="behind"/>
    </HorizontalLayout>
    <HorizontalLayout height="30">
      <Option name="a_option" group="g" selected="true" text="A"/>
      <Option name="b_option" group="g" text="B"/>
      <CheckBox name="x_check" text="X"/>
    </HorizontalLayout>
    <Control/>
  </VerticalLayout>
</Window>)";

TEST_F(InputTest, ClicksReachTheControlUnderTheMouse) {
    TestWindow& w = Open(kButtons);
    Click(*w.FindControl("ok_btn"));
    Click(*w.FindControl("off_btn"));
    Click(*w.FindControl("hidden_btn"));
    Click(*w.FindControl("ok_btn"), Qt::RightButton);
    // The container behind the hidden button takes the click; the focus leaves the button.
    EXPECT_THAT(w.Heard(), ElementsAre("click:ok_btn", "killfocus:ok_btn", "menu:ok_btn"));
}

TEST_F(InputTest, OptionsAndCheckBoxesSelectThroughClicks) {
    TestWindow& w = Open(kButtons);
    Click(*w.FindControl("b_option"));
    EXPECT_THAT(w.Heard(), ElementsAre("click:b_option", "selectchanged:b_option"));
    EXPECT_TRUE(w.Find<COptionUI>("b_option")->IsSelected());
    EXPECT_FALSE(w.Find<COptionUI>("a_option")->IsSelected());
    w.heard.clear();
    Click(*w.FindControl("x_check"));
    Click(*w.FindControl("x_check"));
    EXPECT_THAT(w.Heard(),
                ElementsAre("killfocus:b_option", "click:x_check", "selectchanged:x_check",
                            "click:x_check", "selectchanged:x_check"));
    EXPECT_FALSE(w.Find<CCheckBoxUI>("x_check")->GetCheck());
}

TEST_F(InputTest, KeysReachTheWindowAndPressTheFocusedButton) {
    TestWindow& w = Open(kButtons);
    std::vector<WPARAM> keys;
    w.onMessage = [&](UINT uMsg, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        if (uMsg == msg::kKeyDown) keys.push_back(wParam);
        handled = false;
        return 0;
    };
    // A clicked button keeps the focus unseen: Space and Enter do not repeat it.
    Click(*w.FindControl("ok_btn"));
    QTest::keyClick(Widget(w), Qt::Key_Space);
    QTest::keyClick(Widget(w), Qt::Key_Return);
    QTest::keyClick(Widget(w), Qt::Key_Escape);
    Settle();
    EXPECT_THAT(keys, ElementsAre(0x20u, 0x0Du, 0x1Bu));
    EXPECT_THAT(w.Heard(), ElementsAre("click:ok_btn"));
    // Reached with Tab (the focus now shows), they press it.
    w.heard.clear();
    QTest::keyClick(Widget(w), Qt::Key_Tab);
    QTest::keyClick(Widget(w), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(w.PaintManager().IsFocusVisible());
    QTest::keyClick(Widget(w), Qt::Key_Return);
    Settle();
    EXPECT_THAT(w.Heard(), ElementsAre("killfocus:ok_btn", "killfocus:a_option", "click:ok_btn"));
}

TEST_F(InputTest, TabMovesTheFocusInLayoutOrder) {
    TestWindow& w = Open(R"(<Window size="400,300"><VerticalLayout>
      <Edit name="name_edit" height="30"/>
      <Label name="caption" height="20" text="not a stop"/>
      <Button name="hidden_btn" height="30" visible="false"/>
      <HorizontalLayout height="30" enabled="false"><Button name="locked_btn"/></HorizontalLayout>
      <Combo name="mode_combo" height="30"/>
      <Slider name="level_slider" height="20"/>
      <Button name="ok_btn" height="30"/>
      <Control/></VerticalLayout></Window>)");
    auto& pm = w.PaintManager();
    std::vector<std::string> forward;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(Widget(w), Qt::Key_Tab);
        forward.push_back(pm.GetFocus() != nullptr ? pm.GetFocus()->GetName() : "-");
    }
    EXPECT_THAT(forward,
                ElementsAre("name_edit", "mode_combo", "level_slider", "ok_btn", "name_edit"));
    QTest::keyClick(Widget(w), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(pm.GetFocus()->GetName(), "ok_btn");
}

TEST_F(InputTest, PressAndReleaseMustHitTheSameControl) {
    TestWindow& w = Open(kButtons);
    QWidget* widget = Widget(w);
    QTest::mousePress(widget, Qt::LeftButton, {}, ControlCenter(*w.FindControl("ok_btn")));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, ControlCenter(*w.FindControl("b_option")));
    Settle();
    EXPECT_THAT(w.Heard(), IsEmpty());
}

TEST_F(InputTest, HoverEntersAndLeavesControls) {
    TestWindow& w = Open(kButtons);
    QWidget* widget = Widget(w);
    QTest::mouseMove(widget, ControlCenter(*w.FindControl("ok_btn")));
    QTest::mouseMove(widget, ControlCenter(*w.FindControl("b_option")));
    Settle();
    std::vector<std::string> hover;
    for (const auto& h : w.Heard(true)) {
        if (h.rfind("ms", 0) == 0) hover.push_back(h);
    }
    EXPECT_THAT(hover, ElementsAre("msenter:ok_btn", "msleave:ok_btn", "msenter:b_option"));
}

TEST_F(InputTest, CursorShowsWhereTextCanBeTyped) {
    TestWindow& w = Open(R"(<Window size="400,300"><VerticalLayout>
      <Edit name="name_edit" height="30"/><Button name="go_btn" height="30" cursor="hand"/>
      <Control/></VerticalLayout></Window>)");
    QWidget* widget = Widget(w);
    QTest::mouseMove(widget, ControlCenter(*w.FindControl("name_edit")));
    EXPECT_EQ(widget->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseMove(widget, ControlCenter(*w.FindControl("go_btn")));
    EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(widget, QPoint(200, 200));
    EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);
}

constexpr const char* kEdits = R"(<Window size="400,300">
  <VerticalLayout bkcolor="#FF101418" inset="10,10,10,10" childpadding="6">
    <Edit name="name_edit" height="30" textcolor="#FFE0E6F0" textpadding="6,0,6,0"/>
    <Edit name="num_edit" height="30" numberonly="true" maxchar="4"/>
    <RichEdit name="note_edit" height="60"/>
    <Button name="ok_btn" height="30" text="OK"/>
    <Control/>
  </VerticalLayout>
</Window>)";

TEST_F(InputTest, TypingInAnEditNotifiesAndLeavingItKillsFocus) {
    TestWindow& w = Open(kEdits);
    auto* edit = w.Find<CEditUI>("name_edit");
    Click(*edit);
    auto* line = qobject_cast<QLineEdit*>(w.PaintManager().GetRoot() ? backend.HostOf(w)->Editor()
                                                                     : nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    // Styled like the skin: no frame, no background of its own, the edit's text colour.
    EXPECT_FALSE(line->hasFrame());
    EXPECT_THAT(line->styleSheet().toStdString(), ::testing::HasSubstr("background: transparent"));
    EXPECT_THAT(line->styleSheet().toStdString(), ::testing::HasSubstr("rgba(224,230,240,255)"));

    QTest::keyClicks(line, "ab");
    EXPECT_EQ(Widget(w)->grab().toImage().pixel(ControlCenter(*edit) + QPoint(150, 0)),
              0xFF101418u);
    QTest::keyClick(line, Qt::Key_Return);
    Settle();
    EXPECT_EQ(edit->GetText(), "ab");
    EXPECT_THAT(w.Heard(),
                ElementsAre("textchanged:name_edit", "textchanged:name_edit", "return:name_edit"));
    w.heard.clear();
    Click(*w.FindControl("ok_btn"));
    EXPECT_THAT(w.Heard(), ElementsAre("killfocus:name_edit", "click:ok_btn"));
    EXPECT_EQ(backend.HostOf(w)->Editor(), nullptr);
}

TEST_F(InputTest, EditorFollowsTheTreeAndItsLimits) {
    TestWindow& w = Open(kEdits);
    auto* number = w.Find<CEditUI>("num_edit");
    Click(*number);
    auto* line = qobject_cast<QLineEdit*>(backend.HostOf(w)->Editor());
    ASSERT_NE(line, nullptr);
    QTest::keyClicks(line, "1a23456");
    Settle();
    EXPECT_EQ(number->GetText(), "1234");
    number->SetText("77");  // by code: shown, not notified
    Settle();
    EXPECT_EQ(line->text(), "77");
    w.heard.clear();
    number->SetVisible(false);  // a hidden edit cannot keep its editor
    Settle();
    EXPECT_EQ(backend.HostOf(w)->Editor(), nullptr);
    EXPECT_THAT(w.Heard(), ElementsAre("killfocus:num_edit"));
}

TEST_F(InputTest, RichEditTakesSeveralLines) {
    TestWindow& w = Open(kEdits);
    auto* note = w.Find<CRichEditUI>("note_edit");
    Click(*note);
    auto* text = qobject_cast<QPlainTextEdit*>(backend.HostOf(w)->Editor());
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(text, "one");
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "two");
    Settle();
    EXPECT_EQ(note->GetText(), "one\ntwo");
    // The open editor lets the window's own background show through.
    QImage shot = Widget(w)->grab().toImage();
    EXPECT_EQ(shot.pixel(ControlCenter(*note) + QPoint(150, 20)), 0xFF101418u);
    std::vector<std::string> heard = w.Heard();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "return:note_edit"), 1);
}

constexpr const char* kCombo = R"(<Window size="400,300">
  <VerticalLayout bkcolor="#FF101418" inset="10,10,10,10">
    <Combo name="mode_combo" height="30" itemheight="24" itemtextcolor="#FFFFFFFF"
           itemhotbkcolor="#FF3D8BFF" dropbox="bkcolor=&quot;#FF20242C&quot;">
      <ListLabelElement text="Static"/>
      <ListLabelElement text="Breath"/>
      <ListLabelElement text="Wave"/>
    </Combo>
    <Control/>
  </VerticalLayout>
</Window>)";

TEST_F(InputTest, ComboDropsItsListAndPicksTheClickedItem) {
    TestWindow& w = Open(kCombo);
    auto* combo = w.Find<CComboUI>("mode_combo");
    Click(*combo);
    auto* drop = qobject_cast<ComboDropDown*>(backend.HostOf(w)->DropDown());
    ASSERT_NE(drop, nullptr);
    EXPECT_TRUE(drop->isVisible());
    EXPECT_TRUE(combo->IsDropped());
    QTest::mouseClick(drop, Qt::LeftButton, {}, drop->RowRect(2).center());
    Settle();
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetText(), "Wave");
    EXPECT_FALSE(combo->IsDropped());
    ASSERT_THAT(w.Heard(), ElementsAre("itemselect:mode_combo"));
    EXPECT_EQ(w.heard.back().wParam, 2u);

    Click(*combo);
    drop = qobject_cast<ComboDropDown*>(backend.HostOf(w)->DropDown());
    ASSERT_NE(drop, nullptr);
    QTest::keyClick(drop, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_THAT(w.Heard(), ElementsAre("itemselect:mode_combo"));
}

TEST_F(InputTest, ComboItemsCanBeChosenWithTheKeyboard) {
    TestWindow& w = Open(kCombo);
    auto* combo = w.Find<CComboUI>("mode_combo");
    Click(*combo);
    auto* drop = qobject_cast<ComboDropDown*>(backend.HostOf(w)->DropDown());
    ASSERT_NE(drop, nullptr);
    QTest::keyClick(drop, Qt::Key_Down);
    QTest::keyClick(drop, Qt::Key_Down);
    QTest::keyClick(drop, Qt::Key_Return);
    Settle();
    EXPECT_EQ(combo->GetCurSel(), 1);
    // With the list closed, the focused combo steps through its items.
    QTest::keyClick(Widget(w), Qt::Key_Up);
    Settle();
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_THAT(w.Heard(), ElementsAre("itemselect:mode_combo", "itemselect:mode_combo"));
}

constexpr const char* kSlider = R"(<Window size="400,300">
  <VerticalLayout bkcolor="#FF101418" inset="0,10,0,10">
    <Slider name="level_slider" width="220" height="20" min="0" max="100" thumbsize="20,20"/>
    <Control/>
  </VerticalLayout>
</Window>)";

TEST_F(InputTest, DraggingASliderMovesThenReleasesItsValue) {
    TestWindow& w = Open(kSlider);
    auto* slider = w.Find<CSliderUI>("level_slider");
    QWidget* widget = Widget(w);
    // The thumb travels 200 pixels (220 minus its own width) from x = 10 to x = 210.
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(widget, QPoint(60, 20));
    QTest::mouseMove(widget, QPoint(110, 20));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(110, 20));
    Settle();
    EXPECT_EQ(slider->GetValue(), 50);
    // The press lands on the value the slider has already: nothing moved yet.
    EXPECT_THAT(w.Heard(),
                ElementsAre("movevaluechanged:level_slider", "movevaluechanged:level_slider",
                            "valuechanged:level_slider"));
    EXPECT_EQ(w.heard.back().wParam, 50u);
}

constexpr const char* kList = R"(<Window size="300,200">
  <VerticalLayout bkcolor="#FF101418">
    <List name="macro_list" height="100" itemheight="25" itemselectedbkcolor="#FF3D8BFF">
      <ListLabelElement name="row0" text="0"/><ListLabelElement name="row1" text="1"/>
      <ListLabelElement name="row2" text="2"/><ListLabelElement name="row3" text="3"/>
      <ListLabelElement name="row4" text="4"/><ListLabelElement name="row5" text="5"/>
      <ListLabelElement name="row6" text="6"/><ListLabelElement name="row7" text="7"/>
    </List>
    <Control/>
  </VerticalLayout>
</Window>)";

TEST_F(InputTest, ListsStackRowsScrollByWheelAndSelectByClick) {
    TestWindow& w = Open(kList, 300, 200);
    auto* list = w.Find<CListUI>("macro_list");
    EXPECT_EQ(w.FindControl("row1")->GetPos(), (Rect{0, 25, 300, 50}));
    QWidget* widget = Widget(w);
    QPoint at(150, 50);
    QWheelEvent down(at, widget->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {},
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &down);
    QApplication::sendEvent(widget, &down);
    Settle();
    // 8 rows of 25 in a 100 high list: at most 100 pixels down.
    EXPECT_EQ(w.FindControl("row4")->GetPos().top, 0);
    Click(*w.FindControl("row5"));
    EXPECT_EQ(list->GetCurSel(), 5);
    EXPECT_THAT(w.Heard(), ElementsAre("itemclick:row5", "itemselect:macro_list"));
}

TEST_F(InputTest, ClicksOnARowsLabelsChooseTheRow) {
    TestWindow& w = Open(R"(<Window size="300,200"><VerticalLayout>
      <List name="macro_list" height="100" itemheight="30">
        <ListContainerElement name="row0"><Label name="name0" text="a"/></ListContainerElement>
        <ListContainerElement name="row1"><Label name="name1" text="b"/>
          <Button name="del1" width="30"/></ListContainerElement>
      </List><Control/></VerticalLayout></Window>)",
                         300, 200);
    auto* list = w.Find<CListUI>("macro_list");
    Click(*w.FindControl("name1"));
    EXPECT_EQ(list->GetCurSel(), 1);
    Click(*w.FindControl("name0"), Qt::RightButton);
    // A button in a row acts alone.
    Click(*w.FindControl("del1"));
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_THAT(w.Heard(), ElementsAre("itemclick:row1", "itemselect:macro_list", "menu:row0",
                                       "killfocus:macro_list", "click:del1"));
}

// A custom control that takes presses, moves and keys and leaves the rest to its parent.
class CKeyPadUI : public CControlUI {
  public:
    std::string_view GetClass() const override { return "KeyPad"; }
    bool IsFocusable() const override { return true; }
    void DoEvent(TEventUI& event) override {
        static const std::map<UIEvent, const char*> kTaken = {
            {UIEvent::ButtonDown, "down"}, {UIEvent::MouseMove, "move"},
            {UIEvent::ButtonUp, "up"},     {UIEvent::DoubleClick, "double"},
            {UIEvent::KeyDown, "key"},
        };
        if (auto it = kTaken.find(event.Type); it != kTaken.end()) {
            if (event.Type != UIEvent::MouseMove || seen.empty() || seen.back() != "move") {
                seen.emplace_back(it->second);
            }
            return;
        }
        CControlUI::DoEvent(event);
    }
    std::vector<std::string> seen;
};

class CPadHolderUI : public CVerticalLayoutUI {
  public:
    std::string_view GetClass() const override { return "PadHolder"; }
    void DoEvent(TEventUI& event) override {
        if (event.Type == UIEvent::ScrollWheel && event.pSender != this) {
            climbed.push_back(event.pSender->GetName() + ":" + std::to_string(event.wheelDelta));
            return;
        }
        CVerticalLayoutUI::DoEvent(event);
    }
    std::vector<std::string> climbed;
};

TEST_F(InputTest, CustomControlsGetRawInputAndLeaveTheRestToTheirParent) {
    CControlFactory::GetInstance().Register<CKeyPadUI>("CKeyPadUI");
    CControlFactory::GetInstance().Register<CPadHolderUI>("CPadHolderUI");
    TestWindow& w = Open(R"(<Window size="300,200"><PadHolder name="holder">
      <KeyPad name="pad" height="100"/><Control/></PadHolder></Window>)",
                         300, 200);
    auto* pad = w.Find<CKeyPadUI>("pad");
    QWidget* widget = Widget(w);
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(widget, QPoint(40, 30));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(40, 30));
    QTest::mouseDClick(widget, Qt::LeftButton, {}, QPoint(40, 30));
    QWheelEvent wheel(QPointF(40, 30), widget->mapToGlobal(QPointF(40, 30)), {}, QPoint(0, -120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    QTest::keyClick(widget, Qt::Key_A);
    Settle();
    EXPECT_THAT(pad->seen, ElementsAre("down", "move", "up", "double", "key"));
    EXPECT_THAT(w.Find<CPadHolderUI>("holder")->climbed, ElementsAre("pad:-120"));
}

TEST_F(InputTest, PalettePicksHueSaturationAndBrightness) {
    TestWindow& w = Open(R"(<Window size="180,100">
      <ColorPalette name="light_palette" barheight="12" selectcolor="#FF00FF00"/>
    </Window>)",
                         180, 100);
    auto* palette = w.Find<CColorPaletteUI>("light_palette");
    QWidget* widget = Widget(w);
    // Top left of the field: hue and saturation from the point, brightness kept.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(1, 1));
    Settle();
    EXPECT_EQ(palette->GetSelectColor(), QColor::fromHsv(2, 252, 255).rgba());
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(179, 95));  // darkest end of the bar
    Settle();
    EXPECT_EQ(palette->GetSelectColor(), 0xFF000000u);
    EXPECT_THAT(w.Heard(), ElementsAre("colorchanged:light_palette", "colorchanged:light_palette"));
    EXPECT_EQ(w.heard.back().wParam, 0xFF000000u);
}

}  // namespace
}  // namespace korvan::skin::qt::test
