// The key assignment panel on the keyboard's real page against the simulated keyboard of
// korvan-devsim: choices made through the skin's user entry points, routed by the main window's
// table to its handlers, reach the keyboard's key maps and macro memory byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "../devices/DevicePageFactory.h"
#include "../skin/SkinTestSupport.h"
#include "TestFiles.h"
#include "app/ControlRegistration.h"
#include "app/KeyAssignmentHandlers.h"
#include "app/MainRoutes.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "devsim/Simulator.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/DevsimBridgeBackend.h"
#include "skin/DialogBuilder.h"
#include "skin/Edit.h"

namespace korvan::app {
namespace {

using korvan::test::ReadText;
using Bytes = std::vector<std::uint8_t>;
using devices::CTarnisKeyboardDevice;
using devsim::DeviceKind;
using devsim::MemoryArea;
using panels::CKeySetControlUI;
using Code = storage::KeyAssignmentCode;

// Runs the keyboard's key assignment page against the devsim simulator, which talks over a bridge
// folder inside a fresh temporary directory. SetUp starts the simulator, plugs in a cabled
// keyboard, builds the page from keyboarddevice.xml through the page factory, opens the wired
// channel on HID collection 4, loads the device state and shows the key assignment page. The paint
// manager's notifications go to Router, which passes the key assignment and keyboard settings
// routes to KeyAssignmentHandlers together with the keyboard pointer. Tests act through helpers
// that click, pick, type and apply, then compare the simulator's memory dumps byte for byte. The
// KeyNameTest tests need no fixture and check the scan-code table and key-button naming directly.
const std::filesystem::path kData = std::filesystem::path(KORVAN_SOURCE_DIR) / "data";

// The page's custom elements, as the main window builds them.
using PageFactory = korvan::test::DevicePageFactory;

// Keeps every notice text in order, so tests can count the messages and search them for formatted
// values.
class RecordingNotices : public IUserNotices {
  public:
    void Notice(MsgText text) override { texts.push_back(text.value); }
    std::vector<std::string> texts;
};

// The main window's routing of the page's notifications, with the keyboard selected.
class Router : public skin::INotifyUI {
  public:
    // The lambda captures kb by reference to the pointer itself. The router is built while the
    // fixture's kb is still null, and it sees the page that SetUp assigns later.
    Router(KeyAssignmentHandlers& handlers, CTarnisKeyboardDevice*& kb) {
        for (MainRoute r : {MainRoute::KeyAssignment, MainRoute::KeyboardSettings})
            routes_.Bind(r, [&handlers, &kb, r](skin::TNotifyUI& msg, int index) {
                handlers.Handle(r, kb, msg, index);
            });
    }
    // MainRoutes picks the bound handler for the message, or none.
    void Notify(skin::TNotifyUI& msg) override { routes_.Route(msg); }

  private:
    MainRoutes routes_;
};

class KeySetPageTest : public skin::test::SkinTest {
  protected:
    void SetUp() override {
        // mkdtemp fills in the X's of the buffer in place. TearDown later removes the whole tree
        // that root_ names.
        char name[] = "/tmp/korvan-keyset-XXXXXX";
        root_ = ::mkdtemp(name);
        std::string error;
        ASSERT_TRUE(sim.Start({root_ / "bridge", std::chrono::milliseconds(1), false}, &error))
            << error;
        ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, devsim::Route::Cable));
        // The backend uses the same bridge folder the simulator was started on, so its enumeration
        // lists the simulated keyboard.
        backend_ = std::make_shared<platform::DevsimBridgeBackend>(root_ / "bridge");
        auto& resources = skin::CResourceManager::GetInstance();
        // The resource path, the language and the custom control classes must all be in place
        // before Attach. Otherwise the page's text keys and custom elements would not resolve.
        resources.SetResourcePath(kData / "skin");
        resources.LoadLanguage("lang/English.xml");
        RegisterCustomControls(skin::CControlFactory::GetInstance());
        factory_ = std::make_unique<PageFactory>(
            devices::DeviceContext{backend_, std::make_shared<platform::FixedFolders>(
                                                 kData, root_ / "data", root_ / "config")},
            &pm);
        ASSERT_NE(Attach(ReadText(kData / "skin/XML/DeviceXml/keyboarddevice.xml"), factory_.get()),
                  nullptr);
        kb = Find<CTarnisKeyboardDevice>("keyboard_page");
        ASSERT_NE(kb, nullptr);
        // From here on, notifications that pm sends reach the handlers through the router.
        pm.AddNotifier(&router);
        kb->Setup(0, {});
        devicelink::DeviceChannel& channel = kb->CommandChannel();
        // The path comes from PathOf and is empty if no matching collection is found, in which
        // case Open is expected to fail the assertion.
        ASSERT_TRUE(channel.wired().Open(PathOf(4), true, true, true, false));
        channel.SetOpen(true);
        channel.SetConnectionType(1);
        kb->LoadFromDevice();
        panel = kb->KeySetPanel();
        ASSERT_NE(panel, nullptr);
        kb->ShowFunction(2);  // the key assignment page
    }
    // The keyboard is shut down while the simulator still runs. Removal errors land in ec and are
    // ignored.
    void TearDown() override {
        if (kb) kb->Shutdown();
        sim.Stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // Returns the first enumerated path with product id 0x5055 and the given collection number. It
    // returns an empty string when enumeration fails or nothing matches.
    std::string PathOf(std::uint32_t collection) {
        for (const std::string& p : backend_->Enumerate().value_or(std::vector<std::string>{})) {
            const auto ids = platform::ParsePathIds(p);
            if (ids.productId == 0x5055 && ids.collectionNumber == collection) return p;
        }
        return {};
    }
    // A key's three code bytes start at three times its position. Position 10, for example, gives
    // bytes 30 to 32. A missing or short dump yields an empty vector, so a comparison fails
    // instead of reading past the end.
    Bytes CodeOnKeyboard(MemoryArea area, int key) {
        const std::size_t p = kb->Positions().PositionOf(key);
        const Bytes all = sim.DumpMemory(DeviceKind::Keyboard, area).value_or(Bytes{});
        return p * 3 + 3 <= all.size() ? Bytes(all.begin() + static_cast<std::ptrdiff_t>(p * 3),
                                               all.begin() + static_cast<std::ptrdiff_t>(p * 3 + 3))
                                       : Bytes{};
    }
    // A click on key n of the device picture.
    void ChooseKey(int key) {
        // The button is a temporary control that exists only for this call. Its name is all that
        // tells the handler which key was clicked, and the click goes straight to the router.
        skin::CButtonUI picture;
        picture.SetName("key_" + std::to_string(key));
        skin::TNotifyUI msg;
        msg.sType = std::string(skin::notify::kClick);
        msg.pSender = &picture;
        router.Notify(msg);
    }
    // UserSelect acts as a user would. RunPending then runs the work that selection queued on the
    // loop before the test looks at the result.
    void Pick(std::string_view combo, int item) {
        auto* control = Find<skin::CComboUI>(combo);
        ASSERT_NE(control, nullptr) << combo;
        ASSERT_TRUE(control->UserSelect(item)) << combo;
        loop.RunPending();
    }
    // Categories are found by the number in each item's user data rather than by item position.
    // FAIL ends the helper when no item carries that number.
    void PickCategory(int category) {
        auto* combo = Find<skin::CComboUI>("keyset_function_combo");
        for (int i = 0; i < combo->GetCount(); ++i)
            if (combo->GetItemAt(i)->GetUserData() == std::to_string(category))
                return Pick("keyset_function_combo", i);
        FAIL() << "no category " << category;
    }
    // Requiring the control to be enabled keeps tests from activating what a user could not click.
    void Click(std::string_view name) {
        auto* control = Find<skin::CControlUI>(name);
        ASSERT_NE(control, nullptr) << name;
        ASSERT_TRUE(control->IsEnabled()) << name;
        control->Activate();
        loop.RunPending();
    }
    // After setting the text, a kill-focus notification is sent. That notification is what lets
    // the page take the edit's new value.
    void Type(std::string_view edit, std::string text) {
        auto* control = Find<skin::CEditUI>(edit);
        ASSERT_NE(control, nullptr);
        control->SetText(std::move(text));
        pm.SendNotify(control, skin::notify::kKillFocus);
    }
    // Saving marks the panel busy and shows the busy overlay until kBusyDelayMs has passed on the
    // loop. Only after that delay does the write reach the keyboard's memory.
    void ApplyToDevice() {
        Click("key_butt_prosave");
        EXPECT_TRUE(panel->IsBusy());
        EXPECT_TRUE(Find<skin::CControlUI>("keyset_busy")->IsVisible());
        loop.AdvanceBy(CKeySetControlUI::kBusyDelayMs);
        EXPECT_FALSE(panel->IsBusy());
        EXPECT_FALSE(Find<skin::CControlUI>("keyset_busy")->IsVisible());
    }
    // Writes one macro per count, named "macro i", each with that many events that alternate down
    // and up on button 4 with delays 10, 11 and so on. For example, {1, 2, 3} gives three macros
    // of 1, 2 and 3 events. The list file is closed before the panel is refreshed so that the
    // refresh reads the complete file.
    void WriteMacros(const std::vector<int>& eventCounts) {
        const std::filesystem::path folder = kb->DeviceFolder();
        std::ofstream list(folder / "macro.config");
        list << R"({"MacroInfo":[)";
        for (std::size_t i = 0; i < eventCounts.size(); ++i) {
            list << (i ? "," : "") << R"({"MacroName":"macro )" << i
                 << R"(","Guid":"2024_01_01_00_00_00_00)" << i << R"("})";
            std::ofstream mac(folder / ("2024_01_01_00_00_00_00" + std::to_string(i) + ".mac"));
            mac << R"({"Events":[)";
            for (int e = 0; e < eventCounts[i]; ++e)
                mac << (e ? "," : "") << R"({"Action":")" << (e % 2 ? "up" : "down")
                    << R"(","Button":4,"Type":1,"Delay":")" << 10 + e << R"("})";
            mac << "]}";
        }
        list << "]}";
        list.close();
        kb->RefreshLightPanel();  // the panel lists the library's macros
    }
    // The tests expect all three buttons to be enabled exactly while changes are waiting to be
    // applied.
    bool ButtonsEnabled() {
        return Find<skin::CControlUI>("key_butt_keysave")->IsEnabled() &&
               Find<skin::CControlUI>("key_butt_keycancel")->IsEnabled() &&
               Find<skin::CControlUI>("key_butt_prosave")->IsEnabled();
    }

    std::filesystem::path root_;
    devsim::Simulator sim;
    std::shared_ptr<platform::DevsimBridgeBackend> backend_;
    std::unique_ptr<PageFactory> factory_;
    CTarnisKeyboardDevice* kb = nullptr;
    CKeySetControlUI* panel = nullptr;
    RecordingNotices notices;
    bool capturing = false;
    // These members are declared after kb and notices, so the handlers and the router bind to
    // members that already exist.
    KeyAssignmentHandlers handlers{notices, [this](bool on) { capturing = on; }};
    Router router{handlers, kb};
};

constexpr int kKeyA = 64;
constexpr int kKeyB = 89;

// An unchanged key shows category 0 with the buttons disabled. Picking a media key changes
// kb->Keys at once, but the keyboard's memory changes only when the change is applied.
TEST_F(KeySetPageTest, AMediaKeyChosenOnThePageReachesTheKeyMap) {
    EXPECT_FALSE(Find<skin::CControlUI>("keyset_layout")->IsVisible());
    ChooseKey(kKeyA);
    EXPECT_TRUE(Find<skin::CControlUI>("keyset_layout")->IsVisible());
    EXPECT_EQ(panel->SelectedCategory(), 0);  // A does what A does
    EXPECT_FALSE(ButtonsEnabled());
    PickCategory(7);
    Pick("keyset_media_combo", 6);  // volume up
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_EQ(kb->Keys().at(kKeyA).baseEntry.code, (Code{0x30, 0xE9, 0x00}));
    ApplyToDevice();
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, kKeyA), (Bytes{0x30, 0xE9, 0x00}));
    EXPECT_FALSE(ButtonsEnabled());
    EXPECT_TRUE(notices.texts.empty());
    // Chosen again, the key shows what it now does.
    ChooseKey(0);
    ChooseKey(kKeyA);
    EXPECT_EQ(panel->SelectedCategory(), 7);
    EXPECT_EQ(Find<skin::CComboUI>("keyset_media_combo")->GetCurSel(), 6);
}

// The copy combination lands in the base key map. After ToggleFnLayer, Esc goes only to the Fn key
// map, and B's base code {0x20, 0, 0x05} stays as it was.
TEST_F(KeySetPageTest, CombinationsAndVirtualKeysOnBothLayers) {
    ChooseKey(kKeyA);
    PickCategory(11);
    Pick("keyset_combokey_combo", 4);  // copy
    EXPECT_EQ(kb->Keys().at(kKeyA).baseEntry.code, (Code{0x20, 0x10, 0x06}));
    ApplyToDevice();
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, kKeyA), (Bytes{0x20, 0x10, 0x06}));

    // The Fn layer: key B becomes Esc there and keeps B on the base layer.
    kb->ToggleFnLayer();
    ChooseKey(kKeyB);
    PickCategory(6);
    Click("keyboard_key_0");
    EXPECT_EQ(kb->Keys().at(kKeyB).fnEntry.code, (Code{0x20, 0, 0x29}));
    ApplyToDevice();
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::FnKeyMap, kKeyB), (Bytes{0x20, 0, 0x29}));
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, kKeyB), (Bytes{0x20, 0, 0x05}));
    // Cancel shows the base layer's code even while the Fn layer is edited.
    Click("keyboard_key_1");
    Click("key_butt_keycancel");
    EXPECT_EQ(panel->SelectedCategory(), 0);
    EXPECT_FALSE(ButtonsEnabled());
}

// The page stores the macro's own list index 2, but the keyboard receives index 0 because the
// macro is sent first. The image is 34 bytes: the 22-byte header plus macro 2's three events of 4
// bytes each. The first event begins with its delay of 10 and ends with button 4.
TEST_F(KeySetPageTest, AMacroOnAKeyGoesToTheMacroMemoryAndTheKeyMap) {
    WriteMacros({1, 2, 3});
    ChooseKey(kKeyA);
    PickCategory(9);
    Pick("keyset_macro_combo", 2);
    Pick("keyset_macro_over_combo", 4);
    EXPECT_TRUE(Find<skin::CControlUI>("keyset_macro_cycle_layout")->IsVisible());
    Type("keyset_macro_cycle_edit", "5");
    EXPECT_EQ(kb->Keys().at(kKeyA).baseEntry.code, (Code{0x71, 2, 5}));
    ApplyToDevice();
    // The only macro used is sent first: number 0 on the keyboard.
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, kKeyA), (Bytes{0x71, 0, 5}));
    const Bytes image = sim.DumpMemory(DeviceKind::Keyboard, MemoryArea::Macro).value_or(Bytes{});
    const Bytes header = {0xAA, 0x55, 34, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 0, 3, 0, 0, 0};
    ASSERT_GE(image.size(), 34u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 22), header);
    EXPECT_EQ(Bytes(image.begin() + 22, image.begin() + 26), (Bytes{10, 0, 0x81, 4}));
    EXPECT_TRUE(notices.texts.empty());
}

// Each macro has eight more events than the capacity divided by four, so either one alone
// overflows the keyboard's macro memory.
TEST_F(KeySetPageTest, MacrosTooLargeForTheKeyboardStopWithAMessage) {
    const int events = kb->MacroCapacity() / 4 + 8;
    ASSERT_GT(events, 8);
    WriteMacros({events, events});
    const Bytes mapBefore =
        sim.DumpMemory(DeviceKind::Keyboard, MemoryArea::KeyMap).value_or(Bytes{});

    // Only the chosen key's macro is too large: it takes its default back and the rest goes.
    ChooseKey(kKeyA);
    PickCategory(9);
    Pick("keyset_macro_combo", 0);
    Pick("keyset_macro_over_combo", 0);
    ApplyToDevice();
    ASSERT_EQ(notices.texts.size(), 1u);
    // The count of what did not fit is formatted into the text.
    EXPECT_NE(notices.texts[0].find("14"), std::string::npos) << notices.texts[0];
    EXPECT_EQ(kb->Keys().at(kKeyA).baseEntry, kb->Keys().at(kKeyA).defaultEntry);
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, kKeyA), (Bytes{0x20, 0, 0x04}));
    EXPECT_EQ(panel->SelectedCategory(), 0);

    // Another key keeps a macro too large: the second try stops, nothing is written.
    storage::KeyRecord b = kb->Keys().at(kKeyB);
    b.baseEntry.code = {0x70, 1, 0};
    kb->SelectKey(kKeyB);
    kb->StoreKeyRecord(b);
    notices.texts.clear();
    ChooseKey(kKeyA);
    PickCategory(9);
    Pick("keyset_macro_combo", 0);
    Pick("keyset_macro_over_combo", 0);
    ApplyToDevice();
    // The second notice states that nothing was written. The key map dump matches the one taken
    // before either apply, and the buttons stay enabled.
    ASSERT_EQ(notices.texts.size(), 2u);
    EXPECT_NE(notices.texts[1].find("nothing was written"), std::string::npos);
    EXPECT_EQ(sim.DumpMemory(DeviceKind::Keyboard, MemoryArea::KeyMap).value_or(Bytes{}),
              mapBefore);
    EXPECT_TRUE(ButtonsEnabled());  // the changes are still to be applied
}

// The default button writes to the keyboard by itself once the busy delay passes, without
// ApplyToDevice. Afterwards the buttons are still enabled.
TEST_F(KeySetPageTest, DefaultRestoresTheKeyOnTheKeyboard) {
    ChooseKey(kKeyA);
    PickCategory(8);
    Pick("keyset_system_combo", 1);  // sleep
    ApplyToDevice();
    ASSERT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, kKeyA), (Bytes{0x40, 0x02, 0}));
    Click("key_butt_keydefalut");
    loop.AdvanceBy(CKeySetControlUI::kBusyDelayMs);
    EXPECT_EQ(CodeOnKeyboard(MemoryArea::KeyMap, kKeyA), (Bytes{0x20, 0, 0x04}));
    EXPECT_EQ(panel->SelectedCategory(), 0);
    EXPECT_TRUE(ButtonsEnabled());
}

// Giving the edit focus starts capture. Each case feeds OnHookKey a message, a scan code and an
// extended flag. Scan 0x48 maps to different keys depending on the extended flag. The unknown scan
// 0x5A and the non-key-down message 0x0101 leave both the stored code and the text as the previous
// case left them.
TEST_F(KeySetPageTest, ACapturedKeyIsFoundByItsScanCode) {
    ChooseKey(kKeyA);
    PickCategory(6);
    auto* edit = Find<skin::CEditUI>("keyset_keyboard_text_edit");
    pm.SendNotify(edit, skin::notify::kSetFocus);
    EXPECT_TRUE(capturing);
    struct Case {
        unsigned message;
        std::uint8_t scan;
        bool extended;
        Code stored;
        std::string text;
    } cases[] = {
        {skin::msg::kKeyDown, 0x30, false, {0x20, 0, 0x05}, "B"},
        {skin::msg::kKeyDown, 0x48, true, {0x20, 0, 0x52}, "↑"},         // Up, extended
        {skin::msg::kKeyDown, 0x48, false, {0x20, 0, 0x60}, "Num 8"},    // keypad 8
        {skin::msg::kKeyDown, 0x1C, true, {0x20, 0, 0x58}, "Num Ent"},   // keypad Enter
        {skin::msg::kKeyDown, 0x5A, false, {0x20, 0, 0x58}, "Num Ent"},  // unknown: ignored
        {0x0101, 0x1E, false, {0x20, 0, 0x58}, "Num Ent"},               // a release: ignored
    };
    for (const Case& c : cases) {
        handlers.OnHookKey(kb, c.message, c.scan, c.extended);
        EXPECT_EQ(kb->Keys().at(kKeyA).baseEntry.code, c.stored) << int(c.scan);
        EXPECT_EQ(edit->GetText(), c.text) << int(c.scan);
    }
    EXPECT_FALSE(capturing);  // a key ends the capture
    // A modifier picks its option, leaves the edit empty and waits for the key.
    pm.SendNotify(edit, skin::notify::kSetFocus);
    handlers.OnHookKey(kb, skin::msg::kKeyDown, 0x38, true);  // right Alt
    EXPECT_TRUE(Find<skin::COptionUI>("key_ComBox_check_3")->IsSelected());
    EXPECT_EQ(edit->GetText(), "");
    EXPECT_TRUE(capturing);
    pm.SendNotify(edit, skin::notify::kKillFocus);
    EXPECT_FALSE(capturing);
}

// Each scan code and extended flag pair occurs once in the capture table. The first kScanCodeRows
// rows of the name table hold key-type codes. Scan 0x1E has a row only without the extended flag.
TEST(KeyNameTest, EveryCapturableKeyHasItsOwnScanCode) {
    namespace kb = devices::keyboard;
    std::set<std::pair<int, bool>> seen;
    for (const kb::ScanCode& scan : kb::KeyScanCodes())
        EXPECT_TRUE(seen.insert({scan.code, scan.extended}).second) << int(scan.code);
    for (int row = 0; row < kb::kScanCodeRows; ++row)
        EXPECT_EQ(kb::KeyNameTable()[static_cast<std::size_t>(row)].code.type, 0x20) << row;
    const struct {
        std::uint8_t scan;
        bool extended;
        std::string_view key;
    } cases[] = {{0x1D, false, "keyboard_key_LCtrl"},   {0x5C, true, "keyboard_key_RWin"},
                 {0x1E, false, "keyboard_key_A"},       {0x2C, false, "keyboard_key_Z"},
                 {0x0B, false, "keyboard_key_0"},       {0x29, false, "keyboard_key_`"},
                 {0x58, false, "keyboard_key_F12"},     {0x45, false, "keyboard_key_Pause"},
                 {0x45, true, "keyboard_key_Num Lock"}, {0x53, false, "keyboard_key_Decimal"},
                 {0x53, true, "keyboard_key_Delete"},   {0x72, false, "keyboard_key_K151"}};
    for (const auto& c : cases) {
        const auto row = kb::KeyNameRowOfScan(c.scan, c.extended);
        ASSERT_TRUE(row) << c.key;
        EXPECT_EQ(kb::KeyNameTable()[static_cast<std::size_t>(*row)].textKey, c.key);
    }
    EXPECT_FALSE(kb::KeyNameRowOfScan(0x1E, true));
}

// When the base code equals the default code, the button is not marked changed and its tooltip
// title is the key's own name. The macro code {0x70, 0, 1} is named after macros[0], and an empty
// Fn entry on the Fn layer shows the close text.
TEST(KeyNameTest, TheKeyButtonNamesWhatTheKeyDoes) {
    devices::CDeviceKeyButtonUI button;
    const std::string macros[] = {"Reload"};
    storage::KeyRecord a{{kKeyA, {}}, {kKeyA, {0x20, 0, 0x04}}, {kKeyA, {0x20, 0, 0x04}}};
    devices::keyboard::ShowKeyName(button, kKeyA, a, false, {});
    EXPECT_EQ(button.GetToolTipTitle(), "keyboard_key_A");
    EXPECT_FALSE(button.IsChanged());
    a.baseEntry.code = {0x70, 0, 1};
    devices::keyboard::ShowKeyName(button, kKeyA, a, false, macros);
    EXPECT_EQ(button.GetToolTip(), "Key_SetReload");
    EXPECT_TRUE(button.IsChanged());
    // On the Fn layer an empty code reads as off.
    devices::keyboard::ShowKeyName(button, kKeyA, a, true, macros);
    EXPECT_EQ(button.GetToolTip(), "Key_Setclose_text");
}

}  // namespace
}  // namespace korvan::app
