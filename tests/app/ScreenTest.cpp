// The main window on Qt's offscreen screen: pictures of it at both DPIs for people to look at,
// and the title-bar buttons driven through the real widget.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "../skin/qt/ScreenContrast.h"
#include "AppTestSupport.h"
#include "app/AboutWnd.h"
#include "app/ColorSelectWnd.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/PrivateFonts.h"
#include "app/SettingsWnd.h"
#include "app/SkinPopup.h"
#include "app/qt/QtFontRegistry.h"
#include "panels/KeySetControl.h"
#include "skin/Containers.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/Menu.h"
#include "skin/qt/QtFileDialog.h"
#include "skin/qt/QtMessageLoop.h"
#include "skin/qt/QtWindowBackend.h"
#include "skin/qt/SkinGeometry.h"
#include "skin/qt/SkinPainter.h"
#include "skin/qt/SkinToolTip.h"

namespace korvan::app {
namespace {

// Creates one QApplication for the whole test process and never deletes it. The platform variable
// is set before construction because Qt picks its platform plugin then. argc and argv are static
// because QApplication keeps referring to them for its lifetime.
QApplication& App() {
    static int argc = 1;
    static char name[] = "app_screen_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

using skin::qt::test::Contrast;
using skin::qt::test::MostCommon;

// Reads a control's custom colour attribute by name, empty when the control has none; callers then
// fall back to the hot colour or the normal ink.
std::optional<skin::Color> StateColor(const skin::CControlUI& control, std::string_view name) {
    return skin::qt::CustomColor(control, name);
}

// Every control of the tree showing a text.
void CollectTexts(skin::CControlUI& control, std::vector<skin::CLabelUI*>& out) {
    // An invisible control hides its whole subtree, so nothing under it is collected.
    if (!control.IsVisible()) return;
    // Labels with empty text are left out, as they show nothing to judge.
    if (auto* label = dynamic_cast<skin::CLabelUI*>(&control); label && !label->GetText().empty())
        out.push_back(label);
    // A closed combo shows its items only through its own text.
    if (control.IsClass("Combo")) return;
    // Children are visited in index order, so the list follows the tree depth first.
    if (auto* box = dynamic_cast<skin::CContainerUI*>(&control)) {
        for (int i = 0; i < box->GetCount(); ++i) CollectTexts(*box->GetItemAt(i), out);
    }
}

class ScreenTest : public test::SkinStateTest {
  protected:
    // The message loop and window backend are installed before any window is created. The skin
    // resources and private fonts are loaded before the main window builds its layout from them.
    ScreenTest() {
        App();
        loop = std::make_unique<skin::qt::QtMessageLoop>();
        skin::CPaintManagerUI::SetMessageLoop(loop.get());
        skin::SetWindowBackend(&backend);
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(DataDir() / "skin");
        EXPECT_TRUE(resources.LoadResource("res.xml"));
        fonts = std::make_unique<PrivateFonts>(registry, DataDir());
        window = std::make_unique<CMainWnd>(
            RegisterAppMessages(),
            MainWndServices{.messenger = &messenger, .trayAvailable = [] { return true; }});
        // Create returns 0 on failure, and BuildError then says why.
        EXPECT_NE(window->Create(0, CMainWnd::kTitle, 0x96CA0000, 0, 0, 0, 800, 572), 0u)
            << window->BuildError();
        window->CenterWindow();
        // Initialisation ends with the first placement (1000 x 640 on the offscreen screen).
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->GetRect().Width() == 1000; }, 5000));
        Settle();
    }
    // Teardown runs in reverse. The window goes first, and its pending events are settled while
    // the loop and backend still exist. Then both are unhooked and freed. Qt objects scheduled for
    // deferred deletion are deleted last, so none outlive the test.
    ~ScreenTest() override {
        if (window->IsWindow()) window->DestroyWindow();
        window.reset();
        Settle();
        skin::SetWindowBackend(nullptr);
        skin::CPaintManagerUI::SetMessageLoop(nullptr);
        loop.reset();
        fonts.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Five passes, so that events posted while handling earlier ones are also handled before the
    // next check.
    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void Click(std::string_view name) {
        skin::CControlUI* control = window->FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        QWidget* widget = skin::qt::WidgetOfWindow(*window);
        ASSERT_NE(widget, nullptr);
        // A real mouse click on the window's widget at the control's centre, so the click goes
        // through Qt's input handling rather than calling the control directly.
        QTest::mouseClick(widget, Qt::LeftButton, {}, skin::qt::ControlCenter(*control));
        Settle();
    }

    // Text the size of this skin's needs 4.5:1 against what is behind it, in every state it can
    // be seen in (normal, hovered, pressed, disabled).
    void ExpectReadableTexts(skin::WindowImplBase& shown, std::size_t atLeast) {
        constexpr double kMinimum = 4.5;
        skin::qt::WindowHost* host = backend.HostOf(shown);
        ASSERT_NE(host, nullptr);
        host->EnsureLayout();
        const int dpi = shown.PaintManager().GetDPI();
        skin::CControlUI* root = shown.PaintManager().GetRoot();
        const skin::Size client = shown.PaintManager().GetClientSize();
        // Paints the whole window over a black image with the given paint state; only the area of
        // one text is examined afterwards.
        auto render = [&](const skin::qt::PaintState& state) {
            QImage image(client.cx, client.cy, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            backend.Painter().PaintWindow(painter, *root, state, image.rect(), image.rect());
            return image;
        };
        std::vector<skin::CLabelUI*> texts;
        CollectTexts(*root, texts);
        // With fewer texts than expected the per-text checks below are skipped and the test fails
        // here.
        ASSERT_GE(texts.size(), atLeast);
        for (skin::CLabelUI* text : texts) {
            skin::qt::PaintState normal = host->MakePaintState(dpi);
            // No control counts as hovered or pressed, so the normal state is what is painted,
            // whatever the mouse last did.
            normal.hot = normal.pushed = nullptr;
            const skin::Colors& colors = text->GetColors();
            // A colour whose top byte is zero counts as unset and falls back to the paint state's
            // default. For example, a label with no text colour is judged in defaultTextColor.
            skin::Color ink = (colors.text >> 24) != 0 ? colors.text : normal.defaultTextColor;
            skin::Color disabled = (colors.disabledText >> 24) != 0
                                       ? colors.disabledText
                                       : normal.defaultDisabledTextColor;
            QRect area = skin::qt::ToQRect(text->GetPos());
            // The background is taken as the most common colour inside the text's rectangle of the
            // rendered image.
            EXPECT_GE(Contrast(ink, MostCommon(render(normal), area)), kMinimum)
                << text->GetName() << " normal";
            // The disabled state is judged on a fresh render, and the label is enabled again
            // straight after, so later checks see it as it was.
            text->SetEnabled(false);
            EXPECT_GE(Contrast(disabled, MostCommon(render(normal), area)), kMinimum)
                << text->GetName() << " disabled";
            text->SetEnabled(true);
            // Hover and press colours are checked only for buttons that accept input; other texts
            // are judged in the normal and disabled states only.
            if (!text->AcceptsUserInput() || !text->IsClass("Button")) continue;
            skin::qt::PaintState hot = normal;
            hot.hot = text;
            EXPECT_GE(Contrast(StateColor(*text, "hottextcolor").value_or(ink),
                               MostCommon(render(hot), area)),
                      kMinimum)
                << text->GetName() << " hot";
            hot.pushed = text;
            // A pressed button without its own pressed colour falls back to the hot colour, then
            // to its normal ink.
            EXPECT_GE(Contrast(StateColor(*text, "pushedtextcolor")
                                   .value_or(StateColor(*text, "hottextcolor").value_or(ink)),
                               MostCommon(render(hot), area)),
                      kMinimum)
                << text->GetName() << " pushed";
        }
        // The tooltip is judged from the colours the root declares, not from a rendered picture.
        const skin::qt::ToolTipLook tip = skin::qt::ReadToolTipLook(*root);
        EXPECT_GE(Contrast(tip.text, tip.bk), kMinimum) << "tooltip";
    }

    // Pictures go under the build tree and are kept after the test for people to look at.
    static std::filesystem::path ShotFolder() {
        auto folder = std::filesystem::path(KORVAN_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        return folder;
    }

    std::unique_ptr<skin::qt::QtMessageLoop> loop;
    skin::qt::QtWindowBackend backend;
    QtFontRegistry registry;
    std::unique_ptr<PrivateFonts> fonts;
    test::RecordingMessenger messenger;
    std::unique_ptr<CMainWnd> window;
};

TEST_F(ScreenTest, EveryShippedFontLoadsPrivately) {
    std::size_t shipped = 0;
    // Only fonts present in the data folder count, so a checkout without some font files still
    // passes if every present one loads.
    for (std::string_view file : kPrivateFontFiles) {
        if (std::filesystem::exists(DataDir() / file)) ++shipped;
    }
    EXPECT_EQ(fonts->LoadedCount(), shipped);
}

TEST_F(ScreenTest, WritesPicturesOfTheMainWindowAtBothDpis) {
    struct Case {
        const char* language;
        const char* suffix;
    };
    // Chinese pictures carry no suffix; English ones end in _en.
    for (const Case& c : {Case{"lan_cn.xml", ""}, Case{"lang/English.xml", "_en"}}) {
        ASSERT_TRUE(skin::CResourceManager::GetInstance().LoadLanguage(c.language));
        // Texts are reloaded after switching language so the controls already built show the new
        // strings.
        skin::CPaintManagerUI::ReloadAllTexts();
        for (int dpi : {96, 144}) {
            const auto file =
                ShotFolder() / ("main_window_" + std::to_string(dpi) + c.suffix + ".png");
            ASSERT_TRUE(skin::qt::SaveWindowPng(*window, dpi, file)) << file;
            QImage shot(QString::fromStdString(file.string()));
            // Picture size scales with DPI: 1000 x 640 at 96, and 1500 x 960 at 144.
            EXPECT_EQ(shot.width(), 1000 * dpi / 96);
            EXPECT_EQ(shot.height(), 640 * dpi / 96);
        }
    }
}

TEST_F(ScreenTest, WritesPicturesOfTheTrayMenu) {
    // A right-button-up on the tray icon opens the tray menu, which appears only after the loop
    // runs, hence the wait.
    window->SendMessage(skin::msg::kTrayIcon, CMainWnd::kIconResource, skin::msg::kRButtonUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->TrayMenu() != nullptr; }, 3000));
    for (int dpi : {96, 144}) {
        const auto file = ShotFolder() / ("tray_menu_" + std::to_string(dpi) + ".png");
        EXPECT_TRUE(skin::qt::SaveWindowPng(*window->TrayMenu(), dpi, file)) << file;
    }
}

TEST_F(ScreenTest, TitleBarButtonsWorkThroughTheWidget) {
    QWidget* widget = skin::qt::WidgetOfWindow(*window);
    ASSERT_NE(widget, nullptr);
    // The widget becomes visible only after the loop has run, so the clicks wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->isVisible(); }, 3000));
    Click("minbtn");
    // The restore below puts the window back before the close button is tried.
    EXPECT_EQ(window->GetShowState(), skin::ShowState::Minimized);
    window->SendMessage(skin::msg::kSysCommand, skin::msg::kScRestore);
    Settle();
    Click("closebtn");
    // Closing hides the window and its widget, but the window still exists.
    EXPECT_FALSE(window->IsVisible());
    EXPECT_TRUE(window->IsWindow());
    EXPECT_FALSE(widget->isVisible());
}

// The main window and the tray menu.
TEST_F(ScreenTest, EveryTextStandsOutFromItsBackground) {
    constexpr double kMinimum = 4.5;
    ASSERT_TRUE(skin::CResourceManager::GetInstance().LoadLanguage("lang/English.xml"));
    skin::CPaintManagerUI::ReloadAllTexts();
    // The notice's texts must be checked too: show it over the empty page.
    if (skin::CControlUI* notice = window->FindControl("No_device_Link")) notice->SetVisible(true);
    Settle();
    ExpectReadableTexts(*window, 6);
    const int dpi = window->PaintManager().GetDPI();
    skin::qt::WindowHost* host = backend.HostOf(*window);
    ASSERT_NE(host, nullptr);

    window->SendMessage(skin::msg::kTrayIcon, CMainWnd::kIconResource, skin::msg::kRButtonUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->TrayMenu() != nullptr; }, 3000));
    // The tray menu's root is a list, and its list info holds the per-state item colours.
    auto* menu = dynamic_cast<skin::CListBaseUI*>(window->TrayMenu()->PaintManager().GetRoot());
    ASSERT_NE(menu, nullptr);
    const skin::ListInfo& info = menu->GetListInfo();
    // Item colours fall back like texts do. An unset list background uses the menu's own
    // background, and an unset disabled colour uses the paint state's default.
    skin::Color menuBk = (info.bkColor >> 24) != 0 ? info.bkColor : menu->GetBkColor();
    skin::Color menuDisabled = (info.disabledTextColor >> 24) != 0
                                   ? info.disabledTextColor
                                   : host->MakePaintState(dpi).defaultDisabledTextColor;
    struct Pair {
        const char* what;
        skin::Color text;
        skin::Color bk;
    };
    // Menu colours are compared as declared, without rendering.
    for (const Pair& pair : {Pair{"item", info.textColor, menuBk},
                             Pair{"hot item", info.hotTextColor, info.hotBkColor},
                             Pair{"selected item", info.selectedTextColor, info.selectedBkColor},
                             Pair{"disabled item", menuDisabled, menuBk}}) {
        EXPECT_GE(Contrast(pair.text, pair.bk), kMinimum) << "tray menu " << pair.what;
    }
}

// The dialogs' modal runs on Qt's loop, answered by clicks on their widgets.
TEST_F(ScreenTest, DialogsAnswerClicksOnTheirWidgets) {
    // Clicks `name` in `dialog` once its widget is up, from inside the modal run.
    auto clickLater = [](skin::WindowImplBase& dialog, std::vector<std::string> names) {
        // A zero-delay timer fires only once ShowModal's own loop is running. The dialog is
        // captured by reference, which holds because ShowModal does not return before the clicks
        // end it. The names are copied into the timer.
        QTimer::singleShot(0, [&dialog, names] {
            QWidget* widget = skin::qt::WidgetOfWindow(dialog);
            ASSERT_NE(widget, nullptr);
            // Waiting spins the event loop until the dialog's widget is shown, for up to three
            // seconds.
            ASSERT_TRUE(QTest::qWaitFor([&] { return widget->isVisible(); }, 3000));
            for (const std::string& name : names) {
                skin::CControlUI* control = dialog.FindControl(name);
                ASSERT_NE(control, nullptr) << name;
                QTest::mouseClick(widget, Qt::LeftButton, {}, skin::qt::ControlCenter(*control));
            }
        });
    };
    // Cancel ends the modal run with 0 and confirm with 1; each time the main window must be
    // enabled again afterwards.
    for (const auto& [button, result] : {std::pair{"cancel_btn", 0u}, {"confirm_btn", 1u}}) {
        CMsgWnd box("msg_title_text", "msg_text_default", MsgMode::Confirm);
        ASSERT_TRUE(box.Open(window->PaintManager()));
        clickLater(box, {button});
        EXPECT_EQ(box.ShowModal(), result) << button;
        EXPECT_TRUE(window->IsEnabled());
    }
    const std::filesystem::path palette = ShotFolder() / "palette_clicks.config";
    // With no user palette file, the dialog starts from the shipped defaults.
    std::filesystem::remove(palette);
    CColorSelectWnd dialog(
        PaletteFiles{.user = palette,
                     .defaults = DataDir() / "DefaultData/color_option_info.config"},
        {});
    ASSERT_TRUE(dialog.Open(window->PaintManager()));
    clickLater(dialog, {"color_option_8", "okbtn"});
    EXPECT_EQ(dialog.ShowModal(), 1u);
    // Choice reports result 1 for the OK button, along with the colour of the clicked preset.
    EXPECT_EQ(dialog.Choice().result, 1);
    EXPECT_EQ(dialog.Choice().color, 0xFF0000FFu);  // the shipped ninth preset, blue
    std::filesystem::remove(palette);
}

// The message box in both modes and the palette dialog, at both DPIs and in both languages, and
// their texts against their backgrounds.
TEST_F(ScreenTest, WritesPicturesOfTheDialogsAndTheirTextsStandOut) {
    auto& resources = skin::CResourceManager::GetInstance();
    const std::filesystem::path palette = ShotFolder() / "palette.config";
    std::filesystem::remove(palette);
    for (const char* language : {"lang/English.xml", "lang/SimplifiedChinese.xml"}) {
        ASSERT_TRUE(resources.LoadLanguage(language));
        const std::string suffix =
            std::string(language).find("English") != std::string::npos ? "_en" : "_cn";
        for (int dpi : {96, 144}) {
            // The main window as the dialogs see it, at this DPI (the offscreen screen would
            // place the real one at 96).
            skin::CPaintManagerUI owner;
            // A separate paint manager on the main window's handle carries the DPI the dialogs
            // read, leaving the main window's own manager alone.
            owner.Init(window->GetHWND(), "MainWnd");
            owner.SetDPI(dpi);
            struct Box {
                const char* name;
                MsgMode mode;
            };
            for (const Box box :
                 {Box{"msg_notice", MsgMode::Notice}, Box{"msg_confirm", MsgMode::Confirm}}) {
                CMsgWnd msg("access_denied_title", "access_denied_text", box.mode);
                // Drawn without running the loop: the main window's own placement would put
                // every window back to the offscreen screen's DPI.
                ASSERT_TRUE(msg.Open(owner)) << msg.BuildError();
                const auto file = ShotFolder() / (std::string(box.name) + "_" +
                                                  std::to_string(dpi) + suffix + ".png");
                EXPECT_TRUE(skin::qt::SaveWindowPng(msg, dpi, file)) << file;
                // The message box is 440 wide at 96 DPI, so 660 at 144.
                EXPECT_EQ(QImage(QString::fromStdString(file.string())).width(), 440 * dpi / 96);
                // Contrast is checked once per language, at 144 DPI only.
                if (dpi == 144) ExpectReadableTexts(msg, 3);
                msg.DestroyWindow();
            }
            CColorSelectWnd dialog(
                PaletteFiles{.user = palette,
                             .defaults = DataDir() / "DefaultData/color_option_info.config"},
                {.offerSevenColor = true});
            ASSERT_TRUE(dialog.Open(owner)) << dialog.BuildError();
            const auto file = ShotFolder() / ("palette_" + std::to_string(dpi) + suffix + ".png");
            EXPECT_TRUE(skin::qt::SaveWindowPng(dialog, dpi, file)) << file;
            // The palette dialog is 540 wide at 96 DPI and 810 at 144.
            EXPECT_EQ(QImage(QString::fromStdString(file.string())).width(), 540 * dpi / 96);
            if (dpi == 144) ExpectReadableTexts(dialog, 10);
            dialog.DestroyWindow();
        }
    }
}

// The settings window, the skin popup and the about window, at both DPIs and in both languages,
// and their texts against their backgrounds.
TEST_F(ScreenTest, WritesPicturesOfTheShellWindowsAndTheirTextsStandOut) {
    auto& resources = skin::CResourceManager::GetInstance();
    const std::filesystem::path updateTime = ShotFolder() / "updatetime.config";
    // Versions are set for four devices, so the settings page has device rows ahead of the
    // program's row.
    UpdateTable table("1.0.3");
    table.SetDeviceVersion(catalog::Product::Keyboard, 0x0102);
    table.SetDeviceVersion(catalog::Product::Mouse, 0x0210);
    table.SetDeviceVersion(catalog::Product::MousePad, 0x0100);
    table.SetDeviceVersion(catalog::Product::Headset, 0x0311);
    UpdateSession session;
    for (const char* language : {"lang/English.xml", "lang/SimplifiedChinese.xml"}) {
        ASSERT_TRUE(resources.LoadLanguage(language));
        const std::string suffix =
            std::string(language).find("English") != std::string::npos ? "_en" : "_cn";
        for (int dpi : {96, 144}) {
            // Drawn without running the loop, which would place the main window back at the
            // offscreen screen's DPI.
            window->PaintManager().SetDPI(dpi);
            const std::string tail = std::to_string(dpi) + suffix + ".png";

            // The language index follows the suffix: 0 for English, 1 for Chinese.
            CSettingsWnd settings(SettingsWndParams{
                .languageIndex = suffix == "_en" ? 0 : 1,
                .languages = storage::ReadLanguages(DataDir() / "DefaultData/Language.config"),
                .rows = table.KnownRows(),
                .updateTimeFile = updateTime,
                .session = &session,
                // The longest audio line, so that the shot shows it fits.
                .audioCapture = AudioCaptureStatus::CannotStart});
            ASSERT_TRUE(settings.Open(*window, true)) << settings.BuildError();
            auto file = ShotFolder() / ("settings_" + tail);
            EXPECT_TRUE(skin::qt::SaveWindowPng(settings, dpi, file)) << file;
            // 630 wide at 96 DPI, 945 at 144.
            EXPECT_EQ(QImage(QString::fromStdString(file.string())).width(), 630 * dpi / 96);
            if (dpi == 144) ExpectReadableTexts(settings, 10);
            // As an updater would move the rows.
            settings.OfferRevision(0, "1.05");
            // Together with the states below, rows 0 to 3 show installed, downloading at 40
            // percent, downloaded and failed at once, with the page marked as updating.
            settings.OfferRevision(1, "2.20");
            settings.OfferRevision(2, "1.02");
            settings.SetRowState(0, UpdateState::Installed);
            settings.Item(0)->TakeNewRevision();
            settings.SetRowState(1, UpdateState::Downloading);
            settings.Item(1)->SetTicked(true);
            settings.Item(1)->SetProgress(40);
            settings.SetRowState(2, UpdateState::Downloaded);
            settings.Item(2)->SetTicked(true);
            settings.SetRowState(3, UpdateState::Failed);
            settings.SetPageStatus(UpdatePageStatus::Updating);
            file = ShotFolder() / ("settings_updating_" + tail);
            EXPECT_TRUE(skin::qt::SaveWindowPng(settings, dpi, file)) << file;
            if (dpi == 144) ExpectReadableTexts(settings, 10);
            settings.DestroyWindow();

            skin::qt::QtFileDialog files;  // never opened here; its button shows
            CSkinPopup popup(SkinPopupServices{.fileDialog = &files});
            // The popup opens anchored on the main window's title bar control.
            ASSERT_TRUE(popup.Open(*window, *window->FindControl("title_bar")))
                << popup.BuildError();
            file = ShotFolder() / ("skin_popup_" + tail);
            EXPECT_TRUE(skin::qt::SaveWindowPng(popup, dpi, file)) << file;
            if (dpi == 144) ExpectReadableTexts(popup, 4);
            // Clicking skin_color switches the popup's content; the second picture and its texts
            // (at least 3) are checked after it.
            popup.FindControl("skin_color")->UserClick();
            file = ShotFolder() / ("skin_popup_colours_" + tail);
            EXPECT_TRUE(skin::qt::SaveWindowPng(popup, dpi, file)) << file;
            if (dpi == 144) ExpectReadableTexts(popup, 3);
            popup.DestroyWindow();

            CAboutWnd about(table.Application().installedText);
            ASSERT_TRUE(about.Open(*window)) << about.BuildError();
            file = ShotFolder() / ("about_" + tail);
            EXPECT_TRUE(skin::qt::SaveWindowPng(about, dpi, file)) << file;
            // The about window is 800 wide at 96 DPI and 1200 at 144.
            EXPECT_EQ(QImage(QString::fromStdString(file.string())).width(), 800 * dpi / 96);
            if (dpi == 144) ExpectReadableTexts(about, 4);
            about.DestroyWindow();
        }
    }
    // Back to the offscreen screen's DPI before teardown.
    window->PaintManager().SetDPI(96);
    std::filesystem::remove(updateTime);
}

// The key assignment panel alone, in a window the width of a device page.
class KeySetShotWnd final : public skin::WindowImplBase {
  public:
    // The record and DPI are kept for InitWindow to use.
    KeySetShotWnd(storage::KeyRecord record, int dpi) : record_(record), dpi_(dpi) {}
    std::string_view GetWindowClassName() const override { return "KeySetShot"; }
    std::string GetSkinFile() override {
        return R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="904,270"><VerticalLayout bkcolor="#FF13161C" inset="0,12,0,12"><KeySetControlUI/></VerticalLayout></Window>)";
    }
    // Builds the panel from its own layout file for the one custom tag in the skin text; any other
    // name gives null.
    std::unique_ptr<skin::CControlUI> CreateControl(std::string_view name) override {
        if (name != "KeySetControlUI") return nullptr;
        skin::CDialogBuilder builder;
        return builder.Create("XML/CustomControlXML/KeySetControl.xml", this, &m_pm);
    }
    void InitWindow() override {
        auto* panel = dynamic_cast<panels::CKeySetControlUI*>(FindControl("KeySetControlItem"));
        // A failing ASSERT returns from InitWindow, leaving the panel unfilled and the test
        // failed.
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->BindControls());
        panel->SetDeviceKind(panels::CKeySetControlUI::kKeyboard);
        panel->SetMacroNames({"Reload", "Grenade", "Build wall"});
        panel->ResetControls();
        panel->ShowKeyRecord(record_, false);
        panel->SetButtonsEnabled(true);
        const skin::Size size = m_pm.GetInitSize();
        m_pm.SetDPI(dpi_);
        // The layout's initial size is scaled to the DPI: 904 x 270 becomes 1356 x 405 at 144.
        ResizeClient(size.cx * dpi_ / 96, size.cy * dpi_ / 96);
    }

  private:
    storage::KeyRecord record_;
    int dpi_;
};

TEST_F(ScreenTest, WritesPicturesOfTheKeyAssignmentPanelAndItsTextsStandOut) {
    // The custom controls must be registered before the panel's layout file is built.
    RegisterCustomControls(skin::CControlFactory::GetInstance());
    struct Case {
        const char* name;
        storage::KeyAssignmentCode code;
    };
    const Case cases[] = {{"key", {0x20, 0, 0x05}},
                          {"media", {0x30, 0xE9, 0}},
                          {"macro", {0x71, 1, 5}},
                          {"wheel", {0x12, 0x25, 0xFD}}};
    for (const char* language : {"lang/English.xml", "lang/SimplifiedChinese.xml"}) {
        ASSERT_TRUE(skin::CResourceManager::GetInstance().LoadLanguage(language));
        const std::string suffix =
            std::string(language).find("English") != std::string::npos ? "_en" : "_cn";
        for (const Case& c : cases) {
            for (int dpi : {96, 144}) {
                // Each case's code goes in the record's second entry; the first entry is empty and
                // the third holds a fixed key code.
                const storage::KeyRecord record{{64, {}}, {64, c.code}, {64, {0x20, 0, 0x04}}};
                KeySetShotWnd shot(record, dpi);
                ASSERT_NE(shot.Create(window->GetHWND(), "KeySetShot", skin::style::kPopup, 0), 0u)
                    << shot.BuildError();
                const auto file = ShotFolder() / ("keyset_" + std::string(c.name) + "_" +
                                                  std::to_string(dpi) + suffix + ".png");
                EXPECT_TRUE(skin::qt::SaveWindowPng(shot, dpi, file)) << file;
                // 904 wide at 96 DPI, 1356 at 144.
                EXPECT_EQ(QImage(QString::fromStdString(file.string())).width(), 904 * dpi / 96);
                if (dpi == 144) ExpectReadableTexts(shot, 5);
                shot.DestroyWindow();
            }
        }
    }
}

}  // namespace
}  // namespace korvan::app
