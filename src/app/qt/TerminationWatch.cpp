#include "app/qt/TerminationWatch.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "platform/DebugLog.h"

namespace korvan::app {

namespace {

sigset_t TerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void TerminationWatch::BlockSignals() {
    sigset_t set = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationWatch::TerminationWatch(std::function<void()> onTerminate)
    : onTerminate_(std::move(onTerminate)) {
    sigset_t set = TerminationSignals();
    // Blocked signals stay pending until read here, whichever thread they were sent to.
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        signalfd_siginfo info{};
        bool received = false;
        while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            received = true;
        }
        if (!received) return;
        platform::DebugOutputF("app: signal %u, ending", info.ssi_signo);
        if (onTerminate_) onTerminate_();
    });
}

TerminationWatch::~TerminationWatch() {
    notifier_.reset();
    if (fd_ >= 0) close(fd_);
}

}  // namespace korvan::app
