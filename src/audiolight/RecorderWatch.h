#pragma once
// Keeps the recorder alive: a worker thread that looks once a period whether the recorder's
// instance lock is held and, when it is not, starts the recorder again, waits a moment for it
// to come up and asks for the start sequence (which runs on the main window's thread). It ends
// when its stop event is set.
#include <chrono>
#include <filesystem>
#include <functional>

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

struct WatchTiming {
    std::chrono::milliseconds period{1000};
    std::chrono::milliseconds settle{500};
};

class RecorderWatch {
  public:
    // `restarted` runs on the watch thread after a relaunch and its settle time.
    RecorderWatch(IRecorderProcess& process, std::function<void()> restarted,
                  WatchTiming timing = {});
    ~RecorderWatch();
    RecorderWatch(const RecorderWatch&) = delete;
    RecorderWatch& operator=(const RecorderWatch&) = delete;

    void Start();
    // Waits up to 1000 ms; the thread is never killed.
    void Stop();
    bool Running() const { return thread_.Running(); }

  private:
    void Body(platform::Event& stop);

    IRecorderProcess& process_;
    std::function<void()> restarted_;
    WatchTiming timing_;
    platform::WorkerThread thread_{"recorder watch"};
};

}  // namespace korvan::audiolight
