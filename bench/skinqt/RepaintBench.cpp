// What the screen pays for the tree's changes: a lighting preview frame (every key of the
// keyboard picture recoloured, 20 times a second while the keyboard page is shown) and the mouse
// moving from one button to the next, each measured from the change to the painted window, at
// 96 and 144 DPI, on Qt's offscreen screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "skin/ControlFactory.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"
#include "skin/Window.h"
#include "skin/qt/QtMessageLoop.h"
#include "skin/qt/QtWindowBackend.h"

namespace {

using namespace korvan::skin;

constexpr int kKeys = 170;

QApplication& App() {
    static int argc = 1;
    static char name[] = "skinqt_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Paint as soon as asked instead of on the platform's 5 ms update timer.
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A page like the keyboard page: a title bar, a side column of buttons and labels, and a
// keyboard picture of 170 rounded key buttons with their captions.
std::string KeyboardPage() {
    std::string xml = R"(<Window size="1000,640"><VerticalLayout bkcolor="#FF0F1115">
      <HorizontalLayout height="56" bkcolor="#FF13161C" inset="20,0,10,0">)";
    for (int i = 0; i < 8; ++i) {
        xml += R"(<Button name="title_)" + std::to_string(i) +
               R"(" width="36" text="T" hotbkcolor="#FF242935"/>)";
    }
    xml += R"(</HorizontalLayout><HorizontalLayout>
      <VerticalLayout width="200" inset="10,10,10,10" childpadding="4" bkcolor="#FF15181E">)";
    for (int i = 0; i < 14; ++i) {
        xml += R"(<Button name="side_)" + std::to_string(i) +
               R"(" height="26" text="Setting" bkcolor="#FF1E232D" hotbkcolor="#FF242935"
                 textcolor="#FFF2F4F8" borderround="8,8"/>)";
        xml += R"(<Label height="4" text="" />)";
    }
    xml += R"(</VerticalLayout><VerticalLayout inset="16,16,16,16" childpadding="6"
      bkcolor="#FF13161C" bordercolor="#FF1F232C" bordersize="1" borderround="16,16">)";
    int key = 0;
    for (int row = 0; row < 7; ++row) {
        xml += R"(<HorizontalLayout height="44" childpadding="4">)";
        for (int col = 0; col < 25 && key < kKeys; ++col, ++key) {
            xml += R"(<Button name="key_)" + std::to_string(key) +
                   R"(" width="26" text="K" font="-1" bkcolor="#FF202020" textcolor="#FFF2F4F8"
                     bordercolor="#FF2A303B" bordersize="1" borderround="6,6"/>)";
        }
        xml += "</HorizontalLayout>";
    }
    xml += R"(<Control/></VerticalLayout></HorizontalLayout>
      <HorizontalLayout height="60" bkcolor="#FF0F1115"><Label text="footer" textcolor="#FF8B93A5"/>
      </HorizontalLayout></VerticalLayout></Window>)";
    return xml;
}

// Counts the paints of a widget and the pixels they cover (logical pixels).
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += static_cast<double>(r.width()) * r.height();
        }
        return false;
    }
    int paints = 0;
    double pixels = 0;
};

class PageWindow : public WindowImplBase {
  public:
    std::string_view GetWindowClassName() const override { return "BenchWindow"; }
    std::string GetSkinFile() override { return KeyboardPage(); }
};

struct Screen {
    explicit Screen(int dpi) {
        App();
        CPaintManagerUI::SetMessageLoop(&loop);
        SetWindowBackend(&backend);
        CResourceManager::GetInstance().Reset();
        CControlFactory::GetInstance().ResetToStandard();
        window.Create(0, "bench", style::kPopup, 0, Rect{0, 0, 1000 * dpi / 96, 640 * dpi / 96});
        window.PaintManager().SetDPI(dpi);
        window.ShowWindow(true);
        widget = korvan::skin::qt::WidgetOfWindow(window);
        Settle();
        widget->installEventFilter(&counter);
        for (int i = 0; i < kKeys; ++i)
            keys.push_back(window.FindControl("key_" + std::to_string(i)));
    }
    ~Screen() {
        window.DestroyWindow();
        Settle();
        SetWindowBackend(nullptr);
        CPaintManagerUI::SetMessageLoop(nullptr);
    }
    // Runs what the change queued: the layout follow-up and the paint of the damaged area.
    static void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
    }

    korvan::skin::qt::QtMessageLoop loop;
    korvan::skin::qt::QtWindowBackend backend;
    PageWindow window;
    QWidget* widget = nullptr;
    std::vector<CControlUI*> keys;
    PaintCounter counter;

    void Report(benchmark::State& state) const {
        state.counters["paints"] =
            benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
        state.counters["pixels"] =
            benchmark::Counter(counter.pixels, benchmark::Counter::kAvgIterations);
    }
};

void BM_LightingPreviewFrame(benchmark::State& state) {
    Screen screen(static_cast<int>(state.range(0)));
    unsigned frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kKeys; ++i) {
            Color hue = 0xFF000000u |
                        (((frame * 7u + static_cast<unsigned>(i) * 13u) & 0xFFu) << 16) |
                        ((frame * 3u) & 0xFFu);
            screen.keys[static_cast<std::size_t>(i)]->SetBkColor(hue);
        }
        Screen::Settle();
    }
    screen.Report(state);
}
BENCHMARK(BM_LightingPreviewFrame)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);

void BM_HoverFromButtonToButton(benchmark::State& state) {
    Screen screen(static_cast<int>(state.range(0)));
    auto centre = [&](int index) {
        return korvan::skin::qt::ControlCenter(
            *screen.window.FindControl("side_" + std::to_string(index)));
    };
    QPointF points[2] = {centre(2), centre(5)};
    int which = 0;
    for (auto _ : state) {
        which ^= 1;
        QPointF at = points[which];
        QMouseEvent move(QEvent::MouseMove, at, screen.widget->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(screen.widget, &move);
        Screen::Settle();
    }
    screen.Report(state);
}
BENCHMARK(BM_HoverFromButtonToButton)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);

void BM_ShowAndHideAButton(benchmark::State& state) {
    Screen screen(static_cast<int>(state.range(0)));
    CControlUI* button = screen.window.FindControl("side_13");
    bool shown = true;
    for (auto _ : state) {
        shown = !shown;
        button->SetVisible(shown);
        Screen::Settle();
    }
    screen.Report(state);
}
BENCHMARK(BM_ShowAndHideAButton)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
