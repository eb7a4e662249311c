// Pictures of the keyboard picture at both DPIs, lit in a few colours with one key selected;
// they land in <build>/screenshots to be looked at.
#include <QImage>

#include "../skin/qt/SkinQtTestSupport.h"
#include "devices/DeviceKeyButton.h"
#include "devices/LightPicture.h"
#include "devices/qt/KeyCapPainter.h"
#include "skin/qt/ControlPainters.h"

namespace korvan::devices {
namespace {

class KeyPictureScreenTest : public skin::qt::test::RendererTest {};

TEST_F(KeyPictureScreenTest, WritesPicturesOfTheKeyboardAtBothDpis) {
    const auto data = std::filesystem::path(KORVAN_SOURCE_DIR) / "data" / "skin";
    skin::CResourceManager::GetInstance().SetResourcePath(data);
    ASSERT_TRUE(skin::CResourceManager::GetInstance().LoadResourceXml(
        R"(<Resource><Font id="9" name="Cantarell" size="11"/></Resource>)"));
    skin::CControlFactory::GetInstance().Register<CLightPictureUI>(
        std::string(CLightPictureUI::kClassName));
    skin::qt::test::TestWindow& w = Open(R"(<Window size="900,260">
      <HorizontalLayout bkcolor="#FF13161C" inset="20,16,20,16">
        <LightPicture name="SelectPanel" shape="keyboard" cell="36"/>
      </HorizontalLayout></Window>)",
                                         900, 260);
    const effects::LedColour colours[] = {
        {255, 40, 40, 255},  {255, 190, 0, 255},  {40, 220, 90, 255}, {0, 150, 255, 255},
        {170, 60, 255, 255}, {255, 255, 255, 90}, {0, 0, 0, 0}};
    for (int key = 0; key < 126; ++key) {
        if (auto* light =
                dynamic_cast<CDeviceKeyButtonUI*>(w.FindControl("light_" + std::to_string(key))))
            light->SetLed(colours[key % std::size(colours)]);
    }
    auto* selected = dynamic_cast<CDeviceKeyButtonUI*>(w.FindControl("key_43"));
    ASSERT_NE(selected, nullptr);
    selected->SetSelected(true);
    Settle();
    const auto folder = std::filesystem::path(KORVAN_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    for (int dpi : {96, 144}) {
        // The quick look of the keys on screen matches the standard look of their attributes.
        const QImage standard = skin::qt::RenderWindowToImage(w, dpi);
        qt::RegisterDevicePainters();
        const QImage quick = skin::qt::RenderWindowToImage(w, dpi);
        skin::qt::ControlPainterRegistry::GetInstance().Clear();
        ASSERT_EQ(quick.size(), standard.size());
        int differ = 0;
        for (int y = 0; y < quick.height(); ++y)
            for (int x = 0; x < quick.width(); ++x) {
                const QRgb a = quick.pixel(x, y), b = standard.pixel(x, y);
                differ += std::abs(qRed(a) - qRed(b)) > 48 ||
                          std::abs(qGreen(a) - qGreen(b)) > 48 ||
                          std::abs(qBlue(a) - qBlue(b)) > 48;
            }
        EXPECT_LT(differ, quick.width() * quick.height() / 500) << dpi;
        const auto file = folder / ("keyboard_picture_" + std::to_string(dpi) + ".png");
        ASSERT_TRUE(quick.save(QString::fromStdString(file.string()), "PNG")) << file;
    }
}

// Rings of LEDs, some unlit: the quick look keeps every outline, and where the LEDs of a tight
// ring reach into each other none cuts a corner out of its neighbour.
TEST_F(KeyPictureScreenTest, TheQuickLookOfALedRingMatchesTheStandardLook) {
    skin::CControlFactory::GetInstance().Register<CLightPictureUI>(
        std::string(CLightPictureUI::kClassName));
    skin::qt::test::TestWindow& w = Open(R"(<Window size="400,200">
      <HorizontalLayout bkcolor="#FF13161C" inset="10,10,10,10" childpadding="10">
        <LightPicture shape="ring" leds="8" cell="22"/>
        <LightPicture shape="ring" leds="15" cell="22"/>
      </HorizontalLayout></Window>)",
                                         400, 200);
    auto* row = dynamic_cast<skin::CContainerUI*>(w.PaintManager().GetRoot());
    ASSERT_NE(row, nullptr);
    for (int p = 0; p < row->GetCount(); ++p) {
        auto* picture = dynamic_cast<skin::CContainerUI*>(row->GetItemAt(p));
        for (int led = 0; picture != nullptr && led < picture->GetCount(); led += 2)
            if (auto* light = dynamic_cast<CDeviceKeyButtonUI*>(picture->GetItemAt(led)))
                light->SetLed({0, 200, 120, 255});
    }
    Settle();
    for (int dpi : {96, 144}) {
        const QImage standard = skin::qt::RenderWindowToImage(w, dpi);
        qt::RegisterDevicePainters();
        const QImage quick = skin::qt::RenderWindowToImage(w, dpi);
        skin::qt::ControlPainterRegistry::GetInstance().Clear();
        // The same pixels, but for the rounding of the antialiased corners (a missing outline
        // differs by twice as much).
        constexpr int kRounding = 12;
        ASSERT_EQ(quick.size(), standard.size());
        int differ = 0;
        for (int y = 0; y < quick.height(); ++y)
            for (int x = 0; x < quick.width(); ++x) {
                const QRgb a = quick.pixel(x, y), b = standard.pixel(x, y);
                differ += std::abs(qRed(a) - qRed(b)) > kRounding ||
                          std::abs(qGreen(a) - qGreen(b)) > kRounding ||
                          std::abs(qBlue(a) - qBlue(b)) > kRounding;
            }
        EXPECT_EQ(differ, 0) << dpi;
    }
}

}  // namespace
}  // namespace korvan::devices
