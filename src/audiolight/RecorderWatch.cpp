#include "audiolight/RecorderWatch.h"

#include <algorithm>
#include <utility>

#include "audiolight/RecorderProtocol.h"
#include "platform/DebugLog.h"
#include "platform/Process.h"
#include "platform/ipc/SingleInstance.h"

namespace korvan::audiolight {

bool SystemRecorderProcess::Running() {
    return platform::SingleInstanceLock::IsHeld(busFolder_, std::string(kRecorderName));
}

bool SystemRecorderProcess::Launch() {
    return platform::StartDetachedProgram(program_);
}

void RestartBackoff::Started(std::chrono::milliseconds now) {
    lastStart_ = now;
    judged_ = false;
}

bool RestartBackoff::NotRunning() {
    if (judged_) return false;
    judged_ = true;
    return ++failures_ == 1;
}

bool RestartBackoff::Running() {
    judged_ = true;
    return std::exchange(failures_, 0) > 0;
}

std::chrono::milliseconds RestartBackoff::Pause() const {
    if (failures_ == 0) return std::chrono::milliseconds(0);
    std::chrono::milliseconds pause = firstPause_;
    for (int i = 1; i < failures_ && pause < longestPause_; ++i) pause *= 2;
    return std::min(pause, longestPause_);
}

bool RestartBackoff::MayStart(std::chrono::milliseconds now) const {
    return !lastStart_ || now >= *lastStart_ + Pause();
}

RecorderWatch::RecorderWatch(IRecorderProcess& process, std::function<void()> restarted,
                             WatchTiming timing, WatchClock clock)
    : process_(process),
      restarted_(std::move(restarted)),
      timing_(timing),
      clock_(std::move(clock)),
      backoff_(timing.firstPause, timing.longestPause) {}

RecorderWatch::~RecorderWatch() {
    Stop();
}

void RecorderWatch::Start() {
    thread_.Start([this](platform::Event& stop) { Body(stop); });
}

void RecorderWatch::Stop() {
    if (thread_.Running()) thread_.Stop(std::chrono::milliseconds(1000));
}

std::chrono::milliseconds RecorderWatch::Now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

bool RecorderWatch::Launch() {
    std::lock_guard lock(mutex_);
    return StartRecorder();
}

bool RecorderWatch::StartRecorder() {
    backoff_.Started(Now());
    if (process_.Launch()) return true;
    // Not even started: no need to wait for the next look to know.
    if (backoff_.NotRunning()) SayCannotStart();
    return false;
}

void RecorderWatch::SayCannotStart() {
    platform::DebugOutput(
        "audiolight: the capture program cannot start; it is tried again less and less often");
}

bool RecorderWatch::CannotStart() const {
    std::lock_guard lock(mutex_);
    return backoff_.Failing();
}

bool RecorderWatch::Look() {
    std::lock_guard lock(mutex_);
    if (process_.Running()) {
        if (backoff_.Running()) platform::DebugOutput("audiolight: the capture program runs again");
        return false;
    }
    if (backoff_.NotRunning()) SayCannotStart();
    if (!backoff_.MayStart(Now())) return false;
    if (!backoff_.Failing()) platform::DebugOutput("audiolight: recorder not running; starting it");
    return StartRecorder();
}

void RecorderWatch::Body(platform::Event& stop) {
    while (!stop.Wait(timing_.period)) {
        if (!Look()) continue;
        if (stop.Wait(timing_.settle)) break;
        if (restarted_) restarted_();
    }
    platform::DebugOutput("AudioDaemonThreadPrc stop");
}

}  // namespace korvan::audiolight
