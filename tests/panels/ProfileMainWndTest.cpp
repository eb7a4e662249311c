// The profile panel through the whole main window, with the keyboard found by the capture thread
// among the virtual devices of korvan-devsim (in-process): a choice in the profile combo reaches
// the keyboard's memory 400 ms later, a damaged import or another device's profile is refused
// where the user sees it, and every action that succeeds says so.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../app/AppTestSupport.h"
#include "TestFiles.h"
#include "app/MainWnd.h"
#include "devices/DeviceBase.h"
#include "devsim/Simulator.h"
#include "panels/DeviceProfile.h"
#include "platform/DebugLog.h"
#include "platform/hid/DevsimBridgeBackend.h"
#include "skin/List.h"
#include "storage/JsonFileHelper.h"

namespace korvan::panels {
namespace {

using korvan::test::ReadText;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using devsim::DeviceKind;
namespace fs = std::filesystem;

class AnsweringPrompts : public IUserPrompts {
  public:
    bool Confirm(std::string_view) override { return true; }
    void Tell(std::string_view key) override { told.emplace_back(key); }
    void TellText(std::string text) override { told.push_back(std::move(text)); }
    void Report(std::string_view key) override { reported.emplace_back(key); }
    std::vector<std::string> told;
    std::vector<std::string> reported;
};

class OneFileDialog : public platform::IFileDialog {
  public:
    std::optional<fs::path> ChooseOpen(std::string_view, std::string_view) override { return file; }
    std::optional<fs::path> ChooseSave(std::string_view, std::string_view,
                                       const fs::path&) override {
        return file;
    }
    fs::path file;
};

class ProfileMainWndTest : public app::test::SkinStateTest {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvan-profwnd-XXXXXX";
        root_ = ::mkdtemp(name);
        std::string error;
        ASSERT_TRUE(sim.Start({root_ / "bridge", 1ms, false}, &error)) << error;
        ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, devsim::Route::Cable));
        skin::CPaintManagerUI::SetMessageLoop(&loop);
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(DataDir() / "skin");
        ASSERT_TRUE(resources.LoadResource("res.xml"));
        app::RegisterCustomControls(skin::CControlFactory::GetInstance());
        window = std::make_unique<app::CMainWnd>(
            app::RegisterAppMessages(),
            app::MainWndServices{
                .messenger = &messenger,
                .trayAvailable = [] { return true; },
                .devices = {std::make_shared<platform::DevsimBridgeBackend>(root_ / "bridge"),
                            std::make_shared<platform::FixedFolders>(DataDir(), root_ / "data",
                                                                     root_ / "config")},
                .fileDialog = &dialog,
                .prompts = &prompts});
        ASSERT_NE(window->Create(0, app::CMainWnd::kTitle, 0x96CA0000, 0, 0, 0, 800, 572), 0u)
            << window->BuildError();
        // The capture thread finds the keyboard; its attach timer reads it.
        ASSERT_TRUE(Pump([&] { return debug.Contains("devices: keyboard shown"); }));
        kb = window->Devices()->Device(catalog::Product::Keyboard);
        ASSERT_NE(kb, nullptr);
        ASSERT_TRUE(Pump([&] { return window->SelectedDevice() == kb && Config().size() >= 40; }));
        loop.AdvanceBy(1000);
        panel = kb->ProfilePanel();
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override {
        if (window && window->IsWindow()) window->DestroyWindow();
        window.reset();
        sim.Stop();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    template <typename F>
    bool Pump(F done) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            loop.WaitForPosted(20ms);
            loop.AdvanceBy(50);
        }
        return true;
    }
    Bytes Config() {
        return sim.DumpMemory(DeviceKind::Keyboard, devsim::MemoryArea::Config).value_or(Bytes{});
    }
    skin::CControlUI* Page(std::string_view name) {
        return window->PaintManager().FindSubControlByName(kb, name);
    }

    platform::ScopedDebugCapture debug;
    fs::path root_;
    devsim::Simulator sim;
    skin::VirtualMessageLoop loop;
    app::test::RecordingMessenger messenger;
    AnsweringPrompts prompts;
    OneFileDialog dialog;
    std::unique_ptr<app::CMainWnd> window;
    devices::CTarnisUSBDevice* kb = nullptr;
    CDeviceProfileUI* panel = nullptr;
};

TEST_F(ProfileMainWndTest, AComboChoiceWritesThatProfileToTheKeyboard) {
    ASSERT_TRUE(Page("profile_fun_spread_btn")->UserClick());
    ASSERT_TRUE(Page("device_add_btn")->UserClick());
    loop.RunPending();
    ASSERT_EQ(panel->Names().size(), 2u);
    const fs::path second = panel->GetProfileFile(1);
    Json::Value document = storage::JsonFileHelper::ParseText(ReadText(second));
    const int winFlag = Config()[21] ? 0 : 1;
    document["Device"][0]["SystemStages"]["WinFlag"] = winFlag;
    std::ofstream(second, std::ios::binary) << storage::JsonFileHelper::StyledText(document);

    auto* combo = dynamic_cast<skin::CComboUI*>(Page("device_profile_combo"));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->UserSelect(1));
    loop.AdvanceBy(399);
    EXPECT_NE(Config()[21], winFlag);
    loop.AdvanceBy(1);
    loop.RunPending();
    EXPECT_TRUE(debug.Contains("app: profile written to keyboard"));
    EXPECT_FALSE(panel->IsBusy());
    EXPECT_EQ(Config()[21], winFlag);
    EXPECT_EQ(kb->CurrentProfileFile(), second);
    EXPECT_TRUE(prompts.told.empty());
}

TEST_F(ProfileMainWndTest, AnImportIsRefusedWithAMessageOrConfirmed) {
    const fs::path list = kb->DeviceFolder() / "ProfileList.ini";
    const fs::path defaults = DataDir() / "DefaultData";
    struct Case {
        const char* what;
        std::string text;
        const char* told;      // the refusal, or none
        const char* reported;  // the confirmation, or none
    };
    const Case cases[] = {
        {"damaged", R"({"profilename": "x", "profileUUID": )", "message_profile_import_refused_text",
         nullptr},
        {"the mouse's", ReadText(defaults / "mouse.Json"), "message_profile_other_device_text",
         nullptr},
        {"the mouse pad's", ReadText(defaults / "MousePad.Json"),
         "message_profile_other_device_text", nullptr},
        {"a keyboard's", ReadText(defaults / "keyboard.Json"), nullptr,
         "message_profile_imported_text"},
    };
    ASSERT_TRUE(Page("profile_fun_spread_btn")->UserClick());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.told.clear();
        prompts.reported.clear();
        const std::string before = ReadText(list);
        const std::size_t count = panel->Names().size();
        dialog.file = root_ / "import.json";
        std::ofstream(dialog.file, std::ios::trunc) << c.text;
        ASSERT_TRUE(Page("device_import_btn")->UserClick());
        loop.RunPending();
        if (c.told) {
            EXPECT_EQ(prompts.told, std::vector<std::string>{c.told});
            EXPECT_EQ(ReadText(list), before);
            EXPECT_EQ(panel->Names().size(), count);
        } else {
            EXPECT_TRUE(prompts.told.empty());
            EXPECT_EQ(panel->Names().size(), count + 1);
        }
        EXPECT_EQ(prompts.reported,
                  c.reported ? std::vector<std::string>{c.reported} : std::vector<std::string>{});
    }
}

TEST_F(ProfileMainWndTest, EveryProfileActionSaysHowItEnded) {
    // An empty name is refused with the blank name's message, not ignored.
    panel->SetEditName("");
    ASSERT_TRUE(Page("device_profile_edit_save_btn")->UserClick());
    EXPECT_EQ(prompts.told, std::vector<std::string>{"message_text_25"});
    panel->SetEditName("Game");
    ASSERT_TRUE(Page("device_profile_edit_save_btn")->UserClick());
    ASSERT_TRUE(Page("profile_fun_spread_btn")->UserClick());
    ASSERT_TRUE(Page("device_add_btn")->UserClick());
    loop.RunPending();
    dialog.file = root_ / "exported.json";
    ASSERT_TRUE(Page("device_export_btn")->UserClick());
    EXPECT_TRUE(fs::exists(dialog.file));
    EXPECT_EQ(prompts.reported,
              (std::vector<std::string>{"message_profile_renamed_text", "message_profile_added_text",
                                        "message_profile_exported_text"}));
    EXPECT_EQ(prompts.told.size(), 1u);
}

}  // namespace
}  // namespace korvan::panels
