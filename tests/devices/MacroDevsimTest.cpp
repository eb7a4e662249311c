// A macro recorded on the keyboard's macro page from synthetic keys and buttons, put on a key and
// applied, is found in the simulated keyboard's macro memory and key map byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../skin/SkinTestSupport.h"
#include "DevicePageFactory.h"
#include "TestFiles.h"
#include "devices/DeviceKinds.h"
#include "devices/LightPicture.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "devsim/Simulator.h"
#include "panels/DeviceHook.h"
#include "panels/MacroControl.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/DevsimBridgeBackend.h"
#include "skin/ResourceManager.h"

namespace korvan::devices {
namespace {

using korvan::test::ReadText;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using devsim::DeviceKind;
using devsim::MemoryArea;

const std::filesystem::path kData = std::filesystem::path(KORVAN_SOURCE_DIR) / "data";

using PageFactory = korvan::test::DevicePageFactory;

class TestGrab : public skin::IInputGrab {
  public:
    bool Grab(skin::IRawInputSink& s, bool, bool) override {
        sink = &s;
        return true;
    }
    void Release() override { sink = nullptr; }
    skin::IRawInputSink* sink = nullptr;
};

// The main window's part: the hook's messages go to the page.
class Host : public panels::IMacroPageHost, public skin::IMessageTarget {
  public:
    Host(skin::VirtualMessageLoop& loop, TestGrab& grab) : loop_(loop), hook_(grab) {}
    std::uint64_t Now() const override { return loop_.Now(); }
    bool InstallHook(int mode) override { return hook_.Install(mode, this, true, true) == 1; }
    void UninstallHook() override { hook_.Uninstall(); }
    void LockShell(bool) override {}
    void ShowMessage(std::string_view) override {}
    skin::LRESULT HandleMessage(skin::UINT msg, skin::WPARAM w, skin::LPARAM l) override {
        bool mouse = false;
        const int placement = panels::PlacementOfMessage(msg, &mouse);
        if (placement < 0) return 0;
        const auto where = static_cast<panels::Placement>(placement);
        skin::RawPointer pointer;
        if (mouse &&
            panels::RawPointerOf(w, *reinterpret_cast<const panels::MouseHookRecord*>(l), pointer))
            page->RecordMouse(where, pointer);
        if (!mouse)
            page->RecordKey(
                where, panels::RawKeyOf(w, *reinterpret_cast<const panels::KeyHookRecord*>(l)));
        return 0;
    }
    panels::CMacroControlUI* page = nullptr;

  private:
    skin::VirtualMessageLoop& loop_;
    panels::CDeviceHook hook_;
};

class MacroDevsimTest : public skin::test::SkinTest {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvan-macro-kbd-XXXXXX";
        root_ = ::mkdtemp(name);
        std::string error;
        ASSERT_TRUE(sim.Start({root_ / "bridge", 1ms, false}, &error)) << error;
        ASSERT_TRUE(sim.Plug(DeviceKind::Keyboard, devsim::Route::Cable));
        backend_ = std::make_shared<platform::DevsimBridgeBackend>(root_ / "bridge");
        factory_ = std::make_unique<PageFactory>(DeviceContext{
            backend_,
            std::make_shared<platform::FixedFolders>(kData, root_ / "data", root_ / "config")});
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(kData / "skin");
        resources.LoadLanguage("lang/English.xml");
        ASSERT_NE(Attach(ReadText(kData / "skin/XML/DeviceXml/keyboarddevice.xml"), factory_.get()),
                  nullptr);
        kb = Find<CTarnisKeyboardDevice>("keyboard_page");
        ASSERT_NE(kb, nullptr);
        kb->Setup(0, {});
        devicelink::DeviceChannel& channel = kb->CommandChannel();
        std::string path;
        for (const std::string& p : backend_->Enumerate().value_or(std::vector<std::string>{})) {
            const auto ids = platform::ParsePathIds(p);
            if (ids.productId == 0x5055 && ids.collectionNumber == 4) path = p;
        }
        ASSERT_TRUE(channel.wired().Open(path, true, true, true, false));
        channel.SetOpen(true);
        channel.SetConnectionType(1);
        kb->LoadFromDevice();
        page = Find<panels::CMacroControlUI>("macro_page");
        ASSERT_NE(page, nullptr);
        host.page = page;
        page->SetHost(&host);
    }
    void TearDown() override {
        if (kb) kb->Shutdown();
        sim.Stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Bytes DumpAt(MemoryArea area, std::size_t at, std::size_t n) {
        const Bytes all = sim.DumpMemory(DeviceKind::Keyboard, area).value_or(Bytes{});
        return at + n <= all.size() ? Bytes(all.begin() + static_cast<std::ptrdiff_t>(at),
                                            all.begin() + static_cast<std::ptrdiff_t>(at + n))
                                    : Bytes{};
    }

    std::filesystem::path root_;
    devsim::Simulator sim;
    std::shared_ptr<platform::DevsimBridgeBackend> backend_;
    std::unique_ptr<PageFactory> factory_;
    CTarnisKeyboardDevice* kb = nullptr;
    panels::CMacroControlUI* page = nullptr;
    TestGrab grab;
    Host host{loop, grab};
};

TEST_F(MacroDevsimTest, ARecordedMacroOnAKeyReachesTheKeyboard) {
    // The page works on the keyboard's own library.
    EXPECT_EQ(page->Library().Folder(), kb->DeviceFolder());
    EXPECT_EQ(page->NewMacro(), "macro_1");
    page->OnControl("macro_btn_starredio");
    ASSERT_NE(grab.sink, nullptr);
    grab.sink->OnRawKey({true, *skin::ScanCodeOfEvdev(42)});  // left Shift
    loop.AdvanceBy(120);
    grab.sink->OnRawKey({true, *skin::ScanCodeOfEvdev(30)});  // A
    loop.AdvanceBy(300);
    grab.sink->OnRawKey({false, *skin::ScanCodeOfEvdev(30)});
    loop.AdvanceBy(10);
    grab.sink->OnRawKey({false, *skin::ScanCodeOfEvdev(42)});
    loop.AdvanceBy(500);
    grab.sink->OnRawPointer({skin::RawButton::Middle, true, {1, 1}});
    loop.AdvanceBy(20);
    grab.sink->OnRawPointer({skin::RawButton::Middle, false, {1, 1}});
    page->OnControl("macro_btn_stopredio");

    std::vector<storage::KeyRecord> keys = kb->Keys();
    ASSERT_GE(keys.size(), 30u);
    keys[22].baseEntry.code = {0x70, 0, 0};
    kb->SelectKey(22);
    kb->StoreKeyRecord(keys[22]);
    const std::vector<int> used = kb->LoadMacroLibrary();
    ASSERT_EQ(used, (std::vector<int>{0}));
    EXPECT_EQ(kb->WriteMacros(used), 0);
    const Bytes image = {0xAA, 0x55, 46,   0,    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header
                         18,   0,                                                     // offset
                         6,    0,    0,    0,                                         // events
                         120,  0,    0x89, 0x02,                                      // Shift down
                         0x2C, 0x01, 0x8A, 0x04,                                      // A down, 300
                         10,   0,    0x0A, 0x04,                                      // A up
                         0xF4, 0x01, 0x09, 0x02,   // Shift up, 500
                         20,   0,    0x81, 0x04,   // middle down
                         0,    0,    0x01, 0x04};  // middle up
    EXPECT_EQ(DumpAt(MemoryArea::Macro, 0, image.size()), image);
    EXPECT_EQ(kb->WriteCurrentKeyMaps(0), 1);
    const std::size_t p = kb->Positions().PositionOf(22);
    EXPECT_EQ(DumpAt(MemoryArea::KeyMap, p * 3, 3), (Bytes{0x70, 0, 0}));
}

}  // namespace
}  // namespace korvan::devices
