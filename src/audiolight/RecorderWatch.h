#pragma once
// Keeps the recorder alive: a worker thread that looks once a period whether the recorder's
// instance lock is held and, when it is not, starts the recorder again, waits a moment for it
// to come up and asks for the start sequence (which runs on the main window's thread). A
// recorder that cannot start (it ends at once when it cannot take its lock or its endpoint) is
// started less and less often instead of every period. It ends when its stop event is set.
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/WorkerThread.h"

namespace korvan::audiolight {

class IRecorderProcess {
  public:
    virtual ~IRecorderProcess() = default;
    // Whether a recorder runs (its instance lock is held).
    virtual bool Running() = 0;
    // Starts the recorder; false when it could not be started.
    virtual bool Launch() = 0;
};

class SystemRecorderProcess final : public IRecorderProcess {
  public:
    SystemRecorderProcess(std::filesystem::path program, std::filesystem::path busFolder)
        : program_(std::move(program)), busFolder_(std::move(busFolder)) {}
    bool Running() override;
    bool Launch() override;

  private:
    std::filesystem::path program_;
    std::filesystem::path busFolder_;
};

// A monotonic millisecond count: the main window's loop clock, so that tests drive it.
using WatchClock = std::function<std::chrono::milliseconds()>;

struct WatchTiming {
    std::chrono::milliseconds period{1000};
    std::chrono::milliseconds settle{500};
    // The pause before the start that follows one that did not take; it doubles with each
    // further one, up to the longest pause.
    std::chrono::milliseconds firstPause{2000};
    std::chrono::milliseconds longestPause{60000};
};

// When the next start of the recorder may go. A start that did not take (no recorder at the
// next look) doubles the pause before the next one, from the first pause up to the longest; a
// recorder seen running starts the count again.
class RestartBackoff {
  public:
    RestartBackoff(std::chrono::milliseconds firstPause, std::chrono::milliseconds longestPause)
        : firstPause_(firstPause), longestPause_(longestPause) {}

    // A start was made or tried at `now`.
    void Started(std::chrono::milliseconds now);
    // A look found no recorder. True when this judges a start as not taken for the first time
    // in a row (the moment to say so, once).
    bool NotRunning();
    // A look found the recorder. True when it ends a run of starts that did not take.
    bool Running();
    bool MayStart(std::chrono::milliseconds now) const;
    // At least the last start did not take.
    bool Failing() const { return failures_ > 0; }
    std::chrono::milliseconds Pause() const;

  private:
    std::chrono::milliseconds firstPause_;
    std::chrono::milliseconds longestPause_;
    std::optional<std::chrono::milliseconds> lastStart_;
    bool judged_ = true;  // the last start has been looked at
    int failures_ = 0;    // starts in a row that did not take
};

class RecorderWatch {
  public:
    // `restarted` runs on the watch thread after a relaunch and its settle time; `clock` tells
    // the time for the pauses between starts (empty: the system's steady clock).
    RecorderWatch(IRecorderProcess& process, std::function<void()> restarted,
                  WatchTiming timing = {}, WatchClock clock = {});
    ~RecorderWatch();
    RecorderWatch(const RecorderWatch&) = delete;
    RecorderWatch& operator=(const RecorderWatch&) = delete;

    void Start();
    // Waits up to 1000 ms; the thread is never killed.
    void Stop();
    bool Running() const { return thread_.Running(); }

    // The first start, by the main window: counted as the watch's own starts are. False when
    // the recorder could not be started.
    bool Launch();
    // The recorder cannot start: its last start did not take. Any thread.
    bool CannotStart() const;

  private:
    void Body(platform::Event& stop);
    // One look; true when a start was made.
    bool Look();
    // With the lock held.
    bool StartRecorder();
    static void SayCannotStart();
    std::chrono::milliseconds Now() const;

    IRecorderProcess& process_;
    std::function<void()> restarted_;
    WatchTiming timing_;
    WatchClock clock_;
    mutable std::mutex mutex_;  // guards backoff_ and the starts
    RestartBackoff backoff_;
    platform::WorkerThread thread_{"recorder watch"};
};

}  // namespace korvan::audiolight
