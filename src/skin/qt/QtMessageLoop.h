#pragma once
// QtMessageLoop runs the skin's message loop on Qt's event loop: posted work, sent messages and
// timers of MessageLoopCore run on the thread that created it, woken by a queued Qt call (from
// any thread) and by one precise QTimer armed for the earliest skin timer. Run() and the nested
// loops of modal windows are QEventLoops; Run() also ends when Qt's application quits. Create it
// on the UI thread after the QApplication and hand it to CPaintManagerUI::SetMessageLoop.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "skin/MessageLoop.h"

class QEventLoop;
class QObject;
class QTimer;

namespace korvan::skin::qt {

class QtMessageLoop final : public MessageLoopCore {
  public:
    QtMessageLoop();
    ~QtMessageLoop() override;

    int Run() override;
    // Returns once `done` holds; false when the loop is quitting first.
    bool RunUntil(const std::function<bool()>& done) override;

  protected:
    std::uint64_t ClockNow() const override;
    void Wake() override;

  private:
    struct Wait {
        const std::function<bool()>* done;
        QEventLoop* loop;
    };
    // One round on the UI thread: due work, the timer re-armed, waiting loops checked.
    void Pump();
    void ArmTimer();
    void CheckWaits();

    const std::chrono::steady_clock::time_point start_;
    std::unique_ptr<QObject> receiver_;
    std::unique_ptr<QTimer> timer_;
    std::atomic<bool> wakePosted_{false};
    std::vector<Wait> waits_;
    QEventLoop* runLoop_ = nullptr;
};

}  // namespace korvan::skin::qt
