// The macro page of the keyboard's layout: the library list, recording through the hook's
// messages on the virtual clock, the menu commands and the save after every edit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../skin/SkinTestSupport.h"
#include "panels/DeviceHook.h"
#include "panels/MacroControl.h"
#include "skin/Edit.h"
#include "skin/List.h"
#include "storage/JsonFileHelper.h"

namespace korvan::panels {
namespace {

const std::filesystem::path kData = std::filesystem::path(KORVAN_SOURCE_DIR) / "data";

std::string MacroElement() {
    std::ifstream in(kData / "skin/XML/DeviceXml/keyboarddevice.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    const std::size_t from = xml.find("<MacroControlItem");
    const std::size_t to = xml.find("</MacroControlItem>");
    return xml.substr(from, to + std::string("</MacroControlItem>").size() - from);
}

class Factory : public skin::IDialogBuilderCallback {
  public:
    std::unique_ptr<skin::CControlUI> CreateControl(std::string_view name) override {
        if (name == CMacroControlUI::kClassName) return std::make_unique<CMacroControlUI>();
        return nullptr;
    }
};

// The platform's grab, driven by the test.
class FakeGrab : public skin::IInputGrab {
  public:
    bool Grab(skin::IRawInputSink& sink, bool, bool) override {
        if (refuse) return false;
        this->sink = &sink;
        return true;
    }
    void Release() override { sink = nullptr; }
    skin::IRawInputSink* sink = nullptr;
    bool refuse = false;
};

// The main window's part: recording messages to the page, the hook, messages noted.
class Host : public IMacroPageHost, public skin::IMessageTarget {
  public:
    Host(skin::VirtualMessageLoop& loop, FakeGrab& grab) : loop_(loop), hook_(grab) {}
    std::uint64_t Now() const override { return loop_.Now(); }
    bool InstallHook(int mode) override { return hook_.Install(mode, this, true, true) == 1; }
    void UninstallHook() override { hook_.Uninstall(); }
    void LockShell(bool locked) override { this->locked = locked; }
    void ShowMessage(std::string_view key) override { messages.emplace_back(key); }
    skin::LRESULT HandleMessage(skin::UINT msg, skin::WPARAM w, skin::LPARAM l) override {
        bool mouse = false;
        const int placement = PlacementOfMessage(msg, &mouse);
        if (placement < 0 || !page) return 0;
        if (mouse) {
            skin::RawPointer pointer;
            if (RawPointerOf(w, *reinterpret_cast<const MouseHookRecord*>(l), pointer))
                page->RecordMouse(static_cast<Placement>(placement), pointer);
        } else {
            page->RecordKey(static_cast<Placement>(placement),
                            RawKeyOf(w, *reinterpret_cast<const KeyHookRecord*>(l)));
        }
        return 0;
    }

    CMacroControlUI* page = nullptr;
    bool locked = false;
    std::vector<std::string> messages;

  private:
    skin::VirtualMessageLoop& loop_;
    CDeviceHook hook_;
};

class MacroControlTest : public skin::test::SkinTest {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvan-macro-XXXXXX";
        folder_ = ::mkdtemp(name);
        ASSERT_NE(Attach(MacroElement(), &factory_), nullptr);
        page = Find<CMacroControlUI>("macro_page");
        ASSERT_NE(page, nullptr);
        host.page = page;
        page->SetHost(&host);
        page->SetFolder(folder_ / "");
        page->LoadMacroList();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    void Key(unsigned evdev, bool down) {
        ASSERT_NE(grab.sink, nullptr);
        grab.sink->OnRawKey({down, *skin::ScanCodeOfEvdev(evdev)});
    }
    Json::Value StoredEvents() {
        const auto& entry = page->Library().Entries().at(0);
        std::ifstream in(folder_ / (entry.id + ".mac"));
        std::stringstream text;
        text << in.rdbuf();
        return storage::JsonFileHelper::ParseText(text.str())["Events"];
    }
    std::vector<std::string> Delays() {
        std::vector<std::string> out;
        for (const Json::Value& e : StoredEvents()) out.push_back(e["Delay"].asString());
        return out;
    }

    std::filesystem::path folder_;
    Factory factory_;
    FakeGrab grab;
    Host host{loop, grab};
    CMacroControlUI* page = nullptr;
};

TEST_F(MacroControlTest, ARecordingThroughTheGrabIsSavedWhenStopped) {
    EXPECT_EQ(page->NewMacro(), "macro_1");
    page->OnControl("macro_btn_starredio");
    EXPECT_TRUE(page->IsRecording());
    EXPECT_TRUE(host.locked);
    EXPECT_FALSE(Find<skin::CControlUI>("macro_btn_starredio")->IsVisible());
    EXPECT_TRUE(Find<skin::CControlUI>("macro_btn_stopredio")->IsVisible());
    Key(30, true);  // A
    loop.AdvanceBy(100);
    Key(30, true);  // auto-repeat
    loop.AdvanceBy(200);
    Key(30, false);
    loop.AdvanceBy(40);
    Key(58, true);  // Caps Lock is recorded and still reaches the system
    grab.sink->OnRawPointer({skin::RawButton::Right, true, {5, 5}});
    EXPECT_EQ(Find<skin::CListUI>("macro_action_list")->GetCount(), 4);
    page->OnControl("macro_btn_stopredio");
    EXPECT_FALSE(host.locked);
    EXPECT_EQ(grab.sink, nullptr);
    EXPECT_EQ(Delays(), (std::vector<std::string>{"300", "40", "0", "0"}));
    EXPECT_EQ(StoredEvents()[3]["Type"].asInt(), 1);
}

TEST_F(MacroControlTest, FixedDelayEditIsCappedWhenARecordingStarts) {
    page->NewMacro();
    Find<skin::COptionUI>("macro_check_time")->Selected(true, false);
    auto* edit = Find<skin::CEditUI>("macro_fixed_time_edit");
    edit->SetText("70000");
    page->OnControl("macro_btn_starredio");
    EXPECT_EQ(edit->GetText(), "65535");
    Key(30, true);
    Key(30, false);
    page->OnControl("macro_btn_stopredio");
    // Every row but the first of an empty macro gets the fixed delay.
    EXPECT_EQ(Delays(), (std::vector<std::string>{"65535", "65535"}));
}

TEST_F(MacroControlTest, ARefusedGrabKeepsTheRecordingStateAndSaysWhatToDo) {
    page->NewMacro();
    grab.refuse = true;
    page->OnControl("macro_btn_starredio");
    EXPECT_TRUE(page->IsRecording());
    EXPECT_EQ(host.messages, (std::vector<std::string>{"macro_grab_failed_text"}));
    page->OnControl("macro_btn_stopredio");
    EXPECT_TRUE(Find<skin::CControlUI>("macro_btn_starredio")->IsVisible());
}

TEST_F(MacroControlTest, MenuAndButtonEditsAreSavedAtOnce) {
    page->NewMacro();
    EXPECT_TRUE(page->MenuCommand("left_click"));
    EXPECT_EQ(Delays(), (std::vector<std::string>{"50", "50"}));
    Find<skin::CEditUI>("mouse_y_down_edit")->SetText("25");
    page->OnControl("macro_inset_movedownkey_btn");
    EXPECT_EQ(StoredEvents()[2]["Button"].asInt(), 25);
    EXPECT_EQ(StoredEvents()[2]["Type"].asInt(), 5);
    page->OnControl("macro_btn_uptop");
    EXPECT_EQ(StoredEvents()[0]["Type"].asInt(), 5);
    page->OnControl("macro_btn_delete");
    EXPECT_EQ(StoredEvents().size(), 2u);
    // A typed delay reaches the file when its edit loses the focus; an empty one becomes 0.
    auto* list = Find<skin::CListUI>("macro_action_list");
    auto* row = dynamic_cast<skin::CContainerUI*>(list->GetItemAt(1));
    ASSERT_NE(row, nullptr);
    row->GetItemAt(2)->SetText("");
    page->OnDelayEdited(*row->GetItemAt(2));
    EXPECT_EQ(Delays(), (std::vector<std::string>{"50", "0"}));
    EXPECT_EQ(row->GetItemAt(2)->GetText(), "0");
    page->OnControl("macro_btn_deleteall");
    EXPECT_EQ(StoredEvents().size(), 0u);
}

TEST_F(MacroControlTest, MenuRecordingInsertsBeforeTheSelectedRow) {
    page->NewMacro();
    page->MenuCommand("right_click");
    page->Editor().Select(0);
    EXPECT_TRUE(page->MenuCommand("redio_previous_ignore_time"));
    Key(48, true);  // B
    Key(48, false);
    page->OnControl("macro_btn_stopredio");
    std::vector<int> buttons;
    for (const Json::Value& e : StoredEvents()) buttons.push_back(e["Button"].asInt());
    EXPECT_EQ(buttons, (std::vector<int>{5, 5, 2, 2}));
}

TEST_F(MacroControlTest, LibraryListNamesImportsAndDeletes) {
    EXPECT_EQ(page->NewMacro(), "macro_1");
    EXPECT_EQ(page->NewMacro(), "macro_2");
    auto* names = Find<skin::CListUI>("macro_name_list");
    EXPECT_EQ(names->GetCount(), 2);
    EXPECT_EQ(page->GetSelectedMacro(), 1);
    int index = 0;
    Find<skin::CEditUI>("macro_edit_macroname")->SetText("MACRO_1");
    EXPECT_EQ(page->RenameMacro(index), "");  // taken
    EXPECT_EQ(index, 1);
    Find<skin::CEditUI>("macro_edit_macroname")->SetText("Combo");
    EXPECT_EQ(page->RenameMacro(index), "Combo");
    EXPECT_EQ(names->GetItemAt(1)->GetText(), "Combo");

    // A damaged file and an oversized one are refused and change nothing.
    const std::filesystem::path bad = folder_ / "bad.mac";
    std::ofstream(bad) << "{ not json";
    EXPECT_FALSE(page->ImportMacro(bad).result);
    std::ofstream big(folder_ / "big.mac");
    big << R"({"Events":[)";
    for (int i = 0; i < 4001; ++i)
        big << (i ? "," : "") << R"({"Action":"up","Button":4,"Type":10,"Delay":"1"})";
    big << "]}";
    big.close();
    EXPECT_FALSE(page->ImportMacro(folder_ / "big.mac").result);
    EXPECT_EQ(names->GetCount(), 2);
    EXPECT_EQ(page->Library().Entries().size(), 2u);

    page->MenuCommand("middle_down");
    const std::filesystem::path out = folder_ / "out" / "Combo.mac";
    std::filesystem::create_directories(out.parent_path());
    EXPECT_TRUE(page->ExportMacro(out));
    const storage::Stored<std::string> imported = page->ImportMacro(out);
    EXPECT_EQ(imported.value, "Combo_1");
    EXPECT_EQ(Find<skin::CListUI>("macro_action_list")->GetCount(), 1);

    names->SelectItem(0, false, false);
    EXPECT_EQ(page->DeleteMacro(), 0);
    EXPECT_EQ(names->GetCount(), 2);
    EXPECT_EQ(page->GetSelectedMacro(), 0);
    EXPECT_EQ(Find<skin::CEditUI>("macro_edit_macroname")->GetText(), "Combo");
}

TEST_F(MacroControlTest, ADamagedMacroInTheLibraryIsShownAsDamagedAndCanBeDeleted) {
    const std::vector<std::pair<std::string, std::string>> macros = {
        {"Good", R"({"Events":[{"Type":10,"Button":4,"Action":"down","Delay":"10"}]})"},
        {"Text button", R"({"Events":[{"Type":4,"Button":"x","Action":"down","Delay":"10"}]})"},
        {"Text type", R"({"Events":[{"Type":"10","Button":4,"Action":"down","Delay":"10"}]})"},
        {"Not an event", R"({"Events":[[1,2]]})"},
        {"No macro", R"("Events")"},
        {"No json", "{ oops"},
    };
    Json::Value list;
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const std::string id = "2024_01_01_00_00_00_00" + std::to_string(i);
        list["MacroInfo"][static_cast<int>(i)]["MacroName"] = macros[i].first;
        list["MacroInfo"][static_cast<int>(i)]["Guid"] = id;
        std::ofstream(folder_ / (id + ".mac")) << macros[i].second;
    }
    std::ofstream(folder_ / "macro.config") << storage::JsonFileHelper::StyledText(list);
    page->LoadMacroList();
    auto* names = Find<skin::CListUI>("macro_name_list");
    auto* actions = Find<skin::CListUI>("macro_action_list");
    ASSERT_EQ(names->GetCount(), 6);

    // Selected as the list's notification does it: the page says the file is damaged.
    for (int i = 5; i >= 0; --i) {
        SCOPED_TRACE(macros[static_cast<std::size_t>(i)].first);
        names->SelectItem(i, false, false);
        page->ShowSelectedMacro();
        EXPECT_EQ(page->IsDamaged(), i != 0);
        EXPECT_EQ(Find<skin::CEditUI>("macro_edit_macroname")->GetText(),
                  macros[static_cast<std::size_t>(i)].first);
        ASSERT_EQ(actions->GetCount(), 1);
        EXPECT_EQ(actions->GetItemAt(0)->GetName(), i == 0 ? "macro_action" : "macro_damaged");
        EXPECT_TRUE(Find<skin::CControlUI>("macro_btn_name_sub")->IsEnabled());
    }

    // Its events cannot be edited: nothing replaces what the file holds.
    names->SelectItem(1, false, false);
    page->ShowSelectedMacro();
    const std::string id = page->Library().Entries()[1].id;
    host.messages.clear();
    EXPECT_TRUE(page->MenuCommand("left_click"));
    page->OnControl("macro_btn_starredio");
    page->OnControl("macro_btn_deleteall");
    EXPECT_FALSE(page->IsRecording());
    EXPECT_FALSE(page->SaveMacro());
    EXPECT_EQ(host.messages, std::vector<std::string>(3, "macro_damaged_text"));
    std::ifstream stored(folder_ / (id + ".mac"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), macros[1].second);

    EXPECT_EQ(page->DeleteMacro(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder_ / (id + ".mac")));
    EXPECT_EQ(names->GetCount(), 5);
    EXPECT_EQ(page->GetSelectedMacro(), 0);
    EXPECT_FALSE(page->IsDamaged());
    EXPECT_EQ(actions->GetItemAt(0)->GetName(), "macro_action");
}

TEST_F(MacroControlTest, RecordingNeedsAMacro) {
    page->OnControl("macro_btn_starredio");
    EXPECT_FALSE(page->IsRecording());
    EXPECT_EQ(host.messages, (std::vector<std::string>{"macro_select_first_text"}));
    EXPECT_FALSE(Find<skin::CControlUI>("macro_action_layout")->IsEnabled());
}

}  // namespace
}  // namespace korvan::panels
