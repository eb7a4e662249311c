// The settings window, the skin popup and the about window, driven as a user drives them (clicks,
// choices and the updater's messages while their runs wait) on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "AudioTestSupport.h"
#include "app/MainWnd.h"
#include "app/PictureCheck.h"
#include "app/SettingsWnd.h"
#include "app/SkinChoice.h"
#include "platform/DebugLog.h"
#include "platform/FileDialog.h"
#include "platform/Folders.h"
#include "skin/BusyIndicator.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "storage/AtomicFile.h"
#include "storage/IniFile.h"

namespace korvan::app {
namespace {

namespace fs = std::filesystem;

// Answers the file dialog in the user's place.
class AnsweringFileDialog final : public platform::IFileDialog {
  public:
    // Records the filter of every open request and returns whatever answer the test set, an empty
    // one included.
    std::optional<fs::path> ChooseOpen(std::string_view, std::string_view filter) override {
        filters.emplace_back(filter);
        return answer;
    }
    // Save requests always come back empty.
    std::optional<fs::path> ChooseSave(std::string_view, std::string_view,
                                       const fs::path&) override {
        return std::nullopt;
    }
    std::optional<fs::path> answer;
    std::vector<std::string> filters;
};

// The bytes of a PNG picture of the given size as far as its header and its end go.
std::string PngBytes(std::uint32_t width, std::uint32_t height, bool whole = true) {
    // Splits a value into four bytes, most significant first; 1000 gives 0x00 0x00 0x03 0xE8.
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // The IHDR chunk carries width then height, big-endian, and every CRC is written as zero.
    bytes += be32(13) + "IHDR" + be32(width) + be32(height) + std::string("\x08\x06\0\0\0", 5);
    bytes += be32(0);  // CRC
    bytes += be32(4) + "IDAT" + "\x78\x9c\x03\x00" + be32(0);
    // Without the closing chunk, the picture counts as cut off.
    if (whole) bytes += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return bytes;
}

std::string JpegBytes(std::uint16_t width, std::uint16_t height, bool withFrame = true) {
    std::string bytes = "\xff\xd8";
    bytes += std::string("\xff\xe0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 18);
    // The frame segment holds height then width, two bytes each with the high byte first; without
    // it, the picture has no size to read.
    if (withFrame) {
        bytes += "\xff\xc0";
        bytes += std::string{0,           17, 8, char(height >> 8), char(height), char(width >> 8),
                             char(width), 3};
        bytes += std::string(9, '\x01');
    }
    bytes += std::string("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 10);
    bytes += "\x12\x34\xff\xd9";
    return bytes;
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement.
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(PictureCheckTest, OnlyWholePicturesOfASaneSizePass) {
    struct Case {
        const char* what;
        std::string bytes;
        bool passes;
    };
    // Rejected cases include 9000 wide, 8000 x 8000 (64 million pixels), zero width, and only the
    // first 30 bytes of a JPEG.
    const Case cases[] = {
        {"png", PngBytes(1000, 640), true},
        {"jpeg", JpegBytes(1920, 1080), true},
        {"cut-off png", PngBytes(1000, 640, false), false},
        {"png too wide", PngBytes(9000, 10), false},
        {"png too many pixels", PngBytes(8000, 8000), false},
        {"empty png", PngBytes(0, 640), false},
        {"jpeg without a frame", JpegBytes(100, 100, false), false},
        {"cut-off jpeg", JpegBytes(100, 100).substr(0, 30), false},
        {"text", "not a picture at all", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        // Only whether a result exists is compared here; the size read is checked once, for the
        // JPEG below.
        EXPECT_EQ(InspectPicture(c.bytes).has_value(), c.passes) << c.what;
    }
    const auto jpeg = InspectPicture(JpegBytes(1920, 1080));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width, 1920);
    EXPECT_EQ(jpeg->height, 1080);
}

TEST(UpdateTableTest, RowsTakePartOnlyWithAKnownVersion) {
    struct Version {
        const char* text;
        std::uint32_t number;
    };
    // Version text maps to a number: 1.0.3 gives 103 and 0.4.0 gives 40, a plain number is kept as
    // is, and empty text or a suffix like -rc1 gives 0.
    for (const Version v : {Version{"1.0.3", 103}, Version{"0.4.0", 40}, Version{"12", 12},
                            Version{"", 0}, Version{"1.0-rc1", 0}}) {
        EXPECT_EQ(ApplicationVersionNumber(v.text), v.number) << v.text;
    }
    UpdateTable table("1.0.3");
    ASSERT_EQ(table.KnownRows().size(), 1u) << "no device attached: the program alone";
    EXPECT_EQ(table.KnownRows()[0].installedText, "1.0.3");
    // A mouse at 0x0102 shows as 1.02, and its row comes before the program's.
    table.SetDeviceVersion(catalog::Product::Mouse, 0x0102);
    const auto rows = table.KnownRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].nameKey, "ms_device_name_text");
    EXPECT_EQ(rows[0].installedText, "1.02");
    EXPECT_EQ(rows[1].nameKey, "update_app_name_text") << "the program's row comes last";
    // Setting 0 leaves only the program's row.
    table.SetDeviceVersion(catalog::Product::Mouse, 0);  // detached
    EXPECT_EQ(table.KnownRows().size(), 1u);
}

TEST(UpdateTimeTest, TheFirstOpeningsDateIsKept) {
    const fs::path file = fs::path(::testing::TempDir()) /
                          ("korvan-updatetime-" + std::to_string(::getpid()) + ".config");
    fs::remove(file);
    std::tm first{};
    // std::tm months count from 0, so month 2 is written as 3 and the later month 10 as 11.
    first.tm_year = 2026 - 1900;
    first.tm_mon = 2;
    first.tm_mday = 7;
    std::tm later = first;
    later.tm_mon = 10;
    later.tm_mday = 21;
    // The first call writes the date into the file and returns it.
    EXPECT_EQ(EnsureUpdateTime(file, first), "2026-3-7");
    EXPECT_EQ(EnsureUpdateTime(file, later), "2026-3-7") << "a later opening keeps the date";
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\"updatelasttime\""), std::string::npos) << text;
    // The file is JSON with an updatelasttime member whose value is the date text.
    EXPECT_NE(text.find("\"value\" : \"2026-3-7\""), std::string::npos) << text;
    // A file without the key gets it; other members stay.
    WriteFile(file, R"({ "other" : 5 })");
    // This file holds no updatelasttime key, so the later day is written this time.
    EXPECT_EQ(EnsureUpdateTime(file, later), "2026-11-21");
    std::ifstream again(file);
    const std::string rewritten((std::istreambuf_iterator<char>(again)), {});
    EXPECT_NE(rewritten.find("\"other\""), std::string::npos);
    fs::remove(file);
    // The atomic write may leave a backup beside the file; remove deletes it if it is there.
    fs::remove(storage::BackupPath(file));
}

// A bare window for the settings window to open over, which keeps the messages it receives.
class OwnerWnd final : public skin::WindowImplBase {
  public:
    std::string_view GetWindowClassName() const override { return "OwnerWnd"; }
    std::string GetSkinFile() override {
        return R"(<Window size="1000,640"><VerticalLayout name="root"/></Window>)";
    }
    skin::LRESULT HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM,
                                      bool& handled) override {
        // Only the language-changed and badge-cleared messages are kept and marked handled; others
        // pass on.
        if (uMsg == kMsgLanguageChanged || uMsg == kMsgUpdateBadgeCleared) {
            received.emplace_back(uMsg, wParam);
            handled = true;
        }
        return 0;
    }
    std::vector<std::pair<skin::UINT, skin::WPARAM>> received;
};

class SettingsWndTest : public test::SkinPageTest {
  protected:
    // A private message number handed to the settings window as its updater message; Updater sends
    // on it.
    static constexpr skin::UINT kUpdater = skin::msg::kUser + 0x777;

    // English is loaded first so the texts compared below are in English. The owner is created at
    // 100,50 with a size of 1000 x 640, the reference for where the settings window goes.
    SettingsWndTest() {
        skin::CResourceManager::GetInstance().LoadLanguage("lang/English.xml");
        EXPECT_NE(owner.Create(0, "owner", skin::style::kPopup, 0, 100, 50, 1000, 640), 0u);
        owner.ShowWindow(true);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // The settings window goes first, as it sits over the owner; then the owner and the folder.
    ~SettingsWndTest() override {
        if (window && window->IsWindow()) window->DestroyWindow();
        owner.DestroyWindow();
        fs::remove_all(folder);
    }

    // The keyboard and the program, with updates offered for both.
    void Open(bool centred = true, AudioCaptureStatus audio = AudioCaptureStatus::None) {
        UpdateTable table("1.0.3");
        table.SetDeviceVersion(catalog::Product::Keyboard, 0x0100);
        // The keyboard at 0x0100 gives row 0 showing 1.00; the program's row comes last, making
        // two rows.
        window = std::make_unique<CSettingsWnd>(SettingsWndParams{
            .languageIndex = 0,
            .languages = storage::ReadLanguages(DataDir() / "DefaultData/Language.config"),
            .rows = table.KnownRows(),
            .updateTimeFile = folder / kUpdateTimeFileName,
            .session = &session,
            .updaterMessage = kUpdater,
            .today =
                [] {
                    // A fixed today: month field 11 is shown as 12 in the last-update text.
                    std::tm day{};
                    day.tm_year = 2026 - 1900;
                    day.tm_mon = 11;
                    day.tm_mday = 14;
                    return day;
                },
            .audioCapture = audio});
        // The window opens centred or beside the owner; the placement test checks both.
        ASSERT_TRUE(window->Open(owner, centred)) << window->BuildError();
        window->ShowWindow(true);
    }
    skin::CControlUI* Find(std::string_view name) const {
        return window->PaintManager().FindControl(name);
    }
    std::string Text(std::string_view name) const { return Find(name)->GetText(); }
    void Click(skin::CControlUI* control) {
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->UserClick());
        // UserClick returns whether the control took the click; RunPending then runs what the
        // click posted.
        loop.RunPending();
    }
    // The window's own close request that follows runs with the next RunPending.
    void Updater(UpdaterEvent event, int value = 0) {
        // Sent, not posted: the window has handled the event when this returns, so the checks that
        // follow need no RunPending.
        loop.SendMessage(window->GetHWND(), kUpdater, static_cast<skin::WPARAM>(event), value);
    }
    // Confirms the message box that a refusal opens, once its modal run has started.
    void AnswerMessageBox() {
        // The timer id lives in a shared pointer because it is known only after SetTimer returns,
        // and the callback needs it to kill itself after one firing.
        auto timer = std::make_shared<skin::TimerId>(0);
        *timer = loop.SetTimer(50, [this, timer] {
            loop.KillTimer(*timer);
            // The box is found by its manager's name among all managers; one without a root is
            // skipped.
            for (skin::CPaintManagerUI* pm : skin::CPaintManagerUI::AllManagers()) {
                if (pm->GetName() == "MsgWnd" && pm->GetRoot() != nullptr)
                    pm->FindControl("confirm_btn")->UserClick();
            }
        });
    }

    const fs::path folder =
        fs::path(::testing::TempDir()) / ("korvan-settings-" + std::to_string(::getpid()));
    OwnerWnd owner;
    UpdateSession session;
    std::unique_ptr<CSettingsWnd> window;
};

TEST_F(SettingsWndTest, RowsShowTheirStateAsTheTableSays) {
    Open();
    ASSERT_EQ(window->RowCount(), 2);
    CUpdateInfoListItemUI& row = *window->Item(0);
    skin::CPaintManagerUI& pm = window->PaintManager();
    auto child = [&](const char* name) { return pm.FindSubControlByName(&row, name); };
    // Row 0 is the keyboard at 1.00; no revision is offered yet, so updateRev is hidden.
    EXPECT_EQ(child("OldRev")->GetText(), "1.00");
    EXPECT_EQ(child("check_name_select")->GetText(), "Keyboard");
    EXPECT_FALSE(child("updateRev")->IsVisible()) << "nothing offered";
    window->OfferRevision(0, "1.05");
    EXPECT_TRUE(child("updateRev")->IsVisible());
    EXPECT_EQ(child("updateRev")->GetText(), "1.05");

    struct Case {
        UpdateState state;
        const char* status;
        bool busy, ok, checkEnabled, dimmed;
    };
    // Each state sets the status text, the busy spinner (shown and running together), the done
    // mark, and whether the row's check can be ticked. A disabled check also shows whether its
    // text is dimmed.
    const Case cases[] = {
        {UpdateState::NeedUpdate, "Update available", false, false, true, false},
        {UpdateState::NeedUpdateToo, "Update available", false, false, true, false},
        {UpdateState::DownloadWait, "Waiting to download", false, false, false, false},
        {UpdateState::Downloading, "Downloading", true, false, false, false},
        {UpdateState::Downloaded, "Downloaded", false, true, false, false},
        {UpdateState::Installing, "Installing", true, false, false, false},
        {UpdateState::Installed, "Updated", false, false, false, true},
        {UpdateState::Failed, "Update failed", false, false, true, false},
        {UpdateState::Latest, "Up to date", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        window->SetRowState(0, c.state);
        EXPECT_EQ(row.State(), c.state);
        EXPECT_EQ(child("update_status_text")->GetText(), c.status);
        auto* busy = dynamic_cast<skin::CBusyIndicatorUI*>(child("update_status_ing"));
        EXPECT_EQ(busy->IsVisible(), c.busy);
        EXPECT_EQ(busy->IsRunning(), c.busy);
        EXPECT_EQ(child("update_status_ok")->IsVisible(), c.ok);
        skin::CControlUI* check = child("check_name_select");
        EXPECT_EQ(check->IsEnabled(), c.checkEnabled);
        if (!c.checkEnabled) {
            // Dimmed means the disabled text colour is the row's own dimmed colour; in this table
            // only Installed and Latest use it.
            EXPECT_EQ(check->GetColors().disabledText == CUpdateInfoListItemUI::kDimmedTextColor,
                      c.dimmed);
        }
    }
    // Without an updater the page says where updates come from, without a spinner.
    EXPECT_EQ(window->PageStatus(), UpdatePageStatus::FromPackages);
    EXPECT_EQ(Text("Update_Status_text"),
              "Updates for the program and the devices’ firmware come with your system’s "
              "packages.");
    EXPECT_FALSE(Find("update_status_ring")->IsVisible());
    EXPECT_FALSE(Find("update_fw_and_ap")->IsVisible()) << "nothing ticked, nothing to start";
}

TEST_F(SettingsWndTest, ClosingIsRefusedWhileARowIsUnderWay) {
    Open();
    // Row 1 is the program's row, and each of these four states counts as under way.
    for (UpdateState busy : {UpdateState::DownloadWait, UpdateState::Downloading,
                             UpdateState::Downloaded, UpdateState::Installing}) {
        SCOPED_TRACE(static_cast<int>(busy));
        window->SetRowState(1, busy);
        // Set up before the click, since the refusal's box runs modally inside it and the timer
        // confirms it.
        AnswerMessageBox();
        Click(Find("closebtn"));
        EXPECT_TRUE(window->IsWindow()) << "refused";
        window->Close(0);  // asked by the window itself: refused without a word
        loop.RunPending();
        EXPECT_TRUE(window->IsWindow());
    }
    // Finished or failed rows no longer block closing.
    for (UpdateState done : {UpdateState::Installed, UpdateState::Failed, UpdateState::Latest}) {
        window->SetRowState(1, done);
        EXPECT_TRUE(window->MayClose()) << static_cast<int>(done);
    }
    Click(Find("closebtn"));
    EXPECT_FALSE(window->IsWindow());
}

TEST_F(SettingsWndTest, TheRefusalSaysWhatToDo) {
    Open();
    window->SetRowState(0, UpdateState::Installing);
    std::string said;
    // Collects the refusal box's title and text joined by " / ", then confirms it so the modal run
    // ends.
    auto timer = std::make_shared<skin::TimerId>(0);
    *timer = loop.SetTimer(50, [&, timer] {
        loop.KillTimer(*timer);
        for (skin::CPaintManagerUI* pm : skin::CPaintManagerUI::AllManagers()) {
            if (pm->GetName() != "MsgWnd" || pm->GetRoot() == nullptr) continue;
            said = pm->FindControl("MessageTitle")->GetText() + " / " +
                   pm->FindControl("MessageText")->GetText();
            pm->FindControl("confirm_btn")->UserClick();
        }
    });
    Click(Find("closebtn"));
    EXPECT_EQ(said,
              "An update is under way / Wait until the update has finished, then close the "
              "window.");
}

TEST_F(SettingsWndTest, AnUpdateRunFollowsTheUpdatersMessages) {
    Open();
    for (int row : {0, 1}) {
        window->OfferRevision(row, row == 0 ? "1.05" : "1.1.0");
        window->SetRowState(row, UpdateState::NeedUpdate);
    }
    skin::CPaintManagerUI& pm = window->PaintManager();
    auto check = [&](int row) {
        return pm.FindSubControlByName(window->Item(row), "check_name_select");
    };
    // Ticking a row shows and enables the start button, and unticking hides it again; the third
    // click ticks it once more for the run.
    Click(check(0));
    EXPECT_TRUE(window->Item(0)->IsTicked());
    EXPECT_TRUE(Find("update_fw_and_ap")->IsVisible());
    EXPECT_TRUE(Find("update_fw_and_ap")->IsEnabled());
    Click(check(0));
    EXPECT_FALSE(Find("update_fw_and_ap")->IsVisible()) << "unticked again";
    Click(check(0));

    auto* pages = dynamic_cast<skin::CTabLayoutUI*>(Find("get_update_tab_layout"));
    // The start button moves to page 1. Its OK button goes back to page 0 and starts a run with
    // only the ticked row, which waits to download.
    Click(Find("update_fw_and_ap"));
    EXPECT_EQ(pages->GetCurSel(), 1);
    Click(Find("update_OK_btn"));
    EXPECT_EQ(pages->GetCurSel(), 0);
    EXPECT_EQ(window->Item(0)->State(), UpdateState::DownloadWait);
    EXPECT_EQ(window->Item(1)->State(), UpdateState::NeedUpdate);
    EXPECT_FALSE(check(1)->IsEnabled()) << "not part of this run";
    EXPECT_FALSE(Find("update_fw_and_ap")->IsEnabled());
    EXPECT_TRUE(session.running);

    // The updater's counterpart moves the row; its progress shows.
    window->SetRowState(0, UpdateState::Downloading);
    // Progress 40 shows as 40% in row 0 once the posted work has run.
    Updater(UpdaterEvent::Progress, 40);
    loop.RunPending();
    EXPECT_EQ(pm.FindSubControlByName(window->Item(0), "update_progress_value")->GetText(), "40%");
    EXPECT_TRUE(window->IsWindow()) << "its own close is refused while the row downloads";
    window->SetRowState(0, UpdateState::Installing);
    // An error fails the row at once and records -1 as the session's result.
    Updater(UpdaterEvent::Error);
    EXPECT_EQ(window->Item(0)->State(), UpdateState::Failed);
    EXPECT_EQ(session.result, -1);
    loop.RunPending();
    EXPECT_FALSE(window->IsWindow()) << "nothing under way: the window closes itself";

    // Again, to the end: the row takes the new revision and the page says all is up to date.
    Open();
    // In the second run, a row failure also ends in Failed, and the window closes once pending
    // work runs.
    window->OfferRevision(0, "1.05");
    window->SetRowState(0, UpdateState::NeedUpdate);
    Click(window->PaintManager().FindSubControlByName(window->Item(0), "check_name_select"));
    Click(Find("update_fw_and_ap"));
    Click(Find("update_OK_btn"));
    window->SetRowState(0, UpdateState::Installing);
    Updater(UpdaterEvent::RowFailed);
    EXPECT_EQ(window->Item(0)->State(), UpdateState::Failed) << "a failure never stays busy";
    loop.RunPending();
    EXPECT_FALSE(window->IsWindow());

    Open();
    window->OfferRevision(0, "1.05");
    window->SetRowState(0, UpdateState::NeedUpdate);
    skin::CPaintManagerUI& again = window->PaintManager();
    Click(again.FindSubControlByName(window->Item(0), "check_name_select"));
    Click(Find("update_fw_and_ap"));
    Click(Find("update_OK_btn"));
    window->SetRowState(0, UpdateState::Installing);
    // Cleared so the one badge-cleared message the finished run sends can be counted.
    owner.received.clear();
    CUpdateInfoListItemUI* row = window->Item(0);
    // A finished row turns Installed, loses its tick and takes the offered 1.05 as its current
    // revision. With nothing left, the page says all is up to date, the result is 0 and the
    // session stops.
    Updater(UpdaterEvent::RowFinished);
    EXPECT_EQ(row->State(), UpdateState::Installed);
    EXPECT_FALSE(row->IsTicked());
    EXPECT_EQ(again.FindSubControlByName(row, "OldRev")->GetText(), "1.05");
    EXPECT_FALSE(again.FindSubControlByName(row, "updateRev")->IsVisible());
    EXPECT_EQ(window->PageStatus(), UpdatePageStatus::UpToDate);
    EXPECT_EQ(Text("Update_Status_text"), "Everything is up to date. Last update: 2026-12-14");
    EXPECT_EQ(session.result, 0);
    EXPECT_FALSE(session.running);
    ASSERT_EQ(owner.received.size(), 1u);
    EXPECT_EQ(owner.received[0].first, kMsgUpdateBadgeCleared);
    loop.RunPending();
    EXPECT_FALSE(window->IsWindow());
}

TEST_F(SettingsWndTest, PlacedBesideTheMainWindowAtItsDpi) {
    struct Case {
        int ownerDpi;
        bool centred;
        int dpi;
        bool error;
    };
    // At 110 DPI the window falls back to 96 and logs the DPI error; the other cases take the
    // owner's DPI.
    for (const Case c : {Case{96, false, 96, false}, Case{144, false, 144, false},
                         Case{96, true, 96, false}, Case{110, false, 96, true}}) {
        SCOPED_TRACE(c.ownerDpi);
        platform::ScopedDebugCapture debug;
        owner.PaintManager().SetDPI(c.ownerDpi);
        Open(c.centred);
        EXPECT_EQ(window->PaintManager().GetDPI(), c.dpi);
        EXPECT_EQ(debug.Contains("SET_WND DPI SET ERROR"), c.error);
        const skin::Rect r = window->GetRect();
        // 630 x 572 scaled, for example 945 x 858 at 144.
        EXPECT_EQ(r.Width(), 630 * c.dpi / 96);
        EXPECT_EQ(r.Height(), 572 * c.dpi / 96);
        if (!c.centred) {
            // Beside the owner, the right edge sits 30 in from the owner's right and the top 60
            // below its top, both scaled, so 45 and 90 at 144.
            EXPECT_EQ(r.right, owner.GetRect().right - 30 * c.dpi / 96);
            EXPECT_EQ(r.top, owner.GetRect().top + 60 * c.dpi / 96);
        } else {
            const skin::Rect monitor = skin::MonitorRectOf(window.get());
            // When centred, the space left and right on the monitor is equal.
            EXPECT_EQ(r.left - monitor.left, monitor.right - r.right);
        }
        window->DestroyWindow();
    }
}

TEST_F(SettingsWndTest, TheAudioLineSaysWhetherTheCaptureProgramCanStart) {
    const struct {
        AudioCaptureStatus status;
        bool shown;
        const char* text;
    } cases[] = {
        {AudioCaptureStatus::None, false, ""},
        {AudioCaptureStatus::Ready, true,
         "The audio capture program starts when a light mode follows the sound."},
        {AudioCaptureStatus::CannotStart, true,
         "The audio capture program cannot start, so the lighting cannot follow the sound."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        Open(true, c.status);
        // With None, the audio line is hidden and its text is not checked.
        EXPECT_EQ(Find("set_audio_layout")->IsVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(Text("audio_capture_status_text"), c.text);
        }
        window->DestroyWindow();
    }
}

// ---- through the main window ----

class ShellTest : public test::SkinStateTest {
  protected:
    ShellTest() {
        // Windows here run on the virtual loop, whose timers the tests fire by advancing it or by
        // running pending work.
        skin::CPaintManagerUI::SetMessageLoop(&loop);
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(DataDir() / "skin");
        EXPECT_TRUE(resources.LoadResource("res.xml"));
        ids = RegisterAppMessages();
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~ShellTest() override {
        // The window goes before the folder that holds its files.
        window.reset();
        fs::remove_all(folder);
    }

    // The program's start with its user folder in `folder` (a restart when already running).
    void Start() {
        if (window) {
            window->DestroyWindow();
            window.reset();
            loop.Run();  // the old window ended the loop: take that back, as a new process would
        }
        // Clears a custom picture an earlier start registered, so each start reads the choice from
        // the stored settings alone.
        skin::CResourceManager::GetInstance().SetUserImage(kCustomBackground, {});
        MainWndServices services;
        services.messenger = &messenger;
        services.trayAvailable = [] { return true; };
        // Shipped data comes from DataDir; the user's data and config live under the test folder,
        // where main.ini and the copied picture are looked for.
        services.devices.folders =
            std::make_shared<platform::FixedFolders>(DataDir(), folder / "data", folder / "config");
        services.languageList = DataDir() / "DefaultData/Language.config";
        services.settingsFile = folder / "config/settings.json";
        services.fileDialog = &dialog;
        services.audioLink = audioLink;
        // The ids were registered once in the constructor and are shared by every start.
        window = std::make_unique<CMainWnd>(ids, std::move(services));
        ASSERT_NE(window->Create(0, CMainWnd::kTitle, 0x96CA0000, 0, 0, 0, 800, 572), 0u)
            << window->BuildError();
        // Advances the virtual clock by 200 so the timers due during start-up run before the test
        // goes on.
        loop.AdvanceBy(200);
    }
    skin::CPaintManagerUI* Open(std::string_view className) const {
        // The first manager of that name with a root counts as the open window.
        for (skin::CPaintManagerUI* pm : skin::CPaintManagerUI::AllManagers())
            if (pm->GetName() == className && pm->GetRoot() != nullptr) return pm;
        return nullptr;
    }
    // Runs `user` on a modal window shortly after its run has started.
    void WhileOpen(std::string_view className, std::function<void(skin::CPaintManagerUI&)> user) {
        // The timer fires 50 after being set, inside the modal run the caller starts next, and
        // kills itself through its shared id. className is held as a view, so the string must
        // outlive the firing.
        auto timer = std::make_shared<skin::TimerId>(0);
        *timer = loop.SetTimer(50, [this, timer, className, user = std::move(user)] {
            loop.KillTimer(*timer);
            skin::CPaintManagerUI* pm = Open(className);
            ASSERT_NE(pm, nullptr) << className;
            user(*pm);
        });
    }
    skin::CControlUI* Root() const { return window->FindControl("root"); }
    std::string Ini(const char* key) const {
        // The value of one key in the SKINIMAGE section of the data folder's main.ini, or empty
        // when missing.
        return storage::IniFile::Read(folder / "data/main.ini").Get("SKINIMAGE", key).value_or("");
    }
    // The skin popup's buttons of one name, in layout order.
    std::vector<skin::CControlUI*> Buttons(std::string_view name) const {
        std::vector<skin::CControlUI*> found;
        skin::CPaintManagerUI* pm = Open("UISkinFrame");
        if (pm == nullptr) return found;
        // The finder returns false for every control, so the whole tree is walked and each match
        // collected in layout order.
        pm->GetRoot()->FindControl([&](skin::CControlUI& c) {
            if (c.GetName() == name) found.push_back(&c);
            return false;
        });
        return found;
    }
    void ClickInPopup(skin::CControlUI* button) {
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->UserClick());
        // Runs the work the click posted before the test checks its effects.
        loop.RunPending();
    }

    const fs::path folder =
        fs::path(::testing::TempDir()) / ("korvan-shell-" + std::to_string(::getpid()));
    skin::VirtualMessageLoop loop;
    AppMessageIds ids;
    test::RecordingMessenger messenger;
    AnsweringFileDialog dialog;
    AudioLinkFactory audioLink;
    std::unique_ptr<CMainWnd> window;
};

TEST_F(ShellTest, SkinChoicesPersistAcrossARestart) {
    Start();
    EXPECT_EQ(Root()->GetBkImage(), "file='common/background.png'") << "nothing chosen yet";

    window->OpenSkinPopup();
    ASSERT_NE(Open("UISkinFrame"), nullptr);
    // The popup hangs below the skin button with their right edges aligned, in screen coordinates.
    const skin::Rect anchor = window->ClientToScreen(window->FindControl("skinbtn")->GetPos());
    EXPECT_EQ(window->Shell().SkinPopup()->GetRect().right, anchor.right);
    EXPECT_EQ(window->Shell().SkinPopup()->GetRect().top, anchor.bottom);
    // The second image button picks the bg_ember picture, and FLAGS 1 and its path are stored.
    ClickInPopup(Buttons("skin_image_btn").at(1));
    EXPECT_EQ(Root()->GetBkImage(), "file='common/skin/bg_ember.png'");
    // Choosing a picture clears any background colour.
    EXPECT_EQ(Root()->GetBkColor(), 0u);
    EXPECT_EQ(Ini("FLAGS"), "1");
    EXPECT_EQ(Ini("IMAGE"), "common/skin/bg_ember.png");
    Start();
    EXPECT_EQ(Root()->GetBkImage(), "file='common/skin/bg_ember.png'") << "kept";

    window->OpenSkinPopup();
    ClickInPopup(Open("UISkinFrame")->FindControl("skin_color"));
    // The third colour button sets a plain background colour and drops the picture.
    ClickInPopup(Buttons("skin_color_btn").at(2));
    EXPECT_EQ(Root()->GetBkColor(), 0xFF0F1F1Au);
    EXPECT_EQ(Root()->GetBkImage(), "");
    Start();
    EXPECT_EQ(Root()->GetBkColor(), 0xFF0F1F1Au) << "kept";
    EXPECT_EQ(Root()->GetBkImage(), "");

    // The user's own picture: only its checked copy is used, and kept.
    const fs::path picture = folder / "holiday.png";
    WriteFile(picture, PngBytes(1920, 1080));
    dialog.answer = picture;
    window->OpenSkinPopup();
    ClickInPopup(Open("UISkinFrame")->FindControl("skin_Custom"));
    // The dialog was asked with the custom picture filter; the chosen file is copied into the data
    // folder and shown under the custom_background name.
    EXPECT_EQ(dialog.filters.back(), kCustomPictureFilter);
    EXPECT_EQ(Root()->GetBkImage(), "file='custom_background'");
    const auto copy = skin::CResourceManager::GetInstance().GetUserImage(kCustomBackground);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent_path(), folder / "data");
    fs::remove(picture);  // the original may go away
    Start();
    EXPECT_EQ(Root()->GetBkImage(), "file='custom_background'") << "kept";
    // After a restart the same copy is registered, though the original file is gone.
    EXPECT_EQ(skin::CResourceManager::GetInstance().GetUserImage(kCustomBackground), copy);

    // A file that is no picture is refused with a word, and nothing changes.
    WriteFile(picture, "#!/bin/sh\nrm -rf ~\n");
    window->OpenSkinPopup();
    std::string said;
    // Set before the click because the refusal's box runs modally inside it.
    WhileOpen("MsgWnd", [&](skin::CPaintManagerUI& box) {
        said = box.FindControl("MessageText")->GetText();
        box.FindControl("confirm_btn")->UserClick();
    });
    ClickInPopup(Open("UISkinFrame")->FindControl("skin_Custom"));
    EXPECT_NE(said.find("PNG or JPEG"), std::string::npos) << said;
    EXPECT_EQ(Root()->GetBkImage(), "file='custom_background'");

    // The reset, and a stored choice that no longer holds, give the shipped picture.
    ClickInPopup(Open("UISkinFrame")->FindControl("skin_reset"));
    // The reset stores FLAGS 0 and the shipped picture's path.
    EXPECT_EQ(Ini("FLAGS"), "0");
    EXPECT_EQ(Ini("IMAGE"), "common/background.png");
    storage::IniFile ini = storage::IniFile::Read(folder / "data/main.ini");
    ini.Set("SKINIMAGE", "FLAGS", "1");
    // With FLAGS 1 and this IMAGE value, the next start does not use the stored path and shows the
    // shipped background.
    ini.Set("SKINIMAGE", "IMAGE", "../../../etc/passwd");
    ASSERT_TRUE(ini.Write(folder / "data/main.ini"));
    Start();
    EXPECT_EQ(Root()->GetBkImage(), "file='common/background.png'");
}

TEST_F(ShellTest, TheSkinPopupGoesWhenItLosesTheFocus) {
    Start();
    struct Case {
        const char* what;
        skin::UINT message;
        skin::WPARAM wParam;
    };
    // Losing activation (wParam 0) and Escape both close the popup once pending work runs.
    for (const Case c : {Case{"focus lost", skin::msg::kActivate, 0},
                         Case{"escape", skin::msg::kKeyDown, skin::vk::kEscape}}) {
        window->OpenSkinPopup();
        CSkinPopup* popup = window->Shell().SkinPopup();
        ASSERT_NE(popup, nullptr) << c.what;
        loop.SendMessage(popup->GetHWND(), c.message, c.wParam);
        loop.RunPending();
        EXPECT_EQ(window->Shell().SkinPopup(), nullptr) << c.what;
    }
    window->OpenSkinPopup();
    // Opening the popup while it is open closes it instead.
    window->OpenSkinPopup();  // the skin button again
    loop.RunPending();
    EXPECT_EQ(window->Shell().SkinPopup(), nullptr);
}

TEST_F(ShellTest, TheLanguageComboSwitchesTheProgramsLanguage) {
    Start();
    ASSERT_NE(window->Language(), nullptr);
    const int before = window->Language()->Current();
    // The other of the two languages, whichever one is stored.
    const int other = before == 0 ? 1 : 0;
    std::string titleAfter;
    int shownIndex = -1;
    // Registered before the settings window opens, since that window runs modally inside
    // SendMessage.
    WhileOpen("SetWnd", [&](skin::CPaintManagerUI& settings) {
        auto* combo = dynamic_cast<skin::CComboUI*>(settings.FindControl("Language_combox_info"));
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->GetCount(), 2);
        shownIndex = combo->GetCurSel();
        EXPECT_TRUE(combo->UserSelect(other));
        titleAfter = settings.FindControl("set_title")->GetText();
        settings.FindControl("closebtn")->UserClick();
    });
    window->SendMessage(kMsgOpenSettings);  // also from the tray menu: centred
    // The combo showed the language in use; picking the other one switches the program's language
    // and retitles the open window.
    EXPECT_EQ(shownIndex, before);
    EXPECT_EQ(window->Language()->Current(), other);
    EXPECT_EQ(titleAfter, other == 0 ? "Settings" : "设置") << "the open window follows";
    EXPECT_EQ(window->Shell().Settings(), nullptr) << "closed";
    // Opening the settings window wrote the update-time file into the data folder.
    EXPECT_TRUE(fs::exists(folder / "data" / kUpdateTimeFileName));
}

TEST_F(ShellTest, TheUpdatersMessagesReachTheOpenSettingsWindow) {
    Start();
    // The updater message must have been registered to a nonzero number.
    ASSERT_NE(ids.updater, 0u);
    window->SendMessage(ids.updater, 4, 10);  // nobody to hear it: dropped
    bool heard = false;
    WhileOpen("SetWnd", [&](skin::CPaintManagerUI&) {
        // A progress report on a page with nothing under way: the window closes itself.
        loop.PostMessage(window->GetHWND(), ids.updater,
                         static_cast<skin::WPARAM>(UpdaterEvent::Progress), 10);
        heard = true;
    });
    // OpenSettingsWindow runs the window modally. The posted progress report ends it, since no row
    // is under way, and the call returns with the settings window gone.
    window->OpenSettingsWindow();
    EXPECT_TRUE(heard);
    EXPECT_EQ(window->Shell().Settings(), nullptr);
}

TEST_F(ShellTest, TheSettingsWindowSaysWhenTheAudioCaptureProgramCannotStart) {
    audiolight::test::TempDir bus;
    // The audio link is built over a temp bus folder with a fake channel and a fake process whose
    // launch fails, so the settings window reports CannotStart.
    audioLink = [&bus](skin::IMessageLoop& loop, audiolight::IAudioLightTargets& targets) {
        audiolight::AudioLinkConfig config;
        config.busFolder = bus.Path();
        config.channel = std::make_unique<audiolight::test::FakeChannel>();
        auto process = std::make_unique<audiolight::test::FakeProcess>();
        process->launchWorks = false;
        config.process = std::move(process);
        config.userStyleFile = bus.Path() / "AudioFile.json";
        config.timing = {std::chrono::hours(1), std::chrono::milliseconds(0)};
        return std::make_unique<audiolight::AudioCaptureLink>(loop, targets, std::move(config));
    };
    Start();
    std::string said;
    bool shown = false;
    WhileOpen("SetWnd", [&](skin::CPaintManagerUI& settings) {
        shown = settings.FindControl("set_audio_layout")->IsVisible();
        said = settings.FindControl("audio_capture_status_text")->GetText();
        settings.FindControl("closebtn")->UserClick();
    });
    window->OpenSettingsWindow();
    EXPECT_TRUE(shown);
    EXPECT_EQ(said,
              "The audio capture program cannot start, so the lighting cannot follow the sound.");
    window.reset();  // before the folder goes
}

TEST_F(ShellTest, AboutShowsTheVersion) {
    Start();
    // The version is read from the program's row of the update table.
    const std::string version = window->Shell().Updates().Application().installedText;
    // The installed version must parse to a nonzero number, which empty or suffixed text would
    // not.
    EXPECT_GT(ApplicationVersionNumber(version), 0u) << version;
    std::string shown;
    WhileOpen("AboutWnd", [&](skin::CPaintManagerUI& about) {
        shown = about.FindControl("software_ver_label")->GetText();
        about.FindControl("about_ok_btn")->UserClick();
    });
    window->OpenAbout();
    // software_rev_text must translate in the loaded language.
    const auto prefix = skin::CResourceManager::GetInstance().Translate("software_rev_text");
    ASSERT_TRUE(prefix);
    // The about label is the translated prefix followed directly by the version.
    EXPECT_EQ(shown, *prefix + version);
}

}  // namespace
}  // namespace korvan::app
