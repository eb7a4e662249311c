#pragma once
// TerminationWatch turns SIGTERM, SIGINT and SIGHUP into a callback on the Qt thread, so that a
// service manager or a terminal can end the program through its ordinary shutdown. Construct it
// before any other thread starts: it blocks those signals for the whole process.
#include <functional>
#include <memory>

class QSocketNotifier;

namespace korvan::app {

class TerminationWatch {
  public:
    // Blocks the signals in the calling thread and every thread it starts later.
    static void BlockSignals();

    explicit TerminationWatch(std::function<void()> onTerminate);
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    bool Active() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onTerminate_;
};

}  // namespace korvan::app
