// What the painter puts on screen and into screenshots: colours, state pictures, DPI variants
// of pictures, fonts that grow with the DPI.
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include "SkinQtTestSupport.h"
#include "skin/ControlFactory.h"
#include "skin/qt/ControlPainters.h"
#include "skin/qt/QtFileDialog.h"
#include "skin/qt/SkinGeometry.h"
#include "skin/qt/SkinImages.h"
#include "skin/qt/SkinPainter.h"

namespace korvan::skin::qt::test {
namespace {

class PaintTest : public RendererTest {
  protected:
    PaintTest() {
        EXPECT_TRUE(skinDir.isValid());
        Picture("blue.png", 20, 0xFF0000FF);
        Picture("green.png", 20, 0xFF00FF00);
        Picture("mark.png", 20, 0xFFFF0000);
        Picture("mark@1.5x.png", 30, 0xFFFFFF00);
        CResourceManager::GetInstance().SetResourcePath(skinDir.path().toStdString());
    }
    void Picture(const char* name, int size, QRgb color) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(skinDir.filePath(name)));
    }
    QTemporaryDir skinDir;
};

// Rows of `image` inside `area` holding a pixel brighter than the dark background.
int InkHeight(const QImage& image, const QRect& area) {
    int top = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) > 128) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

constexpr const char* kPictures = R"(<Window size="200,100">
  <HorizontalLayout bkcolor="#FF101418">
    <Button name="state_btn" width="40" normalimage="blue.png" hotimage="green.png"/>
    <Control name="mark" width="40" bkimage="mark.png"/>
    <Label name="big_label" width="120" text="HH" textcolor="#FFFFFFFF" font="1"/>
  </HorizontalLayout>
</Window>)";

TEST_F(PaintTest, ScreenshotsAtBothDpisScaleSizesPicturesAndFonts) {
    CResourceManager::GetInstance().LoadResourceXml(
        R"(<Resource><Font id="1" name="DejaVu Sans" size="40"/></Resource>)");
    TestWindow& w = Open(kPictures, 200, 100);
    QImage at96 = RenderWindowToImage(w, 96);
    QImage at144 = RenderWindowToImage(w, 144);
    ASSERT_EQ(at96.size(), QSize(200, 100));
    ASSERT_EQ(at144.size(), QSize(300, 150));
    EXPECT_EQ(at96.pixel(60, 50), 0xFFFF0000u);
    EXPECT_EQ(at144.pixel(90, 75), 0xFFFFFF00u);  // the sharper picture drawn at 144
    int ink96 = InkHeight(at96, QRect(80, 0, 120, 100));
    int ink144 = InkHeight(at144, QRect(120, 0, 180, 150));
    ASSERT_GT(ink96, 10);
    EXPECT_NEAR(double(ink144) / ink96, 1.5, 0.15);
    // The live window keeps its own layout after a screenshot.
    EXPECT_EQ(w.FindControl("mark")->GetPos(), (Rect{40, 0, 80, 100}));

    std::filesystem::path out = std::filesystem::path(KORVAN_BINARY_DIR) / "skinqt_paint_144.png";
    EXPECT_TRUE(SaveWindowPng(w, 144, out));
    EXPECT_EQ(QImage(QString::fromStdString(out.string())).size(), QSize(300, 150));
}

// A custom control's look, registered beside it: a solid fill in its colour.
class CSwatchUI : public CControlUI {
  public:
    std::string_view GetClass() const override { return "Swatch"; }
};

struct FillPainter : IControlPainter {
    explicit FillPainter(QRgb c) : color(c) {}
    bool Paint(QPainter& painter, CControlUI& control, const PaintState&, SkinPainter&) override {
        painter.fillRect(ToQRect(control.GetPos()), QColor::fromRgba(color));
        return true;
    }
    QRgb color;
};

// A window like the program's: a picture behind everything, a rounded opaque card with
// rounded, bordered buttons on it, and a translucent panel over part of the card.
constexpr const char* kLayered = R"(<Window size="240,160">
  <VerticalLayout bkcolor="#FF202020" bkimage="mark.png" inset="10,10,10,10">
    <VerticalLayout name="card" bkcolor="#FF13161C" bordercolor="#FF30343C" bordersize="1"
                    borderround="24,24" inset="16,16,16,16" childpadding="6">
      <HorizontalLayout height="40" childpadding="6">
        <Button name="a_btn" width="60" text="Esc" textcolor="#FFF2F4F8" bkcolor="#FF3D8BFF"
                bordercolor="#FFFFFFFF" bordersize="2" borderround="10,10"/>
        <Button name="b_btn" width="60" text="Backspace" textcolor="#FF0F1115"
                bkcolor="#80FFFF00" borderround="8,8" endellipsis="true"/>
      </HorizontalLayout>
      <HorizontalLayout name="veil" height="40" bkcolor="#40FFFFFF"/>
    </VerticalLayout>
  </VerticalLayout>
</Window>)";

// Repainting only a damaged part must give exactly the pixels of a whole repaint there, where
// the painter starts at an opaque container, skips rounded clips away from corners and skips
// outlines the damage does not reach.
TEST_F(PaintTest, ADamagedPartPaintsAsTheWholeWindowDoes) {
    TestWindow& w = Open(kLayered, 240, 160);
    RenderWindowToImage(w, 96);  // lays the tree out at 96 DPI
    CControlUI& root = *w.GetPaintManager()->GetRoot();
    const QRect area(0, 0, 240, 160);
    PaintState state;
    SkinPainter whole;
    QImage expected(area.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&expected);
        whole.PaintWindow(painter, root, state, area, area);
    }
    const QRect a = ToQRect(w.FindControl("a_btn")->GetPos());
    const QRect card = ToQRect(w.FindControl("card")->GetPos());
    const QRect veil = ToQRect(w.FindControl("veil")->GetPos());
    // The card's rounded corner lets the picture behind it show.
    EXPECT_EQ(expected.pixel(card.topLeft() + QPoint(1, 1)), 0xFFFF0000u);
    const struct {
        const char* what;
        QRect clip;
    } cases[] = {
        {"inside a button", a.adjusted(6, 6, -6, -6)},
        {"a button and the gap around it", a.adjusted(-3, -3, 3, 3)},
        {"the card's rounded corner", QRect(card.topLeft(), QSize(14, 14))},
        {"the card's straight edge", QRect(card.left() - 2, card.center().y(), 6, 6)},
        {"under the translucent panel", QRect(veil.center(), QSize(20, 10))},
        {"the window's picture only", QRect(0, 0, 8, 8)},
    };
    SkinPainter painter;
    for (const auto& c : cases) {
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(0xFFFF00FF);  // what a skipped layer would leave showing
        {
            QPainter p(&image);
            p.setClipRect(c.clip);
            painter.PaintWindow(p, root, state, area, c.clip);
        }
        int wrong = 0;
        for (int y = c.clip.top(); y <= c.clip.bottom(); ++y)
            for (int x = c.clip.left(); x <= c.clip.right(); ++x)
                wrong += image.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST_F(PaintTest, PaintersGoByExactClass) {
    CControlFactory::GetInstance().Register<CSwatchUI>("CSwatchUI");
    ControlPainterRegistry::GetInstance().Register("Swatch",
                                                   std::make_shared<FillPainter>(0xFF00FF00));
    // A painter for buttons leaves options (buttons too, by class) their own look.
    ControlPainterRegistry::GetInstance().Register("Button",
                                                   std::make_shared<FillPainter>(0xFFFF0000));
    TestWindow& w = Open(R"(<Window size="120,40"><HorizontalLayout bkcolor="#FF000000">
      <Swatch width="40"/><Button width="40"/><Option width="40"/></HorizontalLayout></Window>)",
                         120, 40);
    QImage image = RenderWindowToImage(w, 96);
    ControlPainterRegistry::GetInstance().Clear();
    EXPECT_EQ(image.pixel(20, 20), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(60, 20), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(100, 20), 0xFF000000u);
}

TEST_F(PaintTest, HoverShowsTheHotPicture) {
    TestWindow& w = Open(kPictures, 200, 100);
    QWidget* widget = Widget(w);
    QPoint at = ControlCenter(*w.FindControl("state_btn"));
    EXPECT_EQ(widget->grab().toImage().pixel(at), 0xFF0000FFu);
    QTest::mouseMove(widget, at);
    Settle();
    EXPECT_EQ(widget->grab().toImage().pixel(at), 0xFF00FF00u);
}

TEST_F(PaintTest, TheKeyboardFocusIsRingedOnceTheKeyboardIsUsed) {
    TestWindow& w = Open(R"(<Window size="300,120">
      <HorizontalLayout bkcolor="#FF101418" inset="10,10,10,10" childpadding="10">
        <Button name="first_btn" width="80" height="40" bkcolor="#FF2A2F38"/>
        <Button name="second_btn" width="80" height="40" bkcolor="#FF2A2F38"
                focusbordercolor="#FFFF8000"/>
        <Control/>
      </HorizontalLayout>
    </Window>)",
                         300, 120);
    QWidget* widget = Widget(w);
    // Just inside the left edge of the focused control, where the ring runs.
    auto edge = [&] {
        const Rect& r = w.PaintManager().GetFocus()->GetPos();
        return widget->grab().toImage().pixel(r.left + 1, (r.top + r.bottom) / 2);
    };
    Click(*w.FindControl("first_btn"));
    ASSERT_EQ(w.PaintManager().GetFocus(), w.FindControl("first_btn"));
    EXPECT_EQ(edge(), 0xFF2A2F38u);  // a click shows no ring
    QTest::keyClick(widget, Qt::Key_Tab);
    Settle();
    ASSERT_NE(w.PaintManager().GetFocus(), nullptr);
    const Color expected =
        w.PaintManager().GetFocus() == w.FindControl("second_btn") ? 0xFFFF8000u : 0xFF2EC5FFu;
    EXPECT_EQ(edge(), expected);
    Click(*w.FindControl("second_btn"));
    EXPECT_EQ(edge(), 0xFF2A2F38u);
    w.FindControl("second_btn")->SetFocus();
    QTest::keyClick(widget, Qt::Key_Shift);
    Settle();
    EXPECT_EQ(edge(), 0xFFFF8000u);
}

TEST_F(PaintTest, PicturesTheUserChoseAreShownOnlyWhenTheProgramSetsThem) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QImage picture(20, 20, QImage::Format_ARGB32);
    picture.fill(0xFF804020);
    const QString file = elsewhere.filePath("holiday.png");
    ASSERT_TRUE(picture.save(file));
    const std::string layout = R"(<Window size="200,100"><HorizontalLayout bkcolor="#FF101418">
      <Control name="custom" width="100" bkimage="custom_background"/>
      <Control name="direct" width="100" bkimage="file=')" +
                               file.toStdString() + R"('"/>
    </HorizontalLayout></Window>)";
    TestWindow& w = Open(layout, 200, 100);
    QImage before = RenderWindowToImage(w, 96);
    EXPECT_EQ(before.pixel(50, 50), 0xFF101418u);
    CResourceManager::GetInstance().SetUserImage("custom_background", file.toStdString());
    QImage after = RenderWindowToImage(w, 96);
    EXPECT_EQ(after.pixel(50, 50), 0xFF804020u);
    // A layout naming the same file itself stays refused.
    EXPECT_EQ(after.pixel(150, 50), 0xFF101418u);
}

TEST_F(PaintTest, FileDialogsAnswerWithTheChosenFile) {
    QTemporaryDir folder;
    const QString chosen = folder.filePath("macro.mac");
    QFile touch(chosen);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    QtFileDialog dialogs;
    auto answer = [](const QString& name) {
        QTimer::singleShot(0, [name] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(name);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    answer(chosen);
    EXPECT_EQ(dialogs.ChooseOpen("Import", "Macro Files(*.mac)"),
              std::filesystem::path(chosen.toStdString()));
    answer(QString());
    EXPECT_EQ(dialogs.ChooseSave("Export", "Macro Files(*.mac)", "new.mac"), std::nullopt);
}

TEST(ImageDescriptionTest, ReadsPlainNamesAndAttributeLists) {
    auto plain = ParseImageDescription("common/logo.png");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->file, "common/logo.png");
    auto full = ParseImageDescription(
        "file='btn.png' source='0,0,40,20' corner='4,4,4,4' dest='2,2,38,18' fade='128' "
        "xtiled='true'");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->file, "btn.png");
    EXPECT_EQ(full->source, (Rect{0, 0, 40, 20}));
    EXPECT_EQ(full->corner, (Rect{4, 4, 4, 4}));
    EXPECT_EQ(full->dest, (Rect{2, 2, 38, 18}));
    EXPECT_EQ(full->fade, 128);
    EXPECT_TRUE(full->xtiled);
    EXPECT_FALSE(ParseImageDescription("source='0,0,1,1'"));
    EXPECT_FALSE(ParseImageDescription("file='x.png"));
}

TEST_F(PaintTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
    // A 12 x 12 picture: 4-pixel red frame around a blue middle.
    QImage picture(12, 12, QImage::Format_ARGB32);
    picture.fill(0xFFFF0000);
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x) picture.setPixel(x, y, 0xFF0000FF);
    ASSERT_TRUE(picture.save(skinDir.filePath("frame.png")));
    ImageCache cache;
    for (int dpi : {96, 144}) {
        QImage target(100, 60, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::black);
        QPainter painter(&target);
        ASSERT_TRUE(DrawSkinImage(painter, cache, QRect(0, 0, 100, 60),
                                  "file='frame.png' corner='4,4,4,4'", dpi));
        painter.end();
        int edge = 4 * dpi / 96;
        EXPECT_EQ(target.pixel(edge - 1, 30), 0xFFFF0000u) << dpi;
        EXPECT_EQ(target.pixel(edge + 1, 30), 0xFF0000FFu) << dpi;
        EXPECT_EQ(target.pixel(50, 60 - edge + 1), 0xFFFF0000u) << dpi;
    }
}

}  // namespace
}  // namespace korvan::skin::qt::test
