// Feeds arbitrary bytes to the keyboard's macro page as a chosen macro file (imported, then
// shown) and as a macro file already in the library (shown, edited, deleted). No input may crash
// or throw; an imported file holds only events the device takes, and a stored file the page
// cannot show is shown as damaged and is deleted with its entry.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "panels/MacroControl.h"
#include "skin/DialogBuilder.h"
#include "skin/List.h"
#include "skin/MessageLoop.h"
#include "skin/PaintManager.h"
#include "storage/AtomicFile.h"
#include "storage/JsonFileHelper.h"

namespace {

namespace fs = std::filesystem;
using korvan::panels::CMacroControlUI;
using korvan::storage::JsonFileHelper;
using korvan::storage::MacroLibrary;

void Require(bool condition) {
    if (!condition) std::abort();
}

fs::path TempBase() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// The macro page element of the keyboard's layout.
std::string MacroElement() {
    std::ifstream in(KORVAN_PAGE_LAYOUT);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    const std::string end = "</MacroControlItem>";
    const std::size_t from = xml.find("<MacroControlItem");
    const std::size_t to = xml.find(end);
    Require(from != std::string::npos && to != std::string::npos);
    return xml.substr(from, to + end.size() - from);
}

class Factory : public korvan::skin::IDialogBuilderCallback {
  public:
    std::unique_ptr<korvan::skin::CControlUI> CreateControl(std::string_view name) override {
        if (name == CMacroControlUI::kClassName) return std::make_unique<CMacroControlUI>();
        return nullptr;
    }
};

// The page in its paint manager, over a library folder emptied before each input. Made once per
// process; the folders are removed when the fuzzer exits.
class PageUnderTest {
  public:
    PageUnderTest() : root_(TempBase() / ("korvan-macro-fuzz-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(Library());
        fs::create_directories(Outside());
        korvan::skin::CPaintManagerUI::SetMessageLoop(&loop_);
        Factory factory;
        korvan::skin::CDialogBuilder builder;
        auto root = builder.Create(MacroElement(), &factory, &pm_);
        Require(root != nullptr);
        pm_.AttachDialog(std::move(root));
        page_ = dynamic_cast<CMacroControlUI*>(pm_.FindControl("macro_page"));
        Require(page_ != nullptr);
        page_->SetFolder(Library() / "");
    }
    ~PageUnderTest() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    PageUnderTest(const PageUnderTest&) = delete;
    PageUnderTest& operator=(const PageUnderTest&) = delete;

    fs::path Library() const { return root_ / "library"; }
    fs::path Outside() const { return root_ / "outside"; }
    CMacroControlUI& Page() { return *page_; }
    korvan::skin::CListUI* List(const char* name) {
        return dynamic_cast<korvan::skin::CListUI*>(pm_.FindControl(name));
    }
    void Reset() {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Library(), ec)) fs::remove_all(e.path(), ec);
        page_->LoadMacroList();
    }
    void Pump() { loop_.RunPending(); }

  private:
    fs::path root_;
    korvan::skin::VirtualMessageLoop loop_;
    korvan::skin::CPaintManagerUI pm_;
    CMacroControlUI* page_ = nullptr;
};

PageUnderTest& Under() {
    static PageUnderTest page;
    return page;
}

// Every event the page shows is one the device takes.
void RequireEventsTheDeviceTakes(CMacroControlUI& page) {
    for (const auto& row : page.Editor().Rows())
        Require(MacroLibrary::EncodeEvent(row.event).result.IsOk());
}

void Import(const std::string& bytes) {
    PageUnderTest& under = Under();
    under.Reset();
    const fs::path chosen = under.Outside() / "Combo.mac";
    korvan::storage::WriteFileAtomically(chosen, bytes, korvan::storage::FileRole::External);
    CMacroControlUI& page = under.Page();
    const auto imported = page.ImportMacro(chosen);
    if (!imported.result) {
        Require(page.Library().Entries().empty());
        return;
    }
    Require(!page.IsDamaged());
    RequireEventsTheDeviceTakes(page);
    // Shown again from the library's own file, edited and saved: still what the device takes.
    page.ShowSelectedMacro();
    Require(!page.IsDamaged());
    page.Editor().Select(0);
    page.OnControl("macro_btn_downbottom");
    page.MenuCommand("left_click");
    page.ShowSelectedMacro();
    Require(!page.IsDamaged());
    RequireEventsTheDeviceTakes(page);
    under.Pump();
}

void Stored(const std::string& bytes) {
    PageUnderTest& under = Under();
    under.Reset();
    const std::string id = "2024_01_01_00_00_00_001";
    Json::Value list;
    list["MacroInfo"][0]["MacroName"] = "Stored";
    list["MacroInfo"][0]["Guid"] = id;
    korvan::storage::WriteFileAtomically(under.Library() / MacroLibrary::kListFileName,
                                         JsonFileHelper::StyledText(list));
    korvan::storage::WriteFileAtomically(under.Library() / (id + ".mac"), bytes,
                                         korvan::storage::FileRole::Named);
    CMacroControlUI& page = under.Page();
    page.LoadMacroList();
    korvan::skin::CListUI* names = under.List("macro_name_list");
    Require(names != nullptr);
    names->SelectItem(0, false, false);
    page.ShowSelectedMacro();
    if (!page.IsDamaged()) RequireEventsTheDeviceTakes(page);
    page.Editor().Select(0);
    page.OnControl("macro_btn_up");
    page.OnControl("macro_btn_delete");
    page.OnControl("macro_btn_save");
    page.ShowSelectedMacro();
    if (!page.IsDamaged()) RequireEventsTheDeviceTakes(page);
    Require(page.DeleteMacro() == 0);
    Require(page.Library().Entries().empty());
    Require(!fs::exists(under.Library() / (id + ".mac")));
    under.Pump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Import(bytes);
    Stored(bytes);
    return 0;
}
