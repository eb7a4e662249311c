/*
 * Drives the controls of one attached layout and checks what the notification recorder hears. Each
 * test finds controls by name in kPage and acts on them either by code (setters, SelectItem,
 * Selected) or through the User* helpers that stand in for mouse and keyboard input. It then
 * compares the recorder's event types, or its type:name summary, against an expected order. SetUp
 * attaches the page, gives the combo and the list three items each, and clears the recorder, so
 * only the test's own actions are counted. The LookupScope tests attach their own layouts to check
 * name lookup, option groups and notification routing across pages that reuse names.
 */
#include <gtest/gtest.h>

#include <functional>

#include "SkinTestSupport.h"
#include "skin/ColorPalette.h"
#include "skin/Edit.h"
#include "skin/List.h"
#include "skin/Slider.h"

namespace korvan::skin {
namespace {

using test::SkinTest;
using ::testing::ElementsAre;

// Every ControlTest starts from this tree: edit allows five characters, num_edit takes digits
// only, the slider spans 0 to 10, and the TabLayout holds two pages so selection has somewhere to
// move.
constexpr const char* kPage = R"(<VerticalLayout name="root">
    <Button name="btn"/>
    <Option name="opt_a" group="g"/>
    <Option name="opt_b" group="g"/>
    <CheckBox name="check"/>
    <Edit name="edit" maxchar="5"/>
    <Edit name="num_edit" numberonly="true"/>
    <Combo name="combo" itemheight="30"/>
    <List name="list"/>
    <Slider name="slider" min="0" max="10"/>
    <Progress name="progress"/>
    <ColorPalette name="pallet"/>
    <TabLayout name="tab"><Control name="page0"/><Control name="page1"/></TabLayout>
</VerticalLayout>)";

class ControlTest : public SkinTest {
  protected:
    // Fills combo and list with zero, one and two (user data 0, 1, 2), so index-based tests have
    // three rows. The recorder is cleared last so that whatever attaching and adding report is not
    // counted by the tests.
    void SetUp() override {
        ASSERT_NE(Attach(kPage), nullptr);
        // Both are filled through CListBaseUI, the type Find accepts for the combo and the list
        // alike.
        for (auto* items : {Find<CListBaseUI>("combo"), Find<CListBaseUI>("list")}) {
            items->AddItem("zero", "0");
            items->AddItem("one", "1");
            items->AddItem("two", "2");
        }
        recorder.heard.clear();
    }
};

// Each programmatic selection runs twice from a fresh SetUp. With the trigger flag false the
// recorder must stay empty; with it true exactly one notification of the listed type must arrive.
TEST_F(ControlTest, ProgrammaticChangesNotifyOnlyWhenAsked) {
    struct Case {
        const char* what;
        std::function<void(ControlTest&, bool)> change;
        const char* type;
    } cases[] = {
        {"option", [](ControlTest& t, bool f) { t.Find<COptionUI>("check")->Selected(true, f); },
         "selectchanged"},
        {"combo",
         [](ControlTest& t, bool f) { t.Find<CComboUI>("combo")->SelectItem(2, false, f); },
         "itemselect"},
        {"list", [](ControlTest& t, bool f) { t.Find<CListUI>("list")->SelectItem(1, false, f); },
         "itemselect"},
        {"tab", [](ControlTest& t, bool f) { t.Find<CTabLayoutUI>("tab")->SelectItem(1, f); },
         "tabselect"},
    };
    for (const auto& c : cases) {
        for (bool trigger : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (trigger ? " with trigger" : " silent"));
            // Re-running SetUp between runs re-attaches the page, refills the items and clears the
            // recorder, so one run's selection cannot leave the next with nothing to change.
            SetUp();
            c.change(*this, trigger);
            if (trigger) {
                EXPECT_THAT(recorder.Types(), ElementsAre(c.type));
            } else {
                EXPECT_TRUE(recorder.heard.empty());
            }
        }
    }
    // Setters of text and values never notify.
    recorder.heard.clear();
    // These setters take no trigger parameter at all, and the recorder cleared just above must
    // still be empty after all four.
    Find<CEditUI>("edit")->SetText("abc");
    Find<CSliderUI>("slider")->SetValue(4);
    Find<CColorPaletteUI>("pallet")->SetSelectColor(0xFF123456);
    Find<CProgressUI>("progress")->SetValue(50);
    EXPECT_TRUE(recorder.heard.empty());
}

// The whole sequence goes into one list, so the expected order also pins where focus moves. A
// click focuses its control, typing and Return in the edit do not take focus from the check box,
// and the combo takes it next.
TEST_F(ControlTest, UserActionsAlwaysNotify) {
    EXPECT_TRUE(Find<CButtonUI>("btn")->UserClick());
    EXPECT_TRUE(Find<CCheckBoxUI>("check")->UserClick());
    EXPECT_TRUE(Find<CEditUI>("edit")->UserType("hello world"));
    EXPECT_TRUE(Find<CEditUI>("edit")->UserPressReturn());
    EXPECT_TRUE(Find<CComboUI>("combo")->UserSelect(1));
    EXPECT_TRUE(Find<CListUI>("list")->GetItemAt(2)->UserClick());
    EXPECT_TRUE(Find<CSliderUI>("slider")->UserDragSlider(3));
    EXPECT_TRUE(Find<CSliderUI>("slider")->UserDragSlider(7));
    EXPECT_TRUE(Find<CSliderUI>("slider")->UserReleaseSlider());
    EXPECT_TRUE(Find<CColorPaletteUI>("pallet")->UserChooseColor(0xFF00FF00));
    // Right-click and hover report menu, msenter and msleave with no focus change, as the tail of
    // the expected list shows.
    EXPECT_TRUE(Find<CButtonUI>("btn")->UserRightClick({5, 5}));
    EXPECT_TRUE(Find<CButtonUI>("btn")->UserHover(true));
    EXPECT_TRUE(Find<CButtonUI>("btn")->UserHover(false));
    // The list row's itemclick has an empty sender name; the list itself then reports itemselect.
    EXPECT_THAT(
        recorder.Summary(),
        ElementsAre("setfocus:btn", "click:btn", "killfocus:btn", "setfocus:check", "click:check",
                    "selectchanged:check", "textchanged:edit", "return:edit", "killfocus:check",
                    "setfocus:combo", "itemselect:combo", "killfocus:combo", "setfocus:list",
                    "itemclick:", "itemselect:list", "movevaluechanged:slider",
                    "movevaluechanged:slider", "valuechanged:slider", "colorchanged:pallet",
                    "menu:btn", "msenter:btn", "msleave:btn"));
    // Typing "hello world" into the five-character edit keeps only the first five characters.
    EXPECT_EQ(Find<CEditUI>("edit")->GetText(), "hello");  // maxchar 5
    // UserSelect(1) shows item one. The row clicked at index 2 and the last drag to 7 are the
    // current values, not the earlier drag to 3.
    EXPECT_EQ(Find<CComboUI>("combo")->GetText(), "one");
    EXPECT_EQ(Find<CListUI>("list")->GetCurSel(), 2);
    EXPECT_EQ(Find<CSliderUI>("slider")->GetValue(), 7);
}

// Four different gates are set: the button's own enabled flag, the slider's visibility, the edit's
// read-only state, and the root's mouse-child switch, which is what stops the combo. Every User*
// call returns false and nothing is reported.
TEST_F(ControlTest, UserInputIsIgnoredByDisabledOrHiddenControls) {
    Find<CButtonUI>("btn")->SetEnabled(false);
    Find<CSliderUI>("slider")->SetVisible(false);
    Find<CEditUI>("edit")->SetReadOnly(true);
    pm.GetRoot()->SetMouseChildEnabled(false);
    EXPECT_FALSE(Find<CButtonUI>("btn")->UserClick());
    EXPECT_FALSE(Find<CSliderUI>("slider")->UserDragSlider(3));
    EXPECT_FALSE(Find<CEditUI>("edit")->UserType("x"));
    EXPECT_FALSE(Find<CComboUI>("combo")->UserSelect(0));
    EXPECT_TRUE(recorder.heard.empty());
}

// Filters apply only to typed input. num_edit keeps 1, 2 and 3 out of "1a2-3". The limit counts
// characters, so seven Chinese characters become five. SetText stores the longer string untouched.
// Only the two UserType calls are heard.
TEST_F(ControlTest, EditFiltersTypingButNotCode) {
    auto* edit = Find<CEditUI>("num_edit");
    edit->UserType("1a2-3");
    EXPECT_EQ(edit->GetText(), "123");
    auto* limited = Find<CEditUI>("edit");
    limited->UserType("中文字符测试串");  // characters, not bytes
    EXPECT_EQ(limited->GetText(), "中文字符测");
    limited->SetText("longer than five");
    EXPECT_EQ(limited->GetText(), "longer than five");
    EXPECT_EQ(recorder.Types(), (std::vector<std::string>{"textchanged", "textchanged"}));
}

TEST_F(ControlTest, OptionGroupsAreExclusive) {
    auto* a = Find<COptionUI>("opt_a");
    auto* b = Find<COptionUI>("opt_b");
    // The first click selects opt_a; its notifications are cleared so the next expectation covers
    // only the switch to opt_b.
    a->UserClick();
    EXPECT_TRUE(a->IsSelected());
    recorder.heard.clear();
    b->UserClick();
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    // Only the chosen option reports; the one its group let go of is silent.
    EXPECT_THAT(recorder.Summary(), ElementsAre("killfocus:opt_a", "setfocus:opt_b", "click:opt_b",
                                                "selectchanged:opt_b"));
    recorder.heard.clear();
    // Selected with the trigger argument left out reports, here with wParam 1.
    a->Selected(true);
    EXPECT_THAT(recorder.Summary(), ElementsAre("selectchanged:opt_a"));
    EXPECT_EQ(recorder.heard.back().wParam, 1u);
    // Silently hands the group back to opt_b for the next check.
    b->Selected(true, false);
    // Clicking the selected option of a group keeps it selected; by code, silently.
    recorder.heard.clear();
    b->UserClick();
    EXPECT_TRUE(b->IsSelected());
    a->Selected(true, false);
    EXPECT_FALSE(b->IsSelected());
    // Only click is heard: re-clicking the already selected b adds no selectchanged, and a's
    // silent selection, which deselected b, adds nothing.
    EXPECT_THAT(recorder.Types(), ElementsAre("click"));
    // An ungrouped option toggles.
    auto* check = Find<CCheckBoxUI>("check");
    // Two clicks on the ungrouped check box check it and then uncheck it.
    check->UserClick();
    check->UserClick();
    EXPECT_FALSE(check->GetCheck());
}

// Disabling root makes every descendant report IsEnabled false, while IsEnabledFlag keeps each
// control's own setting. The focused button loses focus and user input is refused. Once root is
// enabled again the button works, but check stays disabled by its own flag.
TEST_F(ControlTest, DisablingAContainerDisablesItsSubtree) {
    auto* root = pm.GetRoot();
    auto* btn = Find<CButtonUI>("btn");
    auto* check = Find<CCheckBoxUI>("check");
    check->SetEnabled(false);  // its own flag survives the container's
    btn->SetFocus();
    root->SetEnabled(false);
    EXPECT_FALSE(btn->IsEnabled());
    EXPECT_TRUE(btn->IsEnabledFlag());
    EXPECT_EQ(pm.GetFocus(), nullptr);
    EXPECT_FALSE(btn->UserClick());
    EXPECT_FALSE(Find<CEditUI>("edit")->UserType("x"));
    root->SetEnabled(true);
    EXPECT_TRUE(btn->IsEnabled());
    EXPECT_FALSE(check->IsEnabled());
    EXPECT_TRUE(btn->UserClick());
}

// While the edit is unfocused, SetText puts the caret at the end (4 for "1234"). Once it is
// focused with the caret at 2, a longer text keeps the caret at 2, and a one-character text pulls
// it back to 1.
TEST_F(ControlTest, SettingTheTextOfAFocusedEditKeepsTheCaret) {
    auto* edit = Find<CEditUI>("num_edit");
    edit->SetText("1234");
    EXPECT_EQ(edit->GetCaret(), 4);
    edit->SetFocus();
    edit->SetSel(2, 2);
    edit->SetText("123456");  // the program reformats while the user types
    EXPECT_EQ(edit->GetCaret(), 2);
    edit->SetText("1");
    EXPECT_EQ(edit->GetCaret(), 1);
    EXPECT_EQ(edit->GetText(), "1");
}

TEST_F(ControlTest, InitRunsOnceWhenTheControlEntersAWindow) {
    // Probe records the manager each time DoInit runs: the count shows how often init happened,
    // and the entry shows which window it ran in.
    struct Probe : CControlUI {
        void DoInit() override { managers.push_back(GetManager()); }
        std::vector<CPaintManagerUI*> managers;
    };
    auto owned = std::make_unique<Probe>();
    Probe* probe = owned.get();
    auto box = std::make_unique<CVerticalLayoutUI>();
    // The probe now sits in a box that belongs to no window yet.
    box->Add(std::move(owned));
    EXPECT_TRUE(probe->managers.empty());  // no window yet
    auto* list = Find<CListUI>("list");
    // Adding the box under the attached list brings the probe into pm, which runs DoInit once with
    // pm as its manager.
    auto* moved = list->Add(std::move(box));
    ASSERT_EQ(probe->managers.size(), 1u);
    EXPECT_EQ(probe->managers[0], &pm);
    // Detaching and re-adding within the same window must not run DoInit again.
    list->Add(list->Detach(moved));
    EXPECT_EQ(probe->managers.size(), 1u);
}

TEST_F(ControlTest, ArrowKeysStepOverHiddenAndDisabledItems) {
    // The combo and the list get the same keys and expectations, so the stepping rule holds for
    // both.
    for (auto* items : {Find<CListBaseUI>("combo"), Find<CListBaseUI>("list")}) {
        items->AddItem("three", "3");
        items->GetItemAt(1)->SetVisible(false);
        items->GetItemAt(2)->SetEnabled(false);
        items->SelectItem(0, false, false);
        struct Case {
            UINT key;
            int expected;
        } steps[] = {{vk::kDown, 3}, {vk::kDown, 3}, {vk::kUp, 0}, {vk::kEnd, 3}, {vk::kHome, 0}};
        for (const Case& c : steps) {
            items->SendInput(UIEvent::KeyDown, {}, c.key);
            EXPECT_EQ(items->GetCurSel(), c.expected) << items->GetName() << " key " << c.key;
        }
    }
}

TEST_F(ControlTest, ListsKeepItemsAndSelectionThroughChanges) {
    auto* combo = Find<CComboUI>("combo");
    combo->SelectItem(1, false, false);
    // Inserting at 0 shifts the selected item from 1 to 2, and the item's own GetIndex keeps step.
    combo->AddAt(std::make_unique<CListLabelElementUI>(), 0);  // before the selection
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetListItem(2)->GetIndex(), 2);
    EXPECT_EQ(combo->GetText(), "one");
    combo->RemoveAt(2);  // the selected one: its successor takes the place, silently
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetText(), "two");
    // With items new, zero and two left after the first removal, this removes two; no successor
    // remains, so the selection falls to the last index, 1.
    combo->RemoveAt(2);
    EXPECT_EQ(combo->GetCurSel(), 1);
    // Index 7 is out of range and refused, while -1 is accepted.
    EXPECT_FALSE(combo->SelectItem(7, false, true));
    EXPECT_TRUE(combo->SelectItem(-1, false, true));  // clears
    EXPECT_EQ(combo->GetText(), "");
    combo->RemoveAll();
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(combo->GetCurSel(), -1);
    // Nothing was heard, even though both SelectItem calls passed true as trigger; RemoveAll's
    // reset to -1 is silent as well.
    EXPECT_TRUE(recorder.heard.empty());
    // A hidden item is still selectable by index.
    combo->AddItem("a", "x", 30)->AsControl()->SetVisible(false);
    EXPECT_TRUE(combo->SelectItem(0, false, false));
    EXPECT_EQ(combo->GetCurItem()->GetUserData(), "x");
}

TEST_F(ControlTest, TabLayoutShowsOneChild) {
    auto* tab = Find<CTabLayoutUI>("tab");
    auto* page0 = pm.FindControl("page0");
    auto* page1 = pm.FindControl("page1");
    EXPECT_TRUE(page0->IsVisible());
    EXPECT_FALSE(page1->IsVisible());
    // Selecting page 1 swaps which page is visible.
    tab->SelectItem(1, false);
    EXPECT_FALSE(page0->IsVisible());
    EXPECT_TRUE(page1->IsVisible());
    EXPECT_FALSE(tab->SelectItem(5));
    EXPECT_EQ(tab->GetCurSel(), 1);
    // Hiding the tab hides the selected page. Showing it again restores only that page, not page0.
    tab->SetVisible(false);
    EXPECT_FALSE(page1->IsVisible());
    tab->SetVisible(true);
    EXPECT_TRUE(page1->IsVisible());
    EXPECT_FALSE(page0->IsVisible());
    // Removing the selected page moves the selection to 0, shows page0 and drops page1's name from
    // lookup.
    tab->Remove(page1);
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(page0->IsVisible());
    EXPECT_EQ(pm.FindControl("page1"), nullptr);
}

TEST_F(ControlTest, RangesClampAndRefuseInvertedBounds) {
    auto* slider = Find<CSliderUI>("slider");
    // Out-of-range values clamp to the bound: 99 becomes 10.
    slider->SetValue(99);
    EXPECT_EQ(slider->GetValue(), 10);
    // A min above the max is refused. A new range above the current value pulls the value up to
    // the new min, 20.
    EXPECT_FALSE(slider->SetRange(5, 1));
    EXPECT_TRUE(slider->SetRange(20, 30));
    EXPECT_EQ(slider->GetValue(), 20);
    slider->UserDragSlider(20);  // no move: nothing to report
    // Release still ends the drag with a valuechanged, the only notification this test hears.
    EXPECT_TRUE(slider->UserReleaseSlider());
    EXPECT_FALSE(slider->UserReleaseSlider());  // no drag in progress
    EXPECT_THAT(recorder.Types(), ElementsAre("valuechanged"));
}

// Moving focus between the edits reports killfocus for the old one before setfocus for the new
// one. Hiding the focused control reports killfocus and leaves no focus at all.
TEST_F(ControlTest, FocusMovesWithKillAndSetNotifications) {
    auto* edit = Find<CEditUI>("edit");
    auto* num = Find<CEditUI>("num_edit");
    edit->SetFocus();
    num->SetFocus();
    EXPECT_EQ(pm.GetFocus(), num);
    EXPECT_FALSE(edit->IsFocused());
    num->SetVisible(false);  // hiding the focused control drops the focus
    EXPECT_EQ(pm.GetFocus(), nullptr);
    EXPECT_THAT(recorder.Summary(), ElementsAre("setfocus:edit", "killfocus:edit",
                                                "setfocus:num_edit", "killfocus:num_edit"));
}

TEST_F(ControlTest, RemovedControlsLeaveNamesFocusTimersAndPendingNotifications) {
    auto* root = dynamic_cast<CContainerUI*>(pm.GetRoot());
    auto* btn = Find<CButtonUI>("btn");
    btn->SetFocus();
    // A timer and a notification are both tied to btn before it is removed. The recorder is
    // cleared afterwards, so anything heard later could only come from them.
    pm.SetTimer(btn, 5, 10);
    pm.SendNotify(btn, "custom", 0, 0, true);
    recorder.heard.clear();
    root->Remove(btn);
    EXPECT_EQ(pm.FindControl("btn"), nullptr);
    EXPECT_EQ(pm.GetFocus(), nullptr);
    // Running the test loop forward gives the timer and any pending notification the chance to
    // fire; none may arrive for the removed button.
    loop.AdvanceBy(50);
    EXPECT_TRUE(recorder.heard.empty());
}

TEST_F(ControlTest, LookupsFindByClassAndAfterRename) {
    // Class lookup accepts both the short name and the C...UI form. The index is zero-based in
    // tree order, so 1 is num_edit and 2 is past both edits.
    EXPECT_EQ(pm.FindSubControlsByClass(nullptr, "Option").size(), 3u);  // CheckBox is an option
    EXPECT_EQ(pm.FindSubControlByClass(nullptr, "CEditUI", 1)->GetName(), "num_edit");
    EXPECT_EQ(pm.FindSubControlByClass(nullptr, "Edit", 2), nullptr);
    // Renaming rekeys name lookup: the old name is gone and the new one resolves.
    Find<CButtonUI>("btn")->SetName("renamed_btn");
    EXPECT_EQ(pm.FindControl("btn"), nullptr);
    EXPECT_NE(pm.FindControl("renamed_btn"), nullptr);
}

class LookupScopeTest : public SkinTest {};

// Two device pages built from one layout share every control name.
TEST_F(LookupScopeTest, LookupInsideAPageNeverReturnsTheOtherPagesControl) {
    // One template serves both pages, with %s replaced by the page name. Everything else,
    // including the group name mode, is identical in both.
    const std::string page = R"(<VerticalLayout name="%s" groupscope="true">
        <Label name="title_text"/>
        <Option name="mode_option_0" group="mode"/><Option name="mode_option_1" group="mode"/>
        <HorizontalLayout><Button name="apply_btn"/></HorizontalLayout>
      </VerticalLayout>)";
    auto named = [&](const char* name) {
        std::string xml = page;
        xml.replace(xml.find("%s"), 2, name);
        return xml;
    };
    ASSERT_NE(Attach("<HorizontalLayout name='root'>" + named("mouse_page") +
                     named("keyboard_page") + "</HorizontalLayout>"),
              nullptr);
    CControlUI* mousePage = pm.FindControl("mouse_page");
    CControlUI* keyboardPage = pm.FindControl("keyboard_page");
    // Scoped lookups under each page yield two distinct buttons that share a name.
    CControlUI* mouseBtn = pm.FindSubControlByName(mousePage, "apply_btn");
    CControlUI* keyboardBtn = pm.FindSubControlByName(keyboardPage, "apply_btn");
    ASSERT_NE(mouseBtn, nullptr);
    ASSERT_NE(keyboardBtn, nullptr);
    EXPECT_NE(mouseBtn, keyboardBtn);
    EXPECT_EQ(pm.FindControl("apply_btn"), mouseBtn);  // whole tree: the first in tree order
    // A scoped lookup searches only under its root, so the sibling page is not found from
    // mousePage.
    EXPECT_EQ(pm.FindSubControlByName(mousePage, "keyboard_page"), nullptr);
    // Removing the first page's control makes the second the one found by name.
    dynamic_cast<CContainerUI*>(mouseBtn->GetParent())->Remove(mouseBtn);
    EXPECT_EQ(pm.FindControl("apply_btn"), keyboardBtn);
    EXPECT_EQ(pm.FindSubControlByName(mousePage, "apply_btn"), nullptr);

    // Option groups are exclusive inside each page only.
    auto* mouse0 = dynamic_cast<COptionUI*>(pm.FindSubControlByName(mousePage, "mode_option_0"));
    auto* keyboard1 =
        dynamic_cast<COptionUI*>(pm.FindSubControlByName(keyboardPage, "mode_option_1"));
    auto* mouse1 = dynamic_cast<COptionUI*>(pm.FindSubControlByName(mousePage, "mode_option_1"));
    mouse0->Selected(true);
    // Selecting keyboard1 leaves mouse0 selected, but selecting mouse1 clears it, because both of
    // those are in the mouse page.
    keyboard1->Selected(true);
    EXPECT_TRUE(mouse0->IsSelected());
    mouse1->Selected(true);
    EXPECT_FALSE(mouse0->IsSelected());
    EXPECT_TRUE(keyboard1->IsSelected());
}

// A page's notification filter in the style of the device pages: handle only what the page's
// own control sent.
class PagePump : public CNotifyPump {
  public:
    // The handler counts a message only if looking up the sender's name under this page returns
    // the sender itself, so a same-named control in another page is not counted. The lambda holds
    // pm by reference, so the pump must not outlive pm.
    PagePump(CPaintManagerUI& pm, CControlUI* page) {
        OnNotifyType("click", [&pm, page, this](TNotifyUI& msg) {
            if (pm.FindSubControlByName(page, msg.pSender->GetName()) == msg.pSender) ++clicks;
        });
    }
    int clicks = 0;
};

// Forwards every notification pm sends into this pump's own dispatch, which reaches both the
// registered virtual windows and the type handlers.
class PumpWindow : public INotifyUI, public CNotifyPump {
  public:
    void Notify(TNotifyUI& msg) override { NotifyPump(msg); }
};

// p1 carries virtualwnd page_one and p2 has none. Expected: p1's click goes to pageOne and not to
// the main handler. p2's click reaches the main handler, which passes it to pageTwo, whose filter
// accepts it because go_btn under p2 is the sender.
TEST_F(LookupScopeTest, VirtualWindowsRouteNotificationsToTheirPumps) {
    ASSERT_NE(Attach(R"(<HorizontalLayout>
        <VerticalLayout name="p1" virtualwnd="page_one"><Button name="go_btn"/></VerticalLayout>
        <VerticalLayout name="p2"><Button name="go_btn"/></VerticalLayout>
      </HorizontalLayout>)"),
              nullptr);
    PumpWindow window;
    pm.AddNotifier(&window);
    PagePump pageOne(pm, pm.FindControl("p1"));
    PagePump pageTwo(pm, pm.FindControl("p2"));
    ASSERT_TRUE(window.AddVirtualWnd("page_one", &pageOne));
    // A virtual window name can be registered only once; the second pump is refused.
    EXPECT_FALSE(window.AddVirtualWnd("page_one", &pageTwo));
    int mainClicks = 0;
    window.OnNotifyType("click", [&](TNotifyUI& msg) {
        ++mainClicks;
        pageTwo.NotifyPump(msg);  // the main window hands everything to the page filters
    });
    pm.FindSubControlByName(pm.FindControl("p1"), "go_btn")->UserClick();
    pm.FindSubControlByName(pm.FindControl("p2"), "go_btn")->UserClick();
    EXPECT_EQ(pageOne.clicks, 1);
    EXPECT_EQ(pageTwo.clicks, 1);
    EXPECT_EQ(mainClicks, 1);
}

}  // namespace
}  // namespace korvan::skin
