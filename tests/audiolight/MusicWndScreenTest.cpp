// The music style window on Qt's offscreen screen: pictures at both DPIs and in both languages
// for people to look at (<build>/screenshots), and every text readable against its background.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <map>

#include "../skin/qt/ScreenContrast.h"
#include "app/PrivateFonts.h"
#include "app/qt/QtFontRegistry.h"
#include "audiolight/MusicWnd.h"
#include "skin/Containers.h"
#include "skin/Labels.h"
#include "skin/ResourceManager.h"
#include "skin/qt/QtMessageLoop.h"
#include "skin/qt/QtWindowBackend.h"
#include "skin/qt/SkinGeometry.h"
#include "skin/qt/SkinPainter.h"

namespace korvan::audiolight {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "audiolight_screen_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

using skin::qt::test::Contrast;
using skin::qt::test::MostCommon;

void CollectTexts(skin::CControlUI& control, std::vector<skin::CLabelUI*>& out) {
    if (!control.IsVisible()) return;
    if (auto* label = dynamic_cast<skin::CLabelUI*>(&control); label && !label->GetText().empty())
        out.push_back(label);
    if (auto* box = dynamic_cast<skin::CContainerUI*>(&control))
        for (int i = 0; i < box->GetCount(); ++i) CollectTexts(*box->GetItemAt(i), out);
}

class MusicWndScreenTest : public ::testing::Test {
  protected:
    MusicWndScreenTest() {
        App();
        loop = std::make_unique<skin::qt::QtMessageLoop>();
        skin::CPaintManagerUI::SetMessageLoop(loop.get());
        skin::SetWindowBackend(&backend);
        auto& resources = skin::CResourceManager::GetInstance();
        resources.Reset();
        resources.SetResourcePath(std::filesystem::path(KORVAN_DATA_DIR) / "skin");
        EXPECT_TRUE(resources.LoadResource("res.xml"));
        fonts = std::make_unique<app::PrivateFonts>(registry, KORVAN_DATA_DIR);
        storage::AudioStyles styles;
        styles.current = 1;
        styles.names = {"第一组", "Jazz", "第三组", "第四组"};
        styles.levels = {9, 0, 0, 2, 7, 9, 0, 0, 9, 9, 9, 9};
        window = std::make_unique<MusicWnd>(styles);
        EXPECT_TRUE(window->CreateOver(0)) << window->BuildError();
        window->ShowWindow(true);
        Settle();
    }
    ~MusicWndScreenTest() override {
        if (window->IsWindow()) window->DestroyWindow();
        window.reset();
        Settle();
        skin::SetWindowBackend(nullptr);
        skin::CPaintManagerUI::SetMessageLoop(nullptr);
        loop.reset();
        fonts.reset();
        skin::CResourceManager::GetInstance().Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void UseLanguage(const char* file) {
        ASSERT_TRUE(skin::CResourceManager::GetInstance().LoadLanguage(file));
        skin::CPaintManagerUI::ReloadAllTexts();
        Settle();
    }

    std::unique_ptr<skin::qt::QtMessageLoop> loop;
    skin::qt::QtWindowBackend backend;
    app::QtFontRegistry registry;
    std::unique_ptr<app::PrivateFonts> fonts;
    std::unique_ptr<MusicWnd> window;
};

TEST_F(MusicWndScreenTest, WritesPicturesAtBothDpisInBothLanguages) {
    const auto folder = std::filesystem::path(KORVAN_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* language;
        const char* suffix;
    };
    for (const Case& c :
         {Case{"lang/SimplifiedChinese.xml", ""}, Case{"lang/English.xml", "_en"}}) {
        UseLanguage(c.language);
        for (int dpi : {96, 144}) {
            const auto file = folder / ("music_window_" + std::to_string(dpi) + c.suffix + ".png");
            ASSERT_TRUE(skin::qt::SaveWindowPng(*window, dpi, file)) << file;
            const QImage shot(QString::fromStdString(file.string()));
            EXPECT_EQ(shot.width(), std::lround(MusicWnd::kWidth * dpi / 96.0));
            EXPECT_EQ(shot.height(), std::lround(MusicWnd::kHeight * dpi / 96.0));
        }
    }
}

TEST_F(MusicWndScreenTest, EveryTextStandsOutFromItsBackground) {
    UseLanguage("lang/English.xml");
    skin::qt::WindowHost* host = backend.HostOf(*window);
    ASSERT_NE(host, nullptr);
    host->EnsureLayout();
    const int dpi = window->PaintManager().GetDPI();
    skin::CControlUI* root = window->PaintManager().GetRoot();
    const skin::Size client = window->PaintManager().GetClientSize();
    QImage image(client.cx, client.cy, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        skin::qt::PaintState state = host->MakePaintState(dpi);
        state.hot = state.pushed = nullptr;
        backend.Painter().PaintWindow(painter, *root, state, image.rect(), image.rect());
    }
    std::vector<skin::CLabelUI*> texts;
    CollectTexts(*root, texts);
    ASSERT_GE(texts.size(), 12u);  // title, four style buttons, names, channels, values, OK
    const skin::qt::PaintState state = host->MakePaintState(dpi);
    for (skin::CLabelUI* text : texts) {
        const skin::Colors& colors = text->GetColors();
        skin::Color ink = (colors.text >> 24) != 0 ? colors.text : state.defaultTextColor;
        if (auto* option = dynamic_cast<skin::COptionUI*>(text); option && option->IsSelected())
            ink = text->GetStateColor(skin::ColorState::Selected, skin::ColorPart::Text)
                      .value_or(ink);
        const QRect area = skin::qt::ToQRect(text->GetPos());
        EXPECT_GE(Contrast(ink, MostCommon(image, area)), 4.5) << text->GetName();
    }
}

}  // namespace
}  // namespace korvan::audiolight
