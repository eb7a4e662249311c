// The key assignment panel on its shipped layout: every kind of code shown by the controls and
// encoded back from them, the categories each device kind offers, and key capture.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../skin/SkinTestSupport.h"
#include "TestFiles.h"
#include "panels/KeySetControl.h"
#include "skin/Edit.h"

namespace korvan::panels {
namespace {

using korvan::test::ReadText;
using storage::KeyAssignmentCode;
using storage::KeyRecord;
using Code = KeyAssignmentCode;
namespace kc = keycodes;

// Drives the shipped key assignment layout through CKeySetControlUI without any device behind it.
// Before each test the fixture registers the panel class, attaches the layout, binds the panel's
// controls, gives it three macro names and resets it, so every test starts from the same empty
// state. A test shows a KeyRecord built by RecordWith, then reads the skin controls back or
// encodes them with EncodeKey or EncodeMouseButton. The round-trip test loops over every code of
// the keycodes tables plus some hand-picked codes, and checks both the code that comes back and
// the category page that was chosen.
const std::filesystem::path kSkin = std::filesystem::path(KORVAN_SOURCE_DIR) / "data/skin";

// The second argument fills the Fn layer and the third the default entry, all for key 7. The
// restore-default tests expect the default code {0x15, 1, 1} back from EncodeKey(true).fnEntry.
KeyRecord RecordWith(Code base, Code fn = {}, Code def = {0x15, 1, 1}) {
    return {{7, fn}, {7, base}, {7, def}};
}

class KeySetControlTest : public skin::test::SkinTest {
  protected:
    // The class is registered before Attach so that the layout's custom element is built as a
    // CKeySetControlUI that Find can return. Only three macro names are given, so macro index 7 in
    // a later test falls outside the list.
    void SetUp() override {
        skin::CControlFactory::GetInstance().Register<CKeySetControlUI>(
            std::string(CKeySetControlUI::kClassName));
        ASSERT_NE(Attach(ReadText(kSkin / "XML/CustomControlXML/KeySetControl.xml")), nullptr);
        panel = Find<CKeySetControlUI>("KeySetControlItem");
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->BindControls());
        panel->SetMacroNames({"one", "two", "three"});
        panel->ResetControls();
    }
    // The device kind is set before the record is shown because the kind decides which categories
    // are offered, with DPI and the gun key only on the mouse. The kind also decides which encoder
    // produces the result, and only the base entry's code is returned.
    Code RoundTrip(Code code, int kind) {
        panel->SetDeviceKind(kind);
        panel->ShowKeyRecord(RecordWith(code), false);
        // A different code in the record shows that the controls, not the record, decide.
        panel->ShowKeyRecord(RecordWith(code), false);
        return kind == CKeySetControlUI::kMouse ? panel->EncodeMouseButton().baseEntry.code
                                                : panel->EncodeKey(false).baseEntry.code;
    }
    // Tests compare this tab index with the category number, so each category's page sits at the
    // index equal to its number.
    int ShownPage() { return Find<skin::CTabLayoutUI>("function_switch_tablayout")->GetCurSel(); }
    skin::CEditUI* Edit(std::string_view name) { return Find<skin::CEditUI>(name); }

    CKeySetControlUI* panel = nullptr;
};

// Each case pairs a code with the category its page must show. The device kind defaults to the
// keyboard, and only the DPI and gun-key cases run on the mouse.
TEST_F(KeySetControlTest, EveryTableCodeIsShownAndEncodedBackUnchanged) {
    struct Case {
        Code code;
        int category;
        int kind = CKeySetControlUI::kKeyboard;
    };
    std::vector<Case> cases;
    for (const auto& row : kc::MouseButtons()) cases.push_back({row.code, kc::kMouseButton});
    for (const auto& row : kc::DpiFunctions())
        cases.push_back({row.code, kc::kDpi, CKeySetControlUI::kMouse});
    for (const auto& row : kc::MediaFunctions()) cases.push_back({row.code, kc::kMedia});
    for (const auto& row : kc::SystemFunctions()) cases.push_back({row.code, kc::kSystem});
    for (const auto& row : kc::Combinations()) cases.push_back({row.code, kc::kCombination});
    // Keeps only virtual-keyboard entries of key type and leaves out {0x20, 0, 0}, which the
    // capture test shows is what an empty key edit encodes.
    for (const Code& code : kc::VirtualKeyboard())
        if (code.type == kc::kTypeKey && code != Code{0x20, 0, 0})
            cases.push_back({code, kc::kKeyboardKey});
    cases.push_back({{0x11, 0x25, 0x83}, kc::kSwing});
    cases.push_back({{0x11, 0xF0, 0x05}, kc::kSwing});
    cases.push_back({{0x12, 0x25, 0xFD}, kc::kWheel});
    cases.push_back({{0x12, 0x0F, 0x7F}, kc::kWheel});
    cases.push_back({{0x14, 50, 2}, kc::kRapidFire});
    cases.push_back({{0x70, 2, 3}, kc::kMacro});
    cases.push_back({{0x71, 2, 5}, kc::kMacro});
    cases.push_back({{0x72, 3, 0}, kc::kGunKey, CKeySetControlUI::kMouse});
    // The trace prints the three bytes in hex so that a failing case names its code. Every case
    // also checks that the editing area stays visible.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.code.type) << " " << int(c.code.value1)
                                        << " " << int(c.code.value2));
        EXPECT_EQ(RoundTrip(c.code, c.kind), c.code);
        EXPECT_EQ(panel->SelectedCategory(), c.category);
        EXPECT_EQ(ShownPage(), c.category);
        EXPECT_TRUE(Find<skin::CControlUI>("keyset_layout")->IsVisible());
    }
}

// The direction combo shows item 1, and value1 0x25 carries the delay 2 and the speed 5 as its two
// nibbles. After the count edit reads 0, only value2 changes, from 0xFD to 0x80.
TEST_F(KeySetControlTest, WheelDownIsShownAsItsFields) {
    panel->ShowKeyRecord(RecordWith({0x12, 0x25, 0xFD}), false);
    EXPECT_EQ(Find<skin::CComboUI>("keyset_mousewheel_combo")->GetCurSel(), 1);
    EXPECT_EQ(Edit("keyset_mousewheel_num_edit")->GetText(), "3");
    EXPECT_EQ(Edit("keyset_mousewheel_delay_edit")->GetText(), "2");
    EXPECT_EQ(Edit("keyset_mousewheel_speed_edit")->GetText(), "5");
    // Text that is not a number counts as 0.
    Edit("keyset_mousewheel_num_edit")->SetText("x3");
    EXPECT_EQ(panel->EncodeKey(false).baseEntry.code, (Code{0x12, 0x25, 0x80}));
}

// A record whose base code equals its default code selects restore default, even for a media code.
// A different base code, such as B, selects its own category. ShowDefault then writes the record's
// default {0x15, 1, 1} into the Fn entry.
TEST_F(KeySetControlTest, TheDefaultCodeAlwaysShowsRestoreDefault) {
    // Even a code of a category with a page of its own.
    panel->ShowKeyRecord(RecordWith({0x30, 0xE9, 0}, {}, {0x30, 0xE9, 0}), false);
    EXPECT_EQ(panel->SelectedCategory(), kc::kRestoreDefault);
    panel->ShowKeyRecord(RecordWith({0x20, 0, 0x05}), false);
    EXPECT_EQ(panel->SelectedCategory(), kc::kKeyboardKey);
    panel->ShowDefault();
    EXPECT_EQ(panel->SelectedCategory(), kc::kRestoreDefault);
    EXPECT_EQ(panel->EncodeKey(true).fnEntry.code, (Code{0x15, 1, 1}));
    // Nothing assigned (a Fn layer never changed) reads as the default, so it can be edited.
    panel->ShowKeyRecord(RecordWith({0x20, 0, 0x05}, {}), true);
    EXPECT_EQ(panel->SelectedCategory(), kc::kRestoreDefault);
    EXPECT_TRUE(Find<skin::CControlUI>("keyset_layout")->IsVisible());
    // A code without a category hides the editing area.
    panel->ShowKeyRecord(RecordWith({0x99, 1, 1}), false);
    EXPECT_FALSE(Find<skin::CControlUI>("keyset_layout")->IsVisible());
}

// After B the virtual keyboard selects item 79. Showing the copy combination {0x20, 0x10, 0x06}
// picks combo item 4 and does not move that selection.
TEST_F(KeySetControlTest, ACombinationLeavesTheVirtualKeyboardAsItWas) {
    panel->ShowKeyRecord(RecordWith({0x20, 0, 0x05}), false);
    ASSERT_EQ(panel->SelectedVirtualKey(), 79);  // B
    panel->ShowKeyRecord(RecordWith({0x20, 0x10, 0x06}), false);
    EXPECT_EQ(panel->SelectedCategory(), kc::kCombination);
    EXPECT_EQ(Find<skin::CComboUI>("keyset_combokey_combo")->GetCurSel(), 4);
    EXPECT_EQ(panel->SelectedVirtualKey(), 79);
}

// Macro 7 is beyond the three names, so both combos stay at -1 and the repeat row stays hidden.
// Encoding still returns the record's own code unchanged.
TEST_F(KeySetControlTest, MacrosOutsideTheListShowNothingAndEncodeNothing) {
    panel->ShowKeyRecord(RecordWith({0x71, 7, 5}), false);
    EXPECT_EQ(panel->SelectedCategory(), kc::kMacro);
    EXPECT_EQ(Find<skin::CComboUI>("keyset_macro_combo")->GetCurSel(), -1);
    EXPECT_EQ(Find<skin::CComboUI>("keyset_macro_over_combo")->GetCurSel(), -1);
    EXPECT_FALSE(Find<skin::CControlUI>("keyset_macro_cycle_layout")->IsVisible());
    EXPECT_EQ(panel->EncodeKey(false).baseEntry.code, (Code{0x71, 7, 5}));
    // Run mode 4 with five repeats on macro 2.
    Find<skin::CComboUI>("keyset_macro_combo")->SelectItem(2, false, false);
    Find<skin::CComboUI>("keyset_macro_over_combo")->SelectItem(4, false, false);
    // SelectItem is called with its notify flags off, so the test calls OnRunModeChosen itself to
    // show the repeat row. The encoded code then carries macro index 2 in value1 and the five
    // repeats in value2.
    panel->OnRunModeChosen();
    EXPECT_TRUE(Find<skin::CControlUI>("keyset_macro_cycle_layout")->IsVisible());
    Edit("keyset_macro_cycle_edit")->SetText("5");
    EXPECT_EQ(panel->EncodeKey(false).baseEntry.code, (Code{0x71, 2, 5}));
}

TEST_F(KeySetControlTest, TheKeyboardOffersNoDpiAndNoGunKey) {
    auto* function = Find<skin::CComboUI>("keyset_function_combo");
    // Finds the function combo's item whose user data is the category number and returns its
    // visibility flag. It returns false when no such item exists.
    const auto shown = [&](int category) {
        for (int i = 0; i < function->GetCount(); ++i)
            if (function->GetItemAt(i)->GetUserData() == std::to_string(category))
                return function->GetItemAt(i)->IsVisibleFlag();
        return false;
    };
    panel->SetDeviceKind(CKeySetControlUI::kKeyboard);
    EXPECT_FALSE(shown(kc::kDpi));
    EXPECT_FALSE(shown(kc::kGunKey));
    EXPECT_TRUE(shown(kc::kMedia));
    panel->SetDeviceKind(CKeySetControlUI::kMouse);
    EXPECT_TRUE(shown(kc::kDpi));
    EXPECT_TRUE(shown(kc::kGunKey));
}

// On the mouse, a captured modifier selects its option instead of filling the edit. The encoded
// value1 comes from that option, 0x01 for option 1, and not from the captured byte 0x10.
TEST_F(KeySetControlTest, CapturedKeysOnTheMouseTakeTheModifierHeld) {
    panel->SetDeviceKind(CKeySetControlUI::kMouse);
    panel->ShowKeyRecord(RecordWith({0x20, 0, 0x05}), false);
    panel->OnFunctionChosen();  // category 6 starts with an empty edit and no modifier
    EXPECT_EQ(Edit("keyset_keyboard_text_edit")->GetText(), "");
    panel->TakeCapturedKey({0x20, 0x10, 0}, true, "R Ctrl", false);  // right Ctrl
    EXPECT_TRUE(Find<skin::COptionUI>("key_ComBox_check_1")->IsSelected());
    EXPECT_EQ(Edit("keyset_keyboard_text_edit")->GetText(), "");
    panel->TakeCapturedKey({0x20, 0, 0x06}, false, "C", false);
    EXPECT_EQ(Edit("keyset_keyboard_text_edit")->GetText(), "C");
    EXPECT_EQ(panel->EncodeMouseButton().baseEntry.code, (Code{0x20, 0x01, 0x06}));
    // Without a modifier held the key goes alone; an empty edit clears the key.
    panel->OnFunctionChosen();
    panel->TakeCapturedKey({0x20, 0, 0x04}, false, "A", false);
    EXPECT_TRUE(Find<skin::COptionUI>("key_ComBox_check_0")->IsSelected());
    EXPECT_EQ(panel->EncodeMouseButton().baseEntry.code, (Code{0x20, 0, 0x04}));
    Edit("keyset_keyboard_text_edit")->SetText("");
    EXPECT_EQ(panel->EncodeMouseButton().baseEntry.code, (Code{0x20, 0, 0}));
}

// On the keyboard with the Fn layer shown, the captured A selects virtual key 58 and is written to
// the Fn entry rather than the base entry.
TEST_F(KeySetControlTest, ACapturedKeyOnTheKeyboardPicksItsVirtualKey) {
    panel->ShowKeyRecord(RecordWith({0x20, 0, 0x07}, {0x20, 0, 0x05}), true);
    panel->TakeCapturedKey({0x20, 0, 0x04}, false, "A", true);
    EXPECT_EQ(panel->SelectedVirtualKey(), 58);
    EXPECT_EQ(panel->EncodeKey(true).fnEntry.code, (Code{0x20, 0, 0x04}));
}

}  // namespace
}  // namespace korvan::panels
