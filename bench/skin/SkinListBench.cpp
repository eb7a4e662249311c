// The macro editor's list: up to 4000 rows of a few named labels, rebuilt per macro, in a window
// of some 400 other controls. Filling it must stay under 50 ms; relayout and repaint of the
// window holding it should cost what the visible rows cost.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <stdexcept>
#include <string>

#include "skin/DialogBuilder.h"
#include "skin/List.h"
#include "skin/MessageLoop.h"
#include "skin/PaintManager.h"
#include "skin/qt/SkinPainter.h"

namespace {

using namespace korvan::skin;

constexpr int kOtherControls = 400;

std::string WindowLayout() {
    std::string xml = "<HorizontalLayout bkcolor=\"#FF101418\"><VerticalLayout width=\"300\">";
    for (int i = 0; i < kOtherControls / 2; ++i) {
        xml += "<HorizontalLayout height=\"4\"><Button name=\"key_" + std::to_string(i) +
               "\" text=\"K\"/></HorizontalLayout>";
    }
    xml +=
        "</VerticalLayout><List name=\"macro_list\" itemheight=\"24\" "
        "itemselectedbkcolor=\"#FF3D8BFF\" itemtextcolor=\"#FFE0E6F0\"/></HorizontalLayout>";
    return xml;
}

std::unique_ptr<CControlUI> MacroRow(int i) {
    auto row = std::make_unique<CListContainerElementUI>();
    row->SetName("macro_row");
    for (const char* name : {"macro_key", "macro_action", "macro_delay"}) {
        auto label = std::make_unique<CLabelUI>();
        label->SetName(name);
        label->SetText(std::to_string(i));
        row->Add(std::move(label));
    }
    return row;
}

struct Window {
    Window() {
        CPaintManagerUI::SetMessageLoop(&loop);
        CDialogBuilder builder;
        auto root = builder.Create(WindowLayout());
        if (!root) throw std::runtime_error("bench layout: " + builder.GetLastError());
        pm.AttachDialog(std::move(root));
        pm.SetClientSize({1200, 800});
        list = dynamic_cast<CListUI*>(pm.FindControl("macro_list"));
        if (list == nullptr) throw std::runtime_error("bench layout: no macro_list");
    }
    ~Window() {
        pm.DetachDialog();
        CPaintManagerUI::SetMessageLoop(nullptr);
    }
    void Fill(int rows) {
        list->RemoveAll();
        for (int i = 0; i < rows; ++i) list->Add(MacroRow(i));
    }
    VirtualMessageLoop loop;
    CPaintManagerUI pm;
    CListUI* list = nullptr;
};

void BM_FillMacroList(benchmark::State& state) {
    Window window;
    int rows = static_cast<int>(state.range(0));
    for (auto _ : state) window.Fill(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_FillMacroList)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_AttachFilledList(benchmark::State& state) {
    Window window;
    int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto detached = std::make_unique<CListUI>();
        for (int i = 0; i < rows; ++i) detached->Add(MacroRow(i));
        state.ResumeTiming();
        CControlUI* added = window.list->Add(std::move(detached));
        state.PauseTiming();
        window.list->Remove(added);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AttachFilledList)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RelayoutWithMacroList(benchmark::State& state) {
    Window window;
    window.Fill(static_cast<int>(state.range(0)));
    for (auto _ : state) window.pm.Relayout();
}
BENCHMARK(BM_RelayoutWithMacroList)->Arg(0)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_RepaintWithMacroList(benchmark::State& state) {
    Window window;
    window.Fill(static_cast<int>(state.range(0)));
    korvan::skin::qt::SkinPainter painter;
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    korvan::skin::qt::PaintState paint;
    for (auto _ : state) {
        window.pm.Relayout();
        QPainter p(&image);
        painter.PaintWindow(p, *window.pm.GetRoot(), paint, image.rect(), image.rect());
    }
}
BENCHMARK(BM_RepaintWithMacroList)->Arg(0)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
