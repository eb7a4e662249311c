#pragma once
// Shared fixture: a virtual message loop, clean process-wide skin state, and a notifier that
// records what a window hears.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/ControlFactory.h"
#include "skin/MessageLoop.h"
#include "skin/Notify.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"
#include "skin/Window.h"

namespace korvan::skin::test {

struct Heard {
    std::string type;
    std::string sender;
    WPARAM wParam;
    LPARAM lParam;
};

class RecordingNotifier : public INotifyUI {
  public:
    void Notify(TNotifyUI& msg) override {
        heard.push_back({msg.sType, msg.pSender ? msg.pSender->GetName() : std::string(),
                         msg.wParam, msg.lParam});
    }
    std::vector<std::string> Types() const {
        std::vector<std::string> types;
        for (const auto& h : heard) types.push_back(h.type);
        return types;
    }
    std::vector<std::string> Summary() const {
        std::vector<std::string> out;
        for (const auto& h : heard) out.push_back(h.type + ":" + h.sender);
        return out;
    }
    std::vector<Heard> heard;
};

class SkinTest : public ::testing::Test {
  protected:
    SkinTest() {
        CPaintManagerUI::SetMessageLoop(&loop);
        CResourceManager::GetInstance().Reset();
        CControlFactory::GetInstance().ResetToStandard();
        SetFallbackScreen(Rect{0, 0, 1920, 1080});
    }
    ~SkinTest() override {
        CResourceManager::GetInstance().Reset();
        CControlFactory::GetInstance().ResetToStandard();
        CPaintManagerUI::SetMessageLoop(nullptr);
    }

  public:
    // A paint manager holding the tree built from `xml`, with the recorder as its notifier.
    CControlUI* Attach(std::string_view xml, IDialogBuilderCallback* callback = nullptr) {
        CDialogBuilder builder;
        auto root = builder.Create(xml, callback, &pm);
        if (!root) return nullptr;
        pm.AttachDialog(std::move(root));
        pm.AddNotifier(&recorder);
        return pm.GetRoot();
    }
    template <typename T>
    T* Find(std::string_view name) {
        return dynamic_cast<T*>(pm.FindControl(name));
    }

    VirtualMessageLoop loop;  // first: outlives every window of a test
    CPaintManagerUI pm;
    RecordingNotifier recorder;
};

}  // namespace korvan::skin::test
