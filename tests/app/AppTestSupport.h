#pragma once
// Shared fixture of the application tests: a virtual message loop, the real skin of the build
// tree, a fixed screen, and a messenger that records what the program broadcasts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ControlRegistration.h"
#include "app/MessageRelay.h"
#include "skin/ControlFactory.h"
#include "skin/DialogBuilder.h"
#include "skin/MessageLoop.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"
#include "skin/Window.h"

namespace korvan::app::test {

struct Sent {
    std::string name;
    std::uint64_t wParam;
    std::int64_t lParam;
    friend bool operator==(const Sent&, const Sent&) = default;
};

class RecordingMessenger : public IAppMessenger {
  public:
    void Broadcast(std::string_view name, std::uint64_t wParam, std::int64_t lParam) override {
        sent.push_back({std::string(name), wParam, lParam});
    }
    bool Send(std::string_view endpoint, const platform::BusMessage& message) override {
        if (listening.empty() || endpoint != listening) return false;
        sentTo.push_back({std::string(endpoint), message});
        return true;
    }
    std::vector<Sent> sent;
    // Only this endpoint takes what is sent to one program; empty: none does.
    std::string listening;
    std::vector<std::pair<std::string, platform::BusMessage>> sentTo;
};

// Process-wide skin state is reset around every test.
class SkinStateTest : public ::testing::Test {
  protected:
    SkinStateTest() {
        skin::CResourceManager::GetInstance().Reset();
        skin::CControlFactory::GetInstance().ResetToStandard();
        skin::SetFallbackScreen(skin::Rect{0, 0, 1366, 768}, skin::Point{1200, 740});
    }
    ~SkinStateTest() override {
        skin::CResourceManager::GetInstance().Reset();
        skin::CControlFactory::GetInstance().ResetToStandard();
        skin::CPaintManagerUI::SetMessageLoop(nullptr);
        skin::SetFallbackScreen(skin::Rect{0, 0, 1920, 1080});
    }
    static std::filesystem::path DataDir() { return KORVAN_DATA_DIR; }
};

// The shipped skin with the program's custom controls, and a paint manager holding a layout
// built from a string: the device side's pieces without a whole main window.
class SkinPageTest : public SkinStateTest {
  protected:
    SkinPageTest() {
        skin::CPaintManagerUI::SetMessageLoop(&loop);
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(DataDir() / "skin");
        EXPECT_TRUE(resources.LoadResource("res.xml"));
        RegisterCustomControls(skin::CControlFactory::GetInstance());
    }
    void Attach(std::string_view layout) {
        skin::CDialogBuilder builder;
        pm.AttachDialog(builder.Create(layout, nullptr, &pm));
        ASSERT_NE(pm.GetRoot(), nullptr) << builder.GetLastError();
    }

    skin::VirtualMessageLoop loop;  // first: outlives the tree
    skin::CPaintManagerUI pm;
};

}  // namespace korvan::app::test
