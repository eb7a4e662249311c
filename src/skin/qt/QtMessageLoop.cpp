#include "skin/qt/QtMessageLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>

#include "skin/PaintManager.h"

namespace korvan::skin::qt {

QtMessageLoop::QtMessageLoop()
    : start_(std::chrono::steady_clock::now()),
      receiver_(std::make_unique<QObject>()),
      timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, receiver_.get(), [this] { Pump(); });
}

QtMessageLoop::~QtMessageLoop() {
    if (CPaintManagerUI::GetMessageLoop() == this) CPaintManagerUI::SetMessageLoop(nullptr);
    Shutdown();
    timer_.reset();
    // Deleting the receiver drops any queued pump still addressed to it.
    receiver_.reset();
}

std::uint64_t QtMessageLoop::ClockNow() const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
}

void QtMessageLoop::Wake() {
    // Called with the core's lock held, from any thread: only post, and only once per round.
    if (wakePosted_.exchange(true)) return;
    QMetaObject::invokeMethod(
        receiver_.get(), [this] { Pump(); }, Qt::QueuedConnection);
}

void QtMessageLoop::Pump() {
    wakePosted_.store(false);
    RunDue();
    ArmTimer();
    CheckWaits();
}

void QtMessageLoop::ArmTimer() {
    auto next = NextDue();
    if (!next) {
        timer_->stop();
        return;
    }
    std::uint64_t now = ClockNow();
    auto delay = *next > now ? *next - now : 0;
    timer_->start(static_cast<int>(std::min<std::uint64_t>(delay, 1u << 30)));
}

void QtMessageLoop::CheckWaits() {
    bool quitting = IsQuitting();
    for (const Wait& wait : waits_) {
        if (quitting || (*wait.done)()) wait.loop->quit();
    }
    if (quitting && runLoop_ != nullptr) runLoop_->quit();
}

int QtMessageLoop::Run() {
    QEventLoop loop;
    QEventLoop* outer = runLoop_;
    runLoop_ = &loop;
    // Work posted before Run and a Quit asked already are seen at once.
    QMetaObject::invokeMethod(
        receiver_.get(), [this] { Pump(); }, Qt::QueuedConnection);
    loop.exec();
    runLoop_ = outer;
    int code = ExitCode();
    ResetQuit();
    return code;
}

bool QtMessageLoop::RunUntil(const std::function<bool()>& done) {
    if (done()) return true;
    if (IsQuitting()) return false;
    QEventLoop loop;
    waits_.push_back(Wait{&done, &loop});
    QMetaObject::invokeMethod(
        receiver_.get(), [this] { Pump(); }, Qt::QueuedConnection);
    loop.exec();
    std::erase_if(waits_, [&](const Wait& w) { return w.loop == &loop; });
    return done();
}

}  // namespace korvan::skin::qt
