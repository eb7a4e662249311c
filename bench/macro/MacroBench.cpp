// The macro page of the keyboard's layout: showing a macro of 4000 events fills the event list
// (budget 50 ms); recording one event into a long macro adds or updates a couple of rows
// (budget 1 ms).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "panels/MacroControl.h"
#include "skin/DialogBuilder.h"
#include "skin/List.h"
#include "skin/MessageLoop.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"

namespace {

using namespace korvan;

const std::filesystem::path kData = std::filesystem::path(KORVAN_SOURCE_DIR) / "data";

std::string MacroElement() {
    std::ifstream in(kData / "skin/XML/DeviceXml/keyboarddevice.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    const std::size_t from = xml.find("<MacroControlItem");
    const std::size_t to = xml.find("</MacroControlItem>");
    return xml.substr(from, to + std::string("</MacroControlItem>").size() - from);
}

class Factory : public skin::IDialogBuilderCallback {
  public:
    std::unique_ptr<skin::CControlUI> CreateControl(std::string_view name) override {
        if (name == panels::CMacroControlUI::kClassName)
            return std::make_unique<panels::CMacroControlUI>();
        return nullptr;
    }
};

struct Page {
    Page() {
        skin::CPaintManagerUI::SetMessageLoop(&loop);
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(kData / "skin");
        resources.LoadResource("res.xml");
        resources.LoadLanguage("lang/English.xml");
        skin::CDialogBuilder builder;
        auto root = builder.Create(MacroElement(), &factory, &pm);
        if (!root) throw std::runtime_error("the macro page does not build");
        pm.AttachDialog(std::move(root));
        page = dynamic_cast<panels::CMacroControlUI*>(pm.FindControl("macro_page"));
        list = dynamic_cast<skin::CListUI*>(pm.FindControl("macro_action_list"));
    }
    ~Page() { skin::CPaintManagerUI::SetMessageLoop(nullptr); }

    skin::VirtualMessageLoop loop;
    Factory factory;
    skin::CPaintManagerUI pm;
    panels::CMacroControlUI* page = nullptr;
    skin::CListUI* list = nullptr;
};

Json::Value LongMacro(int events) {
    Json::Value all(Json::arrayValue);
    for (int i = 0; i < events; ++i)
        all.append(panels::MakeEvent(i % 2 == 0, 4 + (i / 2) % 26, i % 7 == 0 ? 1 : 10, 35));
    return all;
}

void BM_ShowMacroOf4000Events(benchmark::State& state) {
    Page page;
    const Json::Value events = LongMacro(4000);
    for (auto _ : state) {
        page.page->Editor().ShowEvents(events);
        benchmark::DoNotOptimize(page.list->GetCount());
    }
    if (page.list->GetCount() != 4000) state.SkipWithError("the list was not filled");
}
BENCHMARK(BM_ShowMacroOf4000Events)->Unit(benchmark::kMillisecond);

void BM_RecordOneEventIntoALongMacro(benchmark::State& state) {
    Page page;
    page.page->Editor().ShowEvents(LongMacro(3000));
    page.page->Editor().StartRecording(panels::kRealDelays, 0);
    std::uint64_t now = 0;
    bool down = true;
    int recorded = 0;
    for (auto _ : state) {
        // A and B pressed and released in turn, as typing gives them.
        const skin::ScanCode scan{static_cast<std::uint16_t>(recorded % 4 < 2 ? 0x1E : 0x30),
                                  false};
        page.page->RecordKey(panels::Placement::Append, {down, scan});
        now += 40;
        page.loop.AdvanceBy(40);
        down = !down;
        if (++recorded % 900 == 0) {
            state.PauseTiming();
            page.page->Editor().ShowEvents(LongMacro(3000));
            state.ResumeTiming();
        }
    }
    if (page.list->GetCount() < 3000) state.SkipWithError("nothing was recorded");
}
BENCHMARK(BM_RecordOneEventIntoALongMacro)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
