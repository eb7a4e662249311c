#pragma once
// Capture of what the computer plays: the monitor of the sound server's default output, mono
// float at 48 kHz, through libpulse (PipeWire desktops serve the same interface). The stream is
// opened by Start and closed, with the server connection, by Stop, so a stopped capture costs
// nothing. A server that is missing or goes away is tried again every two seconds while the
// capture is wanted. The stream does not keep an idle output awake.
#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <memory>
#include <string>

#include "CaptureSource.h"

namespace korvan::audiorecord {

class PulseCapture final : public ICaptureSource {
  public:
    static constexpr unsigned kSampleRate = 48000;
    static constexpr const char* kDefaultDevice = "@DEFAULT_MONITOR@";

    explicit PulseCapture(Samples samples, std::string device = kDefaultDevice);
    ~PulseCapture() override;
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    void Start() override;
    void Stop() override;
    bool Running() const override { return wanted_; }
    // Whether a stream delivers now (for diagnostics and tests).
    bool Streaming() const { return streaming_; }

  private:
    class Lock;
    void Connect();
    void OpenStream();
    void Teardown();
    void ScheduleRetry();
    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnRead(pa_stream* stream, std::size_t bytes, void* self);
    static void OnRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                        void* self);

    Samples samples_;
    std::string device_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* retry_ = nullptr;
    std::atomic<bool> wanted_{false};
    std::atomic<bool> streaming_{false};
};

}  // namespace korvan::audiorecord
