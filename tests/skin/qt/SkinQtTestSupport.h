#pragma once
// Fixture for renderer tests: one QApplication for the binary (offscreen platform), a
// QtMessageLoop and QtWindowBackend per test, and skin windows built from XML text that record
// what they hear.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "skin/ControlFactory.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"
#include "skin/Window.h"
#include "skin/qt/QtMessageLoop.h"
#include "skin/qt/QtWindowBackend.h"

namespace korvan::skin::qt::test {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "skinqt_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

struct Heard {
    std::string type;
    std::string sender;
    WPARAM wParam = 0;
};

// A skin window built from layout text; every notification is recorded, then handed to
// `onNotify` when set.
class TestWindow : public WindowImplBase {
  public:
    explicit TestWindow(std::string xml) : xml_(std::move(xml)) {}
    std::string_view GetWindowClassName() const override { return "TestWindow"; }
    std::string GetSkinFile() override { return xml_; }
    void Notify(TNotifyUI& msg) override {
        heard.push_back(
            {msg.sType, msg.pSender ? msg.pSender->GetName() : std::string(), msg.wParam});
        if (onNotify) onNotify(msg);
        WindowImplBase::Notify(msg);
    }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override {
        if (onMessage) return onMessage(uMsg, wParam, lParam, handled);
        return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
    }
    // "type:sender" of what was heard, leaving out hover and focus traffic unless asked.
    std::vector<std::string> Heard(bool all = false) const {
        std::vector<std::string> out;
        for (const auto& h : heard) {
            if (!all && (h.type == "msenter" || h.type == "msleave" || h.type == "setfocus" ||
                         h.type == "windowinit" || h.type == "windowsize"))
                continue;
            out.push_back(h.type + ":" + h.sender);
        }
        return out;
    }
    template <typename T>
    T* Find(std::string_view name) {
        return dynamic_cast<T*>(FindControl(name));
    }

    std::vector<test::Heard> heard;
    std::function<void(TNotifyUI&)> onNotify;
    std::function<LRESULT(UINT, WPARAM, LPARAM, bool&)> onMessage;

  private:
    std::string xml_;
};

class RendererTest : public ::testing::Test {
  protected:
    RendererTest() {
        loop = std::make_unique<QtMessageLoop>();
        CPaintManagerUI::SetMessageLoop(loop.get());
        SetWindowBackend(&backend);
        CResourceManager::GetInstance().Reset();
        CControlFactory::GetInstance().ResetToStandard();
    }
    ~RendererTest() override {
        windows.clear();
        Settle();
        SetWindowBackend(nullptr);
        CPaintManagerUI::SetMessageLoop(nullptr);
        loop.reset();
        CResourceManager::GetInstance().Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Creates and shows a window of `cx` x `cy` window pixels from layout text.
    TestWindow& Open(std::string xml, int cx = 400, int cy = 300) {
        auto window = std::make_unique<TestWindow>(std::move(xml));
        EXPECT_NE(window->Create(0, "test", style::kPopup, 0, Rect{40, 40, 40 + cx, 40 + cy}), 0u)
            << window->BuildError();
        window->ShowWindow(true);
        windows.push_back(std::move(window));
        Settle();
        return *windows.back();
    }
    QWidget* Widget(TestWindow& window) { return WidgetOfWindow(window); }

    // Lets queued work and Qt events run until nothing is left.
    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
        return QTest::qWaitFor(done, ms);
    }

    void Click(CControlUI& control, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* widget = WidgetOfWindow(*WindowOf(control));
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, button, {}, ControlCenter(control));
        Settle();
    }
    TestWindow* WindowOf(const CControlUI& control) {
        for (auto& w : windows) {
            if (&w->PaintManager() == control.GetManager()) return w.get();
        }
        return nullptr;
    }

    struct AppFirst {
        AppFirst() { App(); }
    };
    AppFirst app;  // the QApplication exists before anything below
    std::unique_ptr<QtMessageLoop> loop;
    QtWindowBackend backend;
    std::vector<std::unique_ptr<TestWindow>> windows;
};

}  // namespace korvan::skin::qt::test
