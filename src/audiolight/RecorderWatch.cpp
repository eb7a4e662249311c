#include "audiolight/RecorderWatch.h"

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

RecorderWatch::RecorderWatch(IRecorderProcess& process, std::function<void()> restarted,
                             WatchTiming timing)
    : process_(process), restarted_(std::move(restarted)), timing_(timing) {}

RecorderWatch::~RecorderWatch() {
    Stop();
}

void RecorderWatch::Start() {
    thread_.Start([this](platform::Event& stop) { Body(stop); });
}

void RecorderWatch::Stop() {
    if (thread_.Running()) thread_.Stop(std::chrono::milliseconds(1000));
}

void RecorderWatch::Body(platform::Event& stop) {
    while (!stop.Wait(timing_.period)) {
        if (process_.Running()) continue;
        platform::DebugOutput("audiolight: recorder not running; starting it");
        if (!process_.Launch()) continue;
        if (stop.Wait(timing_.settle)) break;
        if (restarted_) restarted_();
    }
    platform::DebugOutput("AudioDaemonThreadPrc stop");
}

}  // namespace korvan::audiolight
