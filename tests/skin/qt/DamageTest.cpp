// Changes of one control repaint that control, and a relayout repaints only what moved: the
// window is not painted whole for hover, press, release, a slider's move or a hidden control.
#include <QPaintEvent>
#include <QScreen>

#include "SkinQtTestSupport.h"
#include "skin/Slider.h"
#include "skin/qt/SkinGeometry.h"

namespace korvan::skin::qt::test {
namespace {

// Gathers the areas a widget paints.
class PaintRecorder : public QObject {
  public:
    explicit PaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion painted;
};

class DamageTest : public RendererTest {
  protected:
    // The logical area of controls, with `margin` pixels around (antialiased edges, a thumb
    // taller than its track).
    QRect Area(std::initializer_list<const char*> names, int margin) {
        QRect area;
        for (const char* name : names) {
            area = area.united(ToQRect(windows.back()->FindControl(name)->GetPos()));
        }
        return area.adjusted(-margin, -margin, margin, margin);
    }
};

constexpr const char* kPage = R"(<Window size="400,300">
  <VerticalLayout bkcolor="#FF101418" inset="10,10,10,10" childpadding="6">
    <HorizontalLayout name="top_row" height="30" bkcolor="#FF15181E">
      <Button name="a_btn" width="60" bkcolor="#FF2A2F38" hotbkcolor="#FF3D8BFF" pushedbkcolor="#FF00FF00"/>
      <Control name="gap"/>
      <Button name="b_btn" width="60" bkcolor="#FF2A2F38" hotbkcolor="#FF3D8BFF"/>
    </HorizontalLayout>
    <Slider name="level_slider" width="220" height="20" min="0" max="100" thumbsize="20,24"/>
    <Button name="far_btn" height="40" bkcolor="#FF202020"/>
    <Control/>
  </VerticalLayout>
</Window>)";

TEST_F(DamageTest, OnlyTheChangedControlsArePainted) {
    struct Case {
        const char* what;
        std::function<void(TestWindow&, QWidget&)> act;
        std::initializer_list<const char*> area;
        int margin = 2;
    };
    const Case cases[] = {
        {"hover moves between buttons",
         [](TestWindow& w, QWidget& widget) {
             QTest::mouseMove(&widget, ControlCenter(*w.FindControl("b_btn")));
         },
         {"a_btn", "b_btn"}},
        {"press and release",
         [](TestWindow& w, QWidget& widget) {
             QTest::mouseClick(&widget, Qt::LeftButton, {}, ControlCenter(*w.FindControl("a_btn")));
         },
         {"a_btn"}},
        {"slider dragged",
         [](TestWindow&, QWidget& widget) {
             QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(30, 56));
             QTest::mouseMove(&widget, QPoint(120, 56));
             QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(120, 56));
         },
         {"level_slider"},
         4},
        {"slider set by code",
         [](TestWindow& w, QWidget&) { w.Find<CSliderUI>("level_slider")->SetValue(80); },
         {"level_slider"},
         4},
        {"a button hidden",
         [](TestWindow& w, QWidget&) { w.FindControl("b_btn")->SetVisible(false); },
         {"top_row"}},
    };
    for (const Case& c : cases) {
        TestWindow& w = Open(kPage);
        QWidget* widget = Widget(w);
        QTest::mouseMove(widget, ControlCenter(*w.FindControl("a_btn")));
        Settle();
        PaintRecorder recorder(*widget);
        QRect allowed = Area(c.area, c.margin);
        c.act(w, *widget);
        ASSERT_TRUE(WaitFor([&] { return !recorder.painted.isEmpty(); })) << c.what;
        Settle();
        EXPECT_TRUE(allowed.contains(recorder.painted.boundingRect()))
            << c.what << ": painted " << recorder.painted.boundingRect().x() << ","
            << recorder.painted.boundingRect().y() << " " << recorder.painted.boundingRect().width()
            << "x" << recorder.painted.boundingRect().height();
        windows.clear();
        Settle();
    }
}

TEST_F(DamageTest, WhatMovedIsPaintedWhereItWasAndWhereItIs) {
    TestWindow& w = Open(kPage);
    QWidget* widget = Widget(w);
    QPoint b = ControlCenter(*w.FindControl("b_btn"));
    QPoint a = ControlCenter(*w.FindControl("a_btn"));
    // What is on screen, not a fresh drawing: parts not painted again keep their old pixels.
    auto pixel = [&](QPoint at) {
        return widget->screen()->grabWindow(widget->winId()).toImage().pixel(at);
    };
    ASSERT_EQ(pixel(b), 0xFF2A2F38u);
    PaintRecorder recorder(*widget);
    w.FindControl("b_btn")->SetVisible(false);
    ASSERT_TRUE(WaitFor([&] { return recorder.painted.contains(b); }));
    recorder.painted = QRegion();
    w.FindControl("a_btn")->SetFixedWidth(120);
    ASSERT_TRUE(WaitFor([&] { return recorder.painted.contains(a + QPoint(50, 0)); }));
    EXPECT_EQ(pixel(b), 0xFF15181Eu);
    EXPECT_EQ(pixel(a + QPoint(50, 0)), 0xFF2A2F38u);
}

}  // namespace
}  // namespace korvan::skin::qt::test
