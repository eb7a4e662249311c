#pragma once
// Shared fixture of the application tests: a virtual message loop, the real skin of the build
// tree, a fixed screen, and a messenger that records what the program broadcasts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MessageRelay.h"
#include "skin/ControlFactory.h"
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
    std::vector<Sent> sent;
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

}  // namespace korvan::app::test
