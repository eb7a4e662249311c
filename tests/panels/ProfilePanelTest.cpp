// The profile panel on the keyboard's page, against the simulated keyboard of korvan-devsim
// (in-process, through the bridge backend the program uses): the panel's buttons as a user
// works them, with confirmations and file dialogs answered in the user's place, and the profile
// switch that writes the chosen profile into the keyboard's memory.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

#include "../devices/DevicePageFactory.h"
#include "../skin/SkinTestSupport.h"
#include "TestFiles.h"
#include "app/ControlRegistration.h"
#include "app/ProfileActions.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "devsim/Simulator.h"
#include "panels/DeviceProfile.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/DevsimBridgeBackend.h"
#include "skin/BusyIndicator.h"
#include "skin/DialogBuilder.h"
#include "skin/Edit.h"
#include "skin/List.h"
#include "skin/ResourceManager.h"
#include "storage/JsonFileHelper.h"

namespace korvan::panels {
namespace {

using korvan::test::ReadJson;
using korvan::test::ReadText;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using devsim::DeviceKind;
using devsim::MemoryArea;
namespace fs = std::filesystem;

const fs::path kData = fs::path(KORVAN_SOURCE_DIR) / "data";

void WriteJson(const fs::path& path, const Json::Value& value) {
    std::ofstream(path, std::ios::binary) << storage::JsonFileHelper::StyledText(value);
}

// The user's answers: every question confirmed (or not), every notice kept.
class ScriptedPrompts : public IUserPrompts {
  public:
    bool Confirm(std::string_view key) override {
        asked.emplace_back(key);
        return confirm;
    }
    void Tell(std::string_view key) override { told.emplace_back(key); }
    void TellText(std::string text) override { told.push_back(std::move(text)); }
    bool confirm = true;
    std::vector<std::string> asked;
    std::vector<std::string> told;
};

class ScriptedDialogs : public platform::IFileDialog {
  public:
    std::optional<fs::path> ChooseOpen(std::string_view, std::string_view filter) override {
        filters.emplace_back(filter);
        return Next();
    }
    std::optional<fs::path> ChooseSave(std::string_view, std::string_view filter,
                                       const fs::path& suggested) override {
        filters.emplace_back(filter);
        suggestions.push_back(suggested);
        return Next();
    }
    std::deque<std::optional<fs::path>> answers;
    std::vector<std::string> filters;
    std::vector<fs::path> suggestions;

  private:
    std::optional<fs::path> Next() {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Builds the keyboard's page as the main window does: the device, its LED picture and the
// profile panel's sub-layout in place of its element.
using PageBuilder = korvan::test::DevicePageFactory;

class ProfilePanelTest : public skin::test::SkinTest {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvan-profiles-XXXXXX";
        root_ = ::mkdtemp(name);
        std::string error;
        ASSERT_TRUE(sim.Start({root_ / "bridge", 1ms, false}, &error)) << error;
        ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, devsim::Route::Cable));
        backend_ = std::make_shared<platform::DevsimBridgeBackend>(root_ / "bridge");
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(kData / "skin");
        ASSERT_TRUE(resources.LoadResource("res.xml"));
        resources.LoadLanguage("lang/English.xml");
        app::RegisterCustomControls(skin::CControlFactory::GetInstance());
        builder_ = std::make_unique<PageBuilder>(
            devices::DeviceContext{backend_, std::make_shared<platform::FixedFolders>(
                                                 kData, root_ / "data", root_ / "config")},
            &pm);
        ASSERT_NE(Attach(ReadText(kData / "skin/XML/DeviceXml/keyboarddevice.xml"), builder_.get()),
                  nullptr);
        kb = Find<devices::CTarnisKeyboardDevice>("keyboard_page");
        ASSERT_NE(kb, nullptr);
        kb->Setup(0, {});
        panel = kb->ProfilePanel();
        ASSERT_NE(panel, nullptr);
        combo = Find<skin::CComboUI>("device_profile_combo");
        ASSERT_NE(combo, nullptr);
        devicelink::DeviceChannel& channel = kb->CommandChannel();
        ASSERT_TRUE(channel.wired().Open(PathOf(4), true, true, true, false));
        channel.SetOpen(true);
        channel.SetConnectionType(1);
        kb->LoadFromDevice();
        folder = kb->DeviceFolder();
    }
    void TearDown() override {
        if (kb) kb->Shutdown();
        sim.Stop();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    std::string PathOf(std::uint32_t collection) {
        for (const std::string& p : backend_->Enumerate().value_or(std::vector<std::string>{})) {
            const auto ids = platform::ParsePathIds(p);
            if (ids.productId == 0x5055 && ids.collectionNumber == collection) return p;
        }
        return {};
    }
    Bytes Config() {
        return sim.DumpMemory(DeviceKind::Keyboard, MemoryArea::Config).value_or(Bytes{});
    }
    // A click on a panel button, handled as the main window routes it.
    void Click(std::string_view name) {
        skin::CControlUI* button = pm.FindControl(name);
        ASSERT_NE(button, nullptr) << name;
        actions.OnClick(*kb, name);
        loop.RunPending();
    }
    void Type(std::string_view edit, std::string text) {
        auto* control = Find<skin::CEditUI>(edit);
        ASSERT_NE(control, nullptr);
        control->SetText({});
        ASSERT_TRUE(control->UserType(std::move(text)));
    }
    std::vector<std::string> ComboNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < combo->GetCount(); ++i) names.push_back(combo->GetItemAt(i)->GetText());
        return names;
    }
    Json::Value List() const { return ReadJson(folder / "ProfileList.ini"); }
    std::string IdAt(int i) const { return List()["profilelist"][i]["profileUUID"].asString(); }

    fs::path root_;
    devsim::Simulator sim;
    std::shared_ptr<platform::DevsimBridgeBackend> backend_;
    std::unique_ptr<PageBuilder> builder_;
    devices::CTarnisKeyboardDevice* kb = nullptr;
    CDeviceProfileUI* panel = nullptr;
    skin::CComboUI* combo = nullptr;
    fs::path folder;
    ScriptedPrompts prompts;
    ScriptedDialogs dialogs;
    app::ProfileActions actions{
        app::ProfileActionsContext{.prompts = &prompts, .dialogs = &dialogs, .screen = [] {
                                       return app::ScreenSize{1920, 1080};
                                   }}};
};

TEST_F(ProfilePanelTest, AFirstStartMakesProfile1FromTheDefaultsAndTheDeviceUsesIt) {
    EXPECT_EQ(ComboNames(), std::vector<std::string>{"Profile1"});
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(panel->GetEditName(), "Profile1");
    const Json::Value list = List();
    EXPECT_EQ(list["profileselect"].asInt(), 0);
    const fs::path file = folder / (IdAt(0) + ".Json");
    EXPECT_EQ(kb->CurrentProfileFile(), file);
    const Json::Value document = ReadJson(file);
    EXPECT_EQ(document["profilename"].asString(), "Profile1");
    EXPECT_EQ(document["profileUUID"].asString(), IdAt(0));
    EXPECT_TRUE(document["Device"][0].isMember("LightInfo"));
}

TEST_F(ProfilePanelTest, TheButtonsManageTheListAfterTheirConfirmations) {
    Click("profile_fun_spread_btn");
    EXPECT_TRUE(panel->IsMenuShown());

    // Declined: nothing happens.
    prompts.confirm = false;
    Click("device_add_btn");
    EXPECT_EQ(ComboNames().size(), 1u);
    prompts.confirm = true;

    // "profile1" is taken whatever its case.
    Click("device_add_btn");
    Click("device_copy_btn");
    EXPECT_EQ(ComboNames(), (std::vector<std::string>{"Profile1", "profile2", "Profile1 copy"}));
    EXPECT_EQ(prompts.asked,
              (std::vector<std::string>{"message_text_27", "message_text_27", "message_text_26"}));
    // The device keeps its profile; the list file remembers the new one.
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(List()["profileselect"].asInt(), 1);

    // The name is edited with the menu closed.
    Click("profile_fun_spread_btn");
    EXPECT_FALSE(panel->IsMenuShown());
    Type("device_profile_name_edit", "   ");
    Click("device_profile_edit_save_btn");
    Type("device_profile_name_edit", "PROFILE2");
    Click("device_profile_edit_save_btn");
    EXPECT_EQ(prompts.told, (std::vector<std::string>{"message_text_25", "message_text_5"}));
    Type("device_profile_name_edit", "profile1");  // its own name in another case
    Click("device_profile_edit_save_btn");
    EXPECT_EQ(ComboNames()[0], "profile1");
    EXPECT_EQ(ReadJson(folder / (IdAt(0) + ".Json"))["profilename"].asString(), "profile1");

    // Deleting the first profile: the list records the first as selected; the device takes it.
    const fs::path deleted = folder / (IdAt(0) + ".Json");
    Click("profile_fun_spread_btn");
    Click("device_sub_btn");
    EXPECT_FALSE(fs::exists(deleted));
    EXPECT_EQ(ComboNames(), (std::vector<std::string>{"profile2", "Profile1 copy"}));
    EXPECT_EQ(List()["profileselect"].asInt(), 0);
    EXPECT_EQ(kb->CurrentProfileFile(), folder / (IdAt(0) + ".Json"));

    // The last profile stays, and the user is told why.
    Click("device_sub_btn");
    prompts.told.clear();
    Click("device_sub_btn");
    EXPECT_EQ(ComboNames().size(), 1u);
    EXPECT_EQ(prompts.told, std::vector<std::string>{"message_profile_last_text"});
}

TEST_F(ProfilePanelTest, AnExportedProfileComesBackUnderItsFileNameWithANewIdentifier) {
    const fs::path exported = root_ / "Game.json";
    dialogs.answers = {exported, exported, exported};
    Click("device_export_btn");
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_EQ(dialogs.suggestions.back(), fs::path("Profile1.json"));
    Click("device_import_btn");
    Click("device_import_btn");
    EXPECT_EQ(ComboNames(), (std::vector<std::string>{"Profile1", "Game", "Game(1)"}));
    EXPECT_NE(IdAt(1), IdAt(0));
    EXPECT_NE(IdAt(2), IdAt(1));
    EXPECT_EQ(ReadJson(folder / (IdAt(1) + ".Json"))["profilename"].asString(), "Game");
    EXPECT_EQ(dialogs.filters, std::vector<std::string>(3, "Profile Files(*.json)"));
    EXPECT_TRUE(prompts.told.empty());
}

TEST_F(ProfilePanelTest, ADamagedOrOversizedImportIsRefusedAndChangesNothing) {
    const std::string listBefore = ReadText(folder / "ProfileList.ini");
    const auto filesBefore =
        std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"damaged.json", "{\"profilename\": \"x\", \"profileUUID\": "},
        {"empty.json", ""},
        {"nameless.json", "{\"Device\": []}"},
        {"array.json", "[1, 2, 3]"},
        {"huge.json", "{\"profilename\": \"x\", \"profileUUID\": \"y\", \"pad\": \"" +
                          std::string(5 * 1024 * 1024, 'a') + "\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = root_ / c.name;
        std::ofstream(file, std::ios::binary) << c.content;
        prompts.told.clear();
        dialogs.answers = {file};
        Click("device_import_btn");
        EXPECT_EQ(prompts.told, std::vector<std::string>{"message_profile_import_refused_text"});
        EXPECT_EQ(ComboNames().size(), 1u);
        EXPECT_EQ(ReadText(folder / "ProfileList.ini"), listBefore);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                  filesBefore);
        EXPECT_EQ(ReadText(file), c.content) << "the chosen file is left as it was";
    }
}

TEST_F(ProfilePanelTest, ASwitchWritesTheChosenProfileIntoTheKeyboardWhileThePanelIsBusy) {
    Click("device_add_btn");
    // The second profile differs from the first in its Win lock and brightness.
    const Bytes before = Config();
    ASSERT_GE(before.size(), 40u);
    const fs::path second = folder / (IdAt(1) + ".Json");
    Json::Value document = ReadJson(second);
    const int winFlag = before[21] ? 0 : 1;
    const int brightness = before[2] == 4 ? 2 : 4;
    document["Device"][0]["SystemStages"]["WinFlag"] = winFlag;
    document["Device"][0]["LightInfo"]["Light"] = brightness;
    WriteJson(second, document);

    ASSERT_TRUE(combo->UserSelect(1));
    actions.SwitchProfile(*kb);
    // Written on the next loop turn: the busy state is on screen first.
    EXPECT_TRUE(panel->IsBusy());
    EXPECT_TRUE(Find<skin::CBusyIndicatorUI>("profile_busy")->IsVisible());
    EXPECT_FALSE(combo->IsEnabled());
    loop.RunPending();
    EXPECT_FALSE(panel->IsBusy());
    EXPECT_FALSE(Find<skin::CBusyIndicatorUI>("profile_busy")->IsVisible());
    EXPECT_TRUE(combo->IsEnabled());

    EXPECT_EQ(kb->CurrentProfileFile(), second);
    EXPECT_EQ(List()["profileselect"].asInt(), 1);
    const Bytes after = Config();
    EXPECT_EQ(after[21], winFlag);
    EXPECT_EQ(after[2], brightness);
    EXPECT_TRUE(prompts.told.empty());

    // Back to the first profile: its settings return.
    const Json::Value first = ReadJson(folder / (IdAt(0) + ".Json"))["Device"][0];
    ASSERT_TRUE(combo->UserSelect(0));
    actions.SwitchProfile(*kb);
    loop.RunPending();
    EXPECT_EQ(Config()[21], first["SystemStages"]["WinFlag"].asInt());
    EXPECT_EQ(Config()[2], first["LightInfo"]["Light"].asInt());
}

TEST_F(ProfilePanelTest, AResetPutsTheDefaultsIntoTheProfileAndTheKeyboard) {
    const fs::path file = kb->CurrentProfileFile();
    const Bytes before = Config();
    Json::Value document = ReadJson(file);
    const int winFlag = before[21] ? 0 : 1;
    document["Device"][0]["SystemStages"]["WinFlag"] = winFlag;
    document["custom"] = "kept nowhere";
    WriteJson(file, document);
    ASSERT_TRUE(combo->UserSelect(0));
    actions.SwitchProfile(*kb);
    loop.RunPending();
    ASSERT_EQ(Config()[21], winFlag);

    prompts.confirm = false;
    Click("device_reset_btn");
    EXPECT_EQ(ReadJson(file)["custom"].asString(), "kept nowhere");

    prompts.confirm = true;
    Click("device_reset_btn");
    EXPECT_EQ(prompts.asked.back(), "message_text_22");
    const Json::Value reset = ReadJson(file);
    EXPECT_FALSE(reset.isMember("custom"));
    EXPECT_EQ(reset["profilename"].asString(), "Profile1");
    EXPECT_EQ(reset["profileUUID"].asString(), IdAt(0));
    const Json::Value defaults = ReadJson(kData / "DefaultData/keyboard.Json")["Device"][0];
    EXPECT_EQ(Config()[21], defaults["SystemStages"]["WinFlag"].asInt());
}

// Keys painted on the keyboard before a reset show the reset profile's colours afterwards: its
// custom group, written whatever the mode, each colour scaled by its alpha.
TEST_F(ProfilePanelTest, AResetWritesTheScaledCustomGroupToTheKeyboard) {
    const Bytes painted(512, 0x1E);
    ASSERT_TRUE(sim.PokeMemory(DeviceKind::Keyboard, MemoryArea::KeyColors, 0, painted));
    prompts.confirm = true;
    Click("device_reset_btn");
    // The default group 0 is white at full alpha: (255 x 255) >> 8 on the LEDs of the 104 keys
    // (LED n at position n); the write covers their 312 bytes and no more.
    Bytes expected = painted;
    std::fill_n(expected.begin(), 104 * 3, 254);
    const Bytes colours =
        sim.DumpMemory(DeviceKind::Keyboard, MemoryArea::KeyColors).value_or(Bytes{});
    ASSERT_GE(colours.size(), 512u);
    EXPECT_EQ(Bytes(colours.begin(), colours.begin() + 512), expected);
}

}  // namespace
}  // namespace korvan::panels
