// The device pages with their lighting panels on Qt's offscreen screen: the keyboard's in a
// static mode, the custom group mode, the audio mode and the external colour mode (its music
// styles button), the mouse's, mouse pad's and headset's
// in modes that show every group, at both DPIs, and the panel's texts readable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <map>

#include "../skin/qt/ScreenContrast.h"
#include "AppTestSupport.h"
#include "app/ControlRegistration.h"
#include "app/DeviceOption.h"
#include "app/MainWnd.h"
#include "app/PrivateFonts.h"
#include "app/qt/QtFontRegistry.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "devices/mouse/MouseDevice.h"
#include "panels/LightControl.h"
#include "platform/hid/VirtualHidBackend.h"
#include "skin/Containers.h"
#include "skin/Labels.h"
#include "skin/qt/QtMessageLoop.h"
#include "skin/qt/QtWindowBackend.h"
#include "skin/qt/SkinGeometry.h"
#include "skin/qt/SkinPainter.h"
#include "storage/LightModes.h"

namespace korvan::app {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "app_light_screen_tests";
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
    // A closed combo shows its selection, not its items.
    if (control.IsClass("Combo")) return;
    if (auto* box = dynamic_cast<skin::CContainerUI*>(&control))
        for (int i = 0; i < box->GetCount(); ++i) CollectTexts(*box->GetItemAt(i), out);
}

class LightPanelScreenTest : public test::SkinStateTest {
  protected:
    LightPanelScreenTest() {
        App();
        loop = std::make_unique<skin::qt::QtMessageLoop>();
        skin::CPaintManagerUI::SetMessageLoop(loop.get());
        skin::SetWindowBackend(&backend);
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(DataDir() / "skin");
        EXPECT_TRUE(resources.LoadResource("res.xml"));
        fonts = std::make_unique<PrivateFonts>(registry, DataDir());
        RegisterCustomControls(skin::CControlFactory::GetInstance());
        window = std::make_unique<CMainWnd>(RegisterAppMessages(),
                                            MainWndServices{.messenger = &messenger,
                                                            .trayAvailable = [] { return true; },
                                                            .devices = {hid, nullptr}});
        EXPECT_NE(window->Create(0, CMainWnd::kTitle, 0x96CA0000, 0, 0, 0, 800, 572), 0u)
            << window->BuildError();
        window->CenterWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->GetRect().Width() == 1000; }, 5000));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->Devices()->Device(catalog::Product::Keyboard) != nullptr; },
            5000));
        keyboard = dynamic_cast<devices::CTarnisKeyboardDevice*>(
            window->Devices()->Device(catalog::Product::Keyboard));
        if (!keyboard) return;
        window->Devices()->ShowTab(*window->Devices()->Device(catalog::Product::Mouse));
        window->Devices()->ShowTab(*keyboard);
        if (CDeviceOptionUI* tab = window->Devices()->Selector().TabOf(*keyboard))
            window->Devices()->Selector().Select(*tab);
        panel = keyboard ? keyboard->LightPanel() : nullptr;
        if (panel) {
            panel->SetDeviceKind(1);
            panel->FillModes(storage::LoadLightModes(DataDir() / "DefaultData/default_light.json",
                                                     catalog::Product::Keyboard)
                                 .modes,
                             4, 4);
        }
        Settle();
    }
    ~LightPanelScreenTest() override {
        if (window->IsWindow()) window->DestroyWindow();
        window.reset();
        Settle();
        skin::SetWindowBackend(nullptr);
        skin::CPaintManagerUI::SetMessageLoop(nullptr);
        loop.reset();
        fonts.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // Shows a device's page with its panel filled as the device does it.
    void ShowPage(devices::CTarnisUSBDevice& device, const storage::LightRecord& light) {
        window->Devices()->ShowTab(device);
        if (CDeviceOptionUI* tab = window->Devices()->Selector().TabOf(device))
            window->Devices()->Selector().Select(*tab);
        panel = device.LightPanel();
        ASSERT_NE(panel, nullptr) << device.Facts().name;
        panel->SetDeviceKind(static_cast<int>(device.Facts().kind));
        panel->FillModes(
            storage::LoadLightModes(DataDir() / "DefaultData/default_light.json", device.Product())
                .modes,
            4, 4);
        panel->ShowLightInfo(light);
        Settle();
    }
    // `atLeast`: the texts the mode shows, so that a panel drawn empty does not pass.
    void ExpectReadablePanelTexts(std::size_t atLeast = 8) {
        skin::qt::WindowHost* host = backend.HostOf(*window);
        ASSERT_NE(host, nullptr);
        host->EnsureLayout();
        const int dpi = window->PaintManager().GetDPI();
        skin::CControlUI* root = window->PaintManager().GetRoot();
        const skin::Size client = window->PaintManager().GetClientSize();
        QImage image(client.cx, client.cy, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        skin::qt::PaintState state = host->MakePaintState(dpi);
        state.hot = state.pushed = nullptr;
        backend.Painter().PaintWindow(painter, *root, state, image.rect(), image.rect());
        std::vector<skin::CLabelUI*> texts;
        CollectTexts(*panel, texts);
        ASSERT_GE(texts.size(), atLeast);
        for (skin::CLabelUI* text : texts) {
            const skin::Colors& colors = text->GetColors();
            const skin::Color ink = (colors.text >> 24) != 0 ? colors.text : state.defaultTextColor;
            EXPECT_GE(Contrast(ink, MostCommon(image, skin::qt::ToQRect(text->GetPos()))), 4.5)
                << text->GetName() << " " << text->GetText();
        }
    }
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
    std::shared_ptr<platform::VirtualHidBackend> hid =
        std::make_shared<platform::VirtualHidBackend>();
    std::unique_ptr<CMainWnd> window;
    devices::CTarnisKeyboardDevice* keyboard = nullptr;
    panels::CLightControlUI* panel = nullptr;
};

TEST_F(LightPanelScreenTest, WritesPicturesOfTheLightingPanelInFourModes) {
    ASSERT_NE(panel, nullptr);
    struct Case {
        const char* name;
        int mode;
        std::size_t texts = 8;
    };
    ASSERT_TRUE(skin::CResourceManager::GetInstance().LoadLanguage("lang/English.xml"));
    skin::CPaintManagerUI::ReloadAllTexts();
    for (const Case c :
         {Case{"static", 6}, Case{"custom", 19}, Case{"audio", 29}, Case{"external", 30, 3}}) {
        storage::LightRecord light;
        light.selectItem = static_cast<std::uint8_t>(c.mode);
        light.light = 3;
        light.speed = 2;
        light.fx = 1;
        light.red = 0x2E;
        light.green = 0xC5;
        light.blue = 0xFF;
        panel->ShowLightInfo(light);
        panel->SetAudioLightInfo({2, 0x10, 0x10, 0x30, 0xFF, 0x80, 0x00, 0, 1});
        panel->SelectCustomGroup(0);
        Settle();
        ExpectReadablePanelTexts(c.texts);
        for (int dpi : {96, 144}) {
            const auto file = ShotFolder() / ("light_panel_" + std::string(c.name) + "_" +
                                              std::to_string(dpi) + ".png");
            EXPECT_TRUE(skin::qt::SaveWindowPng(*window, dpi, file)) << file;
        }
    }
}

TEST_F(LightPanelScreenTest, WritesPicturesOfTheOtherPagesWithTheirLightingPanels) {
    ASSERT_TRUE(skin::CResourceManager::GetInstance().LoadLanguage("lang/English.xml"));
    skin::CPaintManagerUI::ReloadAllTexts();
    DeviceHost& host = *window->Devices();
    host.CreateDevice(catalog::Facts(catalog::Product::Headset), devicelink::InterfaceSlot{});
    for (const catalog::Product product : {catalog::Product::MousePad, catalog::Product::Headset})
        host.ShowTab(*host.Device(product));
    struct Case {
        catalog::Product product;
        const char* name;
        int mode;
    };
    for (const Case c : {Case{catalog::Product::Mouse, "mouse", 0},
                         Case{catalog::Product::MousePad, "mousepad", 2},
                         Case{catalog::Product::Headset, "headset", 0}}) {
        SCOPED_TRACE(c.name);
        devices::CTarnisUSBDevice* device = host.Device(c.product);
        ASSERT_NE(device, nullptr);
        if (auto* mouse = dynamic_cast<devices::CTarnisMouseDevice*>(device))
            mouse->ShowSubPage(4);  // the lighting
        storage::LightRecord light;
        light.selectItem = static_cast<std::uint8_t>(c.mode);
        light.light = 3;
        light.speed = 2;
        light.fx = 1;
        light.red = 0x2E;
        light.green = 0xC5;
        light.blue = 0xFF;
        ShowPage(*device, light);
        ASSERT_TRUE(panel->IsVisible());
        ExpectReadablePanelTexts();
        for (int dpi : {96, 144}) {
            const auto file = ShotFolder() / ("light_page_" + std::string(c.name) + "_" +
                                              std::to_string(dpi) + ".png");
            EXPECT_TRUE(skin::qt::SaveWindowPng(*window, dpi, file)) << file;
        }
    }
}

}  // namespace
}  // namespace korvan::app
